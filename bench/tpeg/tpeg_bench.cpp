// The kit and the decoder together on ten minutes of the demo air's TPEG stream, fed in the
// tuner's buffers (0x6000 bytes) as the receiver's monitor thread hands them over, until the
// last message's event is completed. "air_per_second" is how many seconds of the air's bit rate
// (64 kbit/s) the chain decodes in one second: the chain keeps up while it is above 1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "rorude/rorude.h"
#include "tpegdec/tpegdec.h"

namespace {

constexpr double kAirBytesPerSecond = 64000.0 / 8;
constexpr int kLoops = 20;  // 30 s each
constexpr size_t kBufferBytes = 0x6000;

std::mutex g_mutex;
std::condition_variable g_changed;
size_t g_events = 0;

void Count(HWND, int code, TpegEvent* event)
{
    TTBEventComplete(event, code);
    std::lock_guard lock(g_mutex);
    ++g_events;
    g_changed.notify_all();
}

size_t MessagesPerLoop()
{
    std::ifstream in(std::string(OZ_TPEG_STREAM).replace(std::string(OZ_TPEG_STREAM).size() - 3, 3, "messages"));
    size_t lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
}

void TpegChainOnTenMinutes(benchmark::State& state)
{
    std::ifstream in(OZ_TPEG_STREAM, std::ios::binary);
    const std::vector<uint8_t> loop{std::istreambuf_iterator<char>(in), {}};
    if (loop.empty()) throw std::runtime_error("no demo stream");
    std::vector<uint8_t> air;
    for (int i = 0; i < kLoops; ++i) air.insert(air.end(), loop.begin(), loop.end());
    const size_t expected = MessagesPerLoop() * kLoops;
    const uint32_t setup[3] = {0x20000, 0x4000, 1};

    for (auto _ : state) {
        g_events = 0;
        InitTDC(setup);
        InitTpegLibrary(reinterpret_cast<HWND>(1));
        RegisterEventHandler(Count);
        SetPoiOpsFlag(1);
        SetTDCQueue(GetTpegQueue());
        const auto start = std::chrono::steady_clock::now();
        StartTpegDecoder();
        StartRORUdeode();
        for (size_t at = 0; at < air.size();) {
            const size_t n = std::min(kBufferBytes, air.size() - at);
            if (FillMSCData(air.data() + at, static_cast<uint32_t>(n)))
                at += n;
            else
                std::this_thread::yield();  // the kit's input is full: as a slow reader's tuner would, wait
        }
        {
            std::unique_lock lock(g_mutex);
            g_changed.wait(lock, [&] { return g_events >= expected; });
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        StopTpegDecoder();
        StopRORUdeode();
        UninitTpegLibrary();
        UninitTDC();
        state.counters["air_per_second"] = static_cast<double>(air.size()) / kAirBytesPerSecond / seconds;
    }
    state.SetBytesProcessed(static_cast<int64_t>(air.size()) * state.iterations());
}
BENCHMARK(TpegChainOnTenMinutes)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
