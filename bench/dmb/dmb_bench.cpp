// The CPU that live television costs: the DMB program's television graph (built by class id,
// placed in a video window, playing the demo air's first TV service through "DMB1:" on a
// headless unit) against `gst-launch-1.0` decoding the same transport stream in real time with
// the same decoders, to the same picture format and size, into fake sinks. Each runs for the same
// real time; the counters give CPU seconds per second of playing: the client process and unitd
// for the unit, the child for gst-launch-1.0, and the unit's sum to gst-launch-1.0's (the goal:
// at most 1.4).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../gst_launch.h"
#include "../process_cpu.h"
#include "oz/air/air.h"
#include "ozkernel.h"
#include "ozmedia.h"
#include "oztestunit.h"
#include "ozuser.h"

namespace {

constexpr auto kPlaying = std::chrono::milliseconds(10000);
constexpr const char* kService = "nuri_tv.ts";  // block 8A, subchannel 1
// The video window, where the unit shows the picture stretched to its size.
constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 344;

double g_gstCpuPerSecond = 0;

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
        } kinds[] = {{&CLSID_MesDmbParser, u"MES DMB Parser Filter"}, {&CLSID_MesBsacDecoder, u"MES BSAC Decoder"},
                     {&CLSID_AudioRender, u"Audio Renderer"},         {&CLSID_MesVideoDecoder, u"MES Video Decoder"},
                     {&CLSID_MesVidRenderer, u"MES VID Renderer"}};
        if (CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.PutVoid()) != S_OK)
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
        } links[] = {{0, u"Video Out", 3, u"In"}, {3, u"Out", 4, u"In"}, {0, u"Audio Out", 1, u"In"},
                     {1, u"Out", 2, u"Audio Input pin (rendered)"}};
        for (const auto& link : links) {
            oz::com::ComPtr<IPin> out;
            oz::com::ComPtr<IPin> in;
            if (filters[link.from]->FindPin(link.out, out.Put()) != S_OK ||
                filters[link.to]->FindPin(link.in, in.Put()) != S_OK || graph->Connect(out.Get(), in.Get()) != S_OK)
                return false;
        }
        auto window = graph.As<IVideoWindow>();
        return window->put_Owner(reinterpret_cast<OAHWND>(owner)) == S_OK && window->SetWindowPosition(0, 0, kWindowWidth, kWindowHeight) == S_OK;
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
    while (GetMessage(&msg, nullptr, 0, 0) > 0 && !(msg.message == WM_TIMER && msg.hwnd == window && msg.wParam == kEnd))
        DispatchMessage(&msg);
    KillTimer(window, kEnd);
    return std::chrono::steady_clock::now() - start;
}

// gst-launch-1.0 doing the unit's job with the same stream at its own pace: the decoders the
// unit's graph picks for a broadcast (openh264, faad), the picture converted and smoothed to the
// screen's RGB565 at the video window's size, the sound to 16-bit PCM, both into fake sinks;
// stopped after the same real time, its CPU time is the child's user + system. First, so the
// unit's ratio can be given beside its own figures.
void BM_GstLaunchRealTime(benchmark::State& state)
{
    const std::string ts = (std::filesystem::path(OZ_DEMO_AIR_DIR) / kService).string();
    const std::string picture = "video/x-raw,format=RGB16,width=" + std::to_string(kWindowWidth) +
                                ",height=" + std::to_string(kWindowHeight);
    for (auto _ : state) {
        g_gstCpuPerSecond = oz::bench::GstLaunchCpuPerSecond(
            state,
            {"filesrc", "location=" + ts, "!", "tsdemux", "name=d",
             "d.", "!", "queue", "!", "h264parse", "!", "openh264dec", "!", "videoconvert", "!", "videoscale", "!",
             picture, "!", "fakesink", "sync=true",
             "d.", "!", "queue", "!", "aacparse", "!", "faad", "!", "audioconvert", "!", "audioresample", "!",
             "audio/x-raw,format=S16LE", "!", "fakesink", "sync=true"},
            kPlaying);
    }
}
BENCHMARK(BM_GstLaunchRealTime)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LiveTelevisionOnTheUnit(benchmark::State& state)
{
    for (auto _ : state) {
        oz::unitctl::TestUnit unit;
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
        HWND owner = CreateWindowEx(0, u"STATIC", u"OzDMB", WS_POPUP | WS_VISIBLE, 0, 45, kWindowWidth, kWindowHeight, nullptr, nullptr,
                                    nullptr, nullptr);
        {
            TelevisionGraph television;
            if (!television.Build(owner)) {
                state.SkipWithError("the television graph could not be built");
                break;
            }
            auto control = television.graph.As<IMediaControl>();
            auto events = television.graph.As<IMediaEventEx>();
            control->Run();
            LONG code = 0;
            LONG_PTR p1 = 0;
            LONG_PTR p2 = 0;
            while (events->GetEvent(&code, &p1, &p2, 30000) == S_OK && code != EC_MES_STARTED) {
            }
            const double client = OwnCpu();
            const double unitd = oz::bench::ProcessCpu(unit.Pid());
            const double seconds = PumpFor(owner, kPlaying).count();
            const double clientCpu = OwnCpu() - client;
            const double unitdCpu = oz::bench::ProcessCpu(unit.Pid()) - unitd;
            state.counters["client_cpu_per_s"] = clientCpu / seconds;
            state.counters["unitd_cpu_per_s"] = unitdCpu / seconds;
            if (g_gstCpuPerSecond > 0) {
                state.counters["unit_to_gst"] = (clientCpu + unitdCpu) / seconds / g_gstCpuPerSecond;
                state.counters["unit_to_gst_goal"] = 1.4;
            }
            state.SetIterationTime(clientCpu + unitdCpu);
            control->Stop();
        }
        DestroyWindow(owner);
        CoUninitialize();
    }
}
BENCHMARK(BM_LiveTelevisionOnTheUnit)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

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
