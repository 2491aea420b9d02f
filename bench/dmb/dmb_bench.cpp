// The CPU that live television costs: the DMB program's television graph (built by class id,
// placed in a video window, playing the demo air's first TV service through "DMB1:" on a
// headless unit) against `gst-launch-1.0` decoding the same transport stream in real time with
// the same decoders, to the same picture format and size, into fake sinks. The two take turns,
// round after round, each playing for the same real time: the CPU seconds per second of playing
// of the client process and unitd for the unit, of the child for gst-launch-1.0. A busy machine
// moves both sides by as much as the distance to the goal (the anchor alone ranges over half its
// figure from one run to the next), so each round pairs the two in like conditions and the
// medians over the rounds give the ratio (the goal: at most 1.4).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../figures.h"
#include "../gst_launch.h"
#include "../process_cpu.h"
#include "oz/air/air.h"
#include "ozkernel.h"
#include "ozmedia.h"
#include "oztestunit.h"
#include "ozuser.h"

namespace {

constexpr auto kPlaying = std::chrono::milliseconds(8000);
constexpr int kRounds = 5;
constexpr const char* kService = "nuri_tv.ts";  // block 8A, subchannel 1
// The video window, where the unit shows the picture stretched to its size.
constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 344;

std::filesystem::path BuildFolder()
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path().parent_path();
}

double Seconds(const timeval& user, const timeval& system)
{
    return static_cast<double>(user.tv_sec + system.tv_sec) + static_cast<double>(user.tv_usec + system.tv_usec) / 1e6;
}

double OwnCpu()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime, usage.ru_stime);
}

bool Tune(const char* block, DWORD subchannel)
{
    HANDLE tuner = CreateFileW(u"DMB1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (tuner == INVALID_HANDLE_VALUE) return false;
    DWORD status = 0;
    DWORD returned = 0;
    DWORD frequency = oz::air::BlockFrequency(*oz::air::BlockIndexOfName(block));
    DWORD select[4] = {0x101, subchannel, 0, 0};
    const bool ok = DeviceIoControl(tuner, 0xB9002004, nullptr, 0, &status, sizeof status, &returned, nullptr) &&
                    DeviceIoControl(tuner, 0xB9002014, &frequency, sizeof frequency, nullptr, 0, &returned, nullptr) &&
                    DeviceIoControl(tuner, 0xB900201C, select, sizeof select, nullptr, 0, &returned, nullptr);
    CloseHandle(tuner);
    return ok;
}

struct TelevisionGraph {
    oz::com::ComPtr<IGraphBuilder> graph;
    std::vector<oz::com::ComPtr<IBaseFilter>> filters;

    // The DMB library's television graph; false when a filter or a link failed.
    bool Build(HWND owner)
    {
        const struct {
            const CLSID* id;
            const WCHAR* name;
        } kinds[] = {{&CLSID_MesDmbParser, u"MES DMB Parser Filter"},
                     {&CLSID_MesBsacDecoder, u"MES BSAC Decoder"},
                     {&CLSID_AudioRender, u"Audio Renderer"},
                     {&CLSID_MesVideoDecoder, u"MES Video Decoder"},
                     {&CLSID_MesVidRenderer, u"MES VID Renderer"}};
        if (CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.PutVoid()) !=
            S_OK)
            return false;
        for (const auto& kind : kinds) {
            oz::com::ComPtr<IBaseFilter> filter;
            if (CoCreateInstance(*kind.id, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.PutVoid()) != S_OK ||
                graph->AddFilter(filter.Get(), kind.name) != S_OK)
                return false;
            filters.push_back(filter);
        }
        const struct {
            int from;
            const WCHAR* out;
            int to;
            const WCHAR* in;
        } links[] = {{0, u"Video Out", 3, u"In"},
                     {3, u"Out", 4, u"In"},
                     {0, u"Audio Out", 1, u"In"},
                     {1, u"Out", 2, u"Audio Input pin (rendered)"}};
        for (const auto& link : links) {
            oz::com::ComPtr<IPin> out;
            oz::com::ComPtr<IPin> in;
            if (filters[link.from]->FindPin(link.out, out.Put()) != S_OK ||
                filters[link.to]->FindPin(link.in, in.Put()) != S_OK || graph->Connect(out.Get(), in.Get()) != S_OK)
                return false;
        }
        auto window = graph.As<IVideoWindow>();
        return window->put_Owner(reinterpret_cast<OAHWND>(owner)) == S_OK &&
               window->SetWindowPosition(0, 0, kWindowWidth, kWindowHeight) == S_OK;
    }
};

// The thread's message loop as a program runs it, blocked until a message comes, for `span`:
// the real time it ran.
std::chrono::duration<double> PumpFor(HWND window, std::chrono::milliseconds span)
{
    constexpr UINT_PTR kEnd = 1;
    const auto start = std::chrono::steady_clock::now();
    SetTimer(window, kEnd, static_cast<UINT>(span.count()), nullptr);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0 &&
           !(msg.message == WM_TIMER && msg.hwnd == window && msg.wParam == kEnd))
        DispatchMessage(&msg);
    KillTimer(window, kEnd);
    return std::chrono::steady_clock::now() - start;
}

