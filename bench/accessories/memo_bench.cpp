// A 200,000-point memo (2,000 strokes of 100 points, widths changing every 50 strokes):
// replaying it onto a memory DC clipped to the writing area, against Polyline of the same
// points with one pen per stroke on the same DC; and reading its file, against a plain read of
// the same bytes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "MemoPad.h"
#include "ozgdi.h"
#include "ozkernel.h"

namespace {

// Every stroke has exactly kPointsPerStroke points, stored one after another, so stroke s starts
// at point s * 100; BM_PolylineFloor slices the point list on that rule.
constexpr int kStrokes = 2000, kPointsPerStroke = 100;

// Builds 2,000 strokes of 100 points each, 200,000 points in all, and stores the first point of
// each stroke with its x negated.
memo::Memo BigMemo()
{
    memo::Memo m;
    const int widths[] = {1, 3, 5};
    for (int s = 0; s < kStrokes; ++s) {
        // Every 50 strokes a width entry is added: its first value is the point count so far plus
        // one, and the width cycles through 1, 3 and 5. For example, stroke 50 gives the entry
        // {5001, 3}.
        if (s % 50 == 0) m.widths.push_back({static_cast<int32_t>(m.points.size()) + 1, widths[s / 50 % 3]});
        for (int i = 0; i < kPointsPerStroke; ++i) {
            // x runs from 1 to 797, so it is never 0 and its negation always reads as a stroke
            // start.
            const int32_t x = 1 + (s * 37 + i * 7) % 797;
            // y is 43 plus 40 for each of seven rows plus a swing of up to 30, so it stays between
            // 13 and 313.
            const auto y = static_cast<int32_t>(43 + (s % 7) * 40 + 30 * std::sin(i * 0.2));
            m.points.push_back(i == 0 ? memo::Point{-x, y} : memo::Point{x, y});
        }
    }
    return m;
}

// On its first Pen call it keeps the DC's original pen in m_old. Each later call deletes the pen
// it replaces, and the destructor selects the original back and deletes the last pen.
class GdiCanvas final : public memo::Canvas {
public:
    explicit GdiCanvas(HDC dc) : m_dc(dc) {}
    ~GdiCanvas() override
    {
        // SelectObject returns the pen that was selected, so that pen is deselected before
        // DeleteObject gets it.
        if (m_pen) ::DeleteObject(::SelectObject(m_dc, m_old));
    }
    void Pen(int width) override
    {
        HPEN pen = ::CreatePen(PS_SOLID, width, RGB(255, 255, 255));
        HGDIOBJ previous = ::SelectObject(m_dc, pen);
        if (m_pen)
            ::DeleteObject(previous);
        else
            m_old = previous;
        m_pen = pen;
    }
    void MoveTo(int x, int y) override { ::MoveToEx(m_dc, x, y, nullptr); }
    void LineTo(int x, int y) override { ::LineTo(m_dc, x, y); }

private:
    HDC m_dc;
    HPEN m_pen = nullptr;
    HGDIOBJ m_old = nullptr;
};

// A memory DC with an 800 by 480 bitmap, clipped to the memo's writing area; the destructor undoes
// each step in reverse order.
struct Surface {
    Surface()
    {
        dc = ::CreateCompatibleDC(nullptr);
        bitmap = ::CreateCompatibleBitmap(dc, 800, 480);
        old = ::SelectObject(dc, bitmap);
        region = ::CreateRectRgn(memo::kAreaLeft, memo::kAreaTop, memo::kAreaRight, memo::kAreaBottom);
        ::SelectClipRgn(dc, region);
    }
    ~Surface()
    {
        ::SelectClipRgn(dc, nullptr);
        ::DeleteObject(region);
        ::SelectObject(dc, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(dc);
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    HRGN region;
};

void BM_ReplayMemo(benchmark::State& state)
{
    const memo::Memo m = BigMemo();
    Surface surface;
    for (auto _ : state) {
        // A new canvas each iteration, so creating, swapping and restoring pens is timed along
        // with the drawing.
        GdiCanvas canvas(surface.dc);
        benchmark::DoNotOptimize(memo::Replay(m, 0, canvas));
    }
    // Items are points, so the replay and the Polyline floor report comparable rates.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(m.points.size()));
}
BENCHMARK(BM_ReplayMemo)->Unit(benchmark::kMillisecond);

void BM_PolylineFloor(benchmark::State& state)
{
    const memo::Memo m = BigMemo();
    std::vector<POINT> points;
    // The floor has no stroke marks, so each negated x is made positive again.
    for (const auto& p : m.points) points.push_back(POINT{p.x < 0 ? -p.x : p.x, p.y});
    Surface surface;
    for (auto _ : state) {
        // One 3-wide pen serves the whole pass here, with no width changes.
        HPEN pen = ::CreatePen(PS_SOLID, 3, RGB(255, 255, 255));
        HGDIOBJ old = ::SelectObject(surface.dc, pen);
        for (int s = 0; s < kStrokes; ++s)
            ::Polyline(surface.dc, &points[static_cast<size_t>(s) * kPointsPerStroke], kPointsPerStroke);
        ::DeleteObject(::SelectObject(surface.dc, old));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}
BENCHMARK(BM_PolylineFloor)->Unit(benchmark::kMillisecond);

// Writes the big memo to a temporary file on each call and returns its path.
std::filesystem::path MemoFile()
{
    const auto path = std::filesystem::temp_directory_path() / "bench_memo.emf";
    const auto bytes = memo::Write(BigMemo(), memo::Device{800, 480, 152, 91});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file into a byte vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BM_ReadMemoFile(benchmark::State& state)
{
    const auto path = MemoFile();
    for (auto _ : state) {
        memo::Memo m;
        // The timed work is the file read plus the parse into m. Passing m.points.data() to
        // DoNotOptimize keeps the parsed points from being optimised away.
        benchmark::DoNotOptimize(memo::Read(ReadBytes(path), m));
        benchmark::DoNotOptimize(m.points.data());
    }
}
BENCHMARK(BM_ReadMemoFile)->Unit(benchmark::kMillisecond);

// The same ReadBytes without parsing, so the gap to BM_ReadMemoFile is the cost of memo::Read.
void BM_PlainReadFloor(benchmark::State& state)
{
    const auto path = MemoFile();
    for (auto _ : state) benchmark::DoNotOptimize(ReadBytes(path).data());
}
BENCHMARK(BM_PlainReadFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
