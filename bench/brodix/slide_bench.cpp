// The receiver's slide decode (brodix::DecodeSlide, what OzDMB's slide worker runs) on 2048 × 2048
// progressive slides made here, the largest a slide may be: an ordinary one of four scans as the
// floor, one of as many scans as a picture may have, and two hostile ones that the decoder
// refuses: a scan read 200,000 times (some 8 MB, as a broadcast slide may be), and the standard
// progression's last refinement read as often.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "brodix/live_logic.h"
#include "jpeg_files.h"
#include "oz/gdi/jpeg_decoder.h"

namespace {

using oz::test::Progression;

constexpr int kSide = 2048;
constexpr int kHostileScans = 200000;

std::vector<uint8_t> Slide(Progression progression)
{
    // Two flat halves: a scan of the AC coefficients is a few dozen bytes, as in a hostile slide.
    const auto halves = [](int x, int) { return x < kSide / 2 ? 0xC03030u : 0x3030C0u; };
    return oz::test::EncodeJpeg(kSide, kSide, halves, 90, progression);
}

void Decode(benchmark::State& state, const std::vector<uint8_t>& file, bool taken)
{
    if (file.empty()) {
        state.SkipWithError("no such slide");
        return;
    }
    for (auto _ : state) {
        const std::vector<uint8_t> slide = brodix::DecodeSlide(std::as_bytes(std::span(file)));
        if (slide.empty() == taken) {
            state.SkipWithError(taken ? "the slide was refused" : "the hostile slide was taken");
            return;
        }
        benchmark::DoNotOptimize(slide.data());
    }
    state.counters["scans"] = oz::test::ScanCount(file);
    state.counters["bytes"] = static_cast<double>(file.size());
}

void BM_OrdinarySlide(benchmark::State& state) { Decode(state, Slide(Progression::FullPrecision), true); }
BENCHMARK(BM_OrdinarySlide)->Unit(benchmark::kMillisecond);

void BM_SlideAtTheScanLimit(benchmark::State& state)
{
    // The luminance's AC scan, the second, read so often that the file has the most scans taken.
    Decode(state, oz::test::RepeatScan(Slide(Progression::FullPrecision), 1, oz::gdi::kJpegMostScans - 3), true);
}
BENCHMARK(BM_SlideAtTheScanLimit)->Unit(benchmark::kMillisecond);

void BM_HostileSlideOfARepeatedScan(benchmark::State& state)
{
    Decode(state, oz::test::RepeatScan(Slide(Progression::FullPrecision), 1, kHostileScans), false);
}
BENCHMARK(BM_HostileSlideOfARepeatedScan)->Unit(benchmark::kMillisecond);

void BM_HostileSlideOfARepeatedRefinement(benchmark::State& state)
{
    const std::vector<uint8_t> refining = Slide(Progression::Refining);
    Decode(state, oz::test::RepeatScan(refining, oz::test::ScanCount(refining) - 1, kHostileScans), false);
}
BENCHMARK(BM_HostileSlideOfARepeatedRefinement)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