// gst-launch-1.0 doing the unit's job with the same stream at its own pace: the decoders the
// unit's graph picks for a broadcast (openh264, faad), the picture converted and smoothed to the
// screen's RGB565 at the video window's size, the sound to 16-bit PCM, both into fake sinks.
std::vector<std::string> GstPipeline()
{
    const std::string ts = (std::filesystem::path(OZ_DEMO_AIR_DIR) / kService).string();
    const std::string picture =
        "video/x-raw,format=RGB16,width=" + std::to_string(kWindowWidth) + ",height=" + std::to_string(kWindowHeight);
    // clang-format off
    return {"filesrc", "location=" + ts, "!", "tsdemux", "name=d",
            "d.", "!", "queue", "!", "h264parse", "!", "openh264dec", "!", "videoconvert", "!", "videoscale", "!",
            picture, "!", "fakesink", "sync=true",
            "d.", "!", "queue", "!", "aacparse", "!", "faad", "!", "audioconvert", "!", "audioresample", "!",
            "audio/x-raw,format=S16LE", "!", "fakesink", "sync=true"};
    // clang-format on
}

struct UnitCpu {
    double client = 0;  // CPU seconds a second of playing
    double unitd = 0;
};

// A television graph playing on `unit` for `span` once it has started, in `owner`, the
// benchmark's window where the DMB program has its own; nothing when it could not be built.
std::optional<UnitCpu> PlayTelevision(oz::test::TestUnit& unit, HWND owner, std::chrono::milliseconds span)
{
    TelevisionGraph television;
    if (!television.Build(owner)) return std::nullopt;
    auto control = television.graph.As<IMediaControl>();
    auto events = television.graph.As<IMediaEventEx>();
    control->Run();
    LONG code = 0;
    LONG_PTR p1 = 0;
    LONG_PTR p2 = 0;
    while (events->GetEvent(&code, &p1, &p2, 30000) == S_OK && code != EC_MES_STARTED) {}
    const double client = OwnCpu();
    const double unitd = oz::bench::ProcessCpu(unit.Pid());
    const double seconds = PumpFor(owner, span).count();
    const UnitCpu cpu{(OwnCpu() - client) / seconds, (oz::bench::ProcessCpu(unit.Pid()) - unitd) / seconds};
    control->Stop();
    return cpu;
}

// Round after round, gst-launch-1.0 plays for the span (its start left out, as the unit's is),
// then the unit's television graph on one headless unit for the same span.
void BM_LiveTelevisionAgainstGstLaunch(benchmark::State& state)
{
    for (auto _ : state) {
        oz::test::TestUnit unit{oz::test::TestUnitOptions{.manualClock = false}};
        unit.UseInThisProcess();
        if (unit.Unitctl({"air", "load", OZ_DEMO_AIR_DIR}).status != 0 || !Tune("8A", 1)) {
            state.SkipWithError("the demo air could not be tuned (build the demo_air target)");
            break;
        }
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // The video layer on, as the shell has it for the DMB program.
        HDC screen = GetDC(nullptr);
        const DWORD layer[3] = {3, 1, 1};
        ExtEscape(screen, static_cast<int>(0xE0042934), sizeof layer, reinterpret_cast<LPCSTR>(layer), 0, nullptr);
        ReleaseDC(nullptr, screen);
        // A window class of the benchmark's own: the unit registers no "STATIC" for a program
        // that does not ask for the common controls.
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = DefWindowProc;
        windowClass.lpszClassName = u"BenchTelevision";
        RegisterClass(&windowClass);
        HWND owner = CreateWindowEx(0, u"BenchTelevision", u"OzDMB", WS_POPUP | WS_VISIBLE, 0, 45, kWindowWidth,
                                    kWindowHeight, nullptr, nullptr, nullptr, nullptr);
        if (owner == nullptr) {
            state.SkipWithError("the video window could not be made");
            break;
        }
        std::vector<double> gstMs;
        std::vector<double> unitMs;
        std::vector<double> clientMs;
        std::vector<double> unitdMs;
        std::vector<double> roundRatios;  // each round's unit to its gst-launch-1.0
        std::string error;
        for (int round = 0; round < kRounds && error.empty(); ++round) {
            const auto gst = oz::bench::GstLaunchCpu(GstPipeline(), kPlaying, error);
            if (!gst) break;
            const auto played = PlayTelevision(unit, owner, kPlaying);
            if (!played) {
                error = "the television graph could not be built";
                break;
            }
            gstMs.push_back(*gst * 1000 / std::chrono::duration<double>(kPlaying).count());
            clientMs.push_back(played->client * 1000);
            unitdMs.push_back(played->unitd * 1000);
            unitMs.push_back((played->client + played->unitd) * 1000);
            roundRatios.push_back(unitMs.back() / gstMs.back());
        }
        DestroyWindow(owner);
        CoUninitialize();
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        // CPU milliseconds a second of playing.
        PairCounters(state, "unit", unitMs, "gst", gstMs, "cpu_ms_per_s");
        state.counters["client_median_cpu_ms_per_s"] = Quantile(clientMs, 0.5);
        state.counters["unitd_median_cpu_ms_per_s"] = Quantile(unitdMs, 0.5);
        state.counters["gst_least_cpu_ms_per_s"] = Quantile(gstMs, 0);
        state.counters["gst_most_cpu_ms_per_s"] = Quantile(gstMs, 1);
        state.counters["round_ratio_median"] = Quantile(roundRatios, 0.5);
        state.counters["median_ratio_goal"] = 1.4;
        state.SetIterationTime(Mean(unitMs) / 1000);
    }
}
BENCHMARK(BM_LiveTelevisionAgainstGstLaunch)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("GST_REGISTRY", (BuildFolder() / "gst-registry.bin").c_str(), 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
