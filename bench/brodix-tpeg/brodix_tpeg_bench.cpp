// The receiver's TPEG chain on a unit whose clock is real, tuned to the demo air's TPEG service:
// the MSC reader, the monitor thread, the kit, the decoder and the forwarding of every message
// to a navigation window, against a plain loop of MSC reads of the same packets. Both report
// the process's CPU time per minute of air ("cpu_ms_per_air_minute").
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "Brodix.h"
#include "DMBLiveControl.h"
#include "MSCReader.h"
#include "oztestunit.h"
#include "ozuser.h"

namespace {

constexpr uint32_t k8A = 181280000;
constexpr int kTpegSubchannel = 4;
// The length of each measured run, used both as the timer period and as the divisor for the
// per-minute figure.
constexpr uint32_t kAirSeconds = 20;
constexpr UINT_PTR kEndTimer = 1;

// User plus system CPU time of the whole process. Seconds and microseconds are summed separately,
// then joined.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Counts the WM_COPYDATA messages the navigation window receives; reset before each run.
size_t g_forwarded = 0;

LRESULT Navigation(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        ++g_forwarded;
        // A nonzero return accepts the copied data.
        return 1;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// Both windows use one class. The second RegisterClass finds the class already there, and
// CreateWindowEx uses the registration from the first call.
HWND MakeWindow(const char16_t* name)
{
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = Navigation;
    windowClass.lpszClassName = u"BenchTpegWindow";
    RegisterClass(&windowClass);
    return CreateWindowEx(0, u"BenchTpegWindow", name, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

// A headless unit with a real clock, the demo air loaded, and a TPEGDATA folder under Windows made
// before any chain starts.
struct Unit {
    Unit()
    {
        unit = std::make_unique<oz::test::TestUnit>(oz::test::TestUnitOptions{.manualClock = false});
        unit->UseInThisProcess();
        unit->Unitctl({"air", "load", OZ_DEMO_AIR_DIR});
        std::filesystem::create_directories(unit->Root() / "Windows" / "TPEGDATA");
    }
    std::unique_ptr<oz::test::TestUnit> unit;
};

void ReportPerAirMinute(benchmark::State& state, double cpu)
{
    // Scales CPU seconds over kAirSeconds to milliseconds per minute. For example, 0.5 s over 20 s
    // gives 0.5 × 1000 × 60 / 20 = 1500.
    state.counters["cpu_ms_per_air_minute"] = cpu * 1000.0 * 60.0 / kAirSeconds;
}

void BrodixTpegChain(benchmark::State& state)
{
    Unit unit;
    const HWND owner = MakeWindow(u"owner");
    const HWND navigation = MakeWindow(u"navigation");
    CBrodix brodix;
    brodix.InitTpegModule(owner, navigation);
    // A dwell of 0; the loop then waits until the scan has ended and its index has reached at
    // least 21.
    brodix.ScanChannel(0);
    while (!brodix.IsScanEnd() || brodix.GetScanIndex() < 21) Sleep(50);
    brodix.ParseChannelInfo();
    for (auto _ : state) {
        g_forwarded = 0;
        if (!brodix.SetTPEGChannel()) state.SkipWithError("no TPEG service");
        const double before = CpuSeconds();
        // The timer on the owner ends the pump after kAirSeconds. Any WM_TIMER stops the loop, and
        // dispatching before then delivers the forwarded messages.
        SetTimer(owner, kEndTimer, kAirSeconds * 1000, nullptr);
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0 && msg.message != WM_TIMER) DispatchMessage(&msg);
        KillTimer(owner, kEndTimer);
        ReportPerAirMinute(state, CpuSeconds() - before);
        state.counters["messages"] = static_cast<double>(g_forwarded);
        brodix.StopTPEGChannel();
    }
    brodix.UninitTpegModule();
    DestroyWindow(navigation);
    DestroyWindow(owner);
}
BENCHMARK(BrodixTpegChain)->Iterations(1)->Unit(benchmark::kSecond);

// The floor tunes the live control directly and polls the MSC reader without pause until the
// deadline, counting the bytes of successful reads.
void PlainMscReader(benchmark::State& state)
{
    Unit unit;
    CDMBLiveControl live(1);
    live.Init();
    live.SelectPacketChannel(brodix::kServicePacketData, kTpegSubchannel, 1);
    live.Tune(k8A);
    for (auto _ : state) {
        CMSCReader reader(1, 2);
        const double before = CpuSeconds();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kAirSeconds);
        size_t bytes = 0;
        while (std::chrono::steady_clock::now() < end) {
            uint8_t* buffer = nullptr;
            DWORD length = 0;
            if (reader.Read(&buffer, &length) == MSC_READ_OK) bytes += length;
        }
        ReportPerAirMinute(state, CpuSeconds() - before);
        state.counters["bytes"] = static_cast<double>(bytes);
    }
}
BENCHMARK(PlainMscReader)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
