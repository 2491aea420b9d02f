// The video paths' costs, each beside its floor in the same run:
// - reverse gear on the shipped unit until the camera's picture is on the screen, from every kind
//   of program in front: the home menu, a program that does not yield (OzSetup), OzAudio and
//   OzVideo playing a file, OzDMB on television and OzVideoIn on the AV input, against a bare
//   start of the framework's empty dialog until its window shows; the goal is on the median
//   (quiet) and the 95th percentile (under load);
// - OzVideo started with a file until the file's first picture shows through OzVideoWnd, against
//   a fresh process that does RenderFile and Run on the same file until its first picture's
//   event (cold, as OzVideoWnd is), with the same in this process (warm) beside it.
// The camera's picture is looked for on the screen, so those times include the unit's compositing
// and the bench's own screenshot; beside them, when the started camera program's first picture
// reached the video plane. The file's first picture is the one the video plane stamps for "VUDARU".
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../figures.h"
#include "../fresh_process.h"
#include "../plane_stamps.h"
#include "../starts_in.h"
#include "Brodix.h"
#include "layout.h"
#include "oz/kernel/handles.h"
#include "oz/kernel/process.h"
#include "oz/unit/board_protocol.h"
#include "ozmedia.h"
#include "oztestunit.h"

namespace {

using Clock = std::chrono::steady_clock;
using oz::unitctl::ScreenPixels;
using oz::unitctl::UnitControl;

constexpr char16_t kDemo[] = u"\\SDMMC Card\\VIDEO\\도로 주행.avi";
constexpr char16_t kSong[] = u"\\SDMMC Card\\AUDIO\\01 저음.mp3";
// The gear's debounce on the real clock, with a margin.
constexpr auto kDebounce = std::chrono::milliseconds(1600);
constexpr auto kPatience = std::chrono::seconds(30);
// The rear camera's road, as the board's video input draws it.
constexpr uint16_t kAsphalt = 0x31A6;

// Polls `condition` until it holds; throws after the patience.
void Await(const std::function<bool()>& condition, const char* what)
{
    const auto end = Clock::now() + kPatience;
    while (!condition()) {
        if (Clock::now() > end) throw std::runtime_error(std::string("never: ") + what);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool Shown(UnitControl& control, std::string_view title)
{
    for (const auto& w : control.Windows())
        if (w.depth == 0 && w.title == title && w.visible) return true;
    return false;
}

// The camera's picture fills the screen: its road at the top middle and at the bottom left.
bool CameraShown(UnitControl& control)
{
    const ScreenPixels screen = control.Screenshot();
    return screen.At(400, 30) == kAsphalt && screen.At(100, 460) == kAsphalt;
}

// When the video plane first showed a picture of "VUDARU" at `since` or later. The band on the screen tells nothing: the loading window's bar lies in
// it while the file still renders, and the demo's ball misses any fixed set of points most of
// the time.
std::optional<Clock::time_point> VideoPictureSince(UnitControl& control, Clock::time_point since)
{
    return oz::bench::PictureSince(control, "VUDARU", since);
}

void Start(const char16_t* program, std::u16string argument = u"")
{
    PROCESS_INFORMATION info = {};
    if (!CreateProcess(program, argument.empty() ? nullptr : argument.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       nullptr, nullptr, &info))
        throw std::runtime_error("cannot start a program");
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
}

// The floor: a fresh unit without a shell, the empty dialog started until its window shows.
double BareStartMs()
{
    oz::test::TestUnit unit(
        oz::test::TestUnitOptions{.manualClock = false, .prepare = [](const std::filesystem::path& root) {
                                      oz::test::LayProgram(root, "\\NAND Flash\\EmptyDialog.exe", OZ_EMPTY_DIALOG);
                                  }});
    const StartsIn there(unit);
    const auto start = Clock::now();
    Start(u"\\NAND Flash\\EmptyDialog.exe");
    Await([&] { return Shown(unit.Control(), "EmptyDialog"); }, "the empty dialog");
    return Millis(Clock::now() - start);
}

// The shipped unit, calibrated, booted to the home menu, with the demo air on the tuner.
class ShippedUnit {
public:
    ShippedUnit()
        : m_unit(oz::test::TestUnitOptions{.manualClock = false,
                                           .boot = "\\NAND Flash\\OzMain.exe",
                                           .prepare = [](const std::filesystem::path& root) {
                                               oz::layout::LayOut(oz::layout::ReadManifest(OZ_SHIP_MANIFEST), root);
                                               std::filesystem::remove(root / "Windows" / "TClaunch.exe");
                                           }})
    {
        if (m_unit.Unitctl({"air", "load", OZ_DEMO_AIR_DIR}).status != 0) throw std::runtime_error("no air");
        Control().WaitWindow("OzMain");
        Control().Idle();
    }
    UnitControl& Control() { return m_unit.Control(); }
    const oz::test::TestUnit& Unit() const { return m_unit; }

    void Gear(bool on)
    {
        m_lastGear = Clock::now();
        // As the board's own event: the gear, then the camera's signal with it.
        Control().BoardInput(oz::unit::board::kBoardGear, on);
        Control().BoardInput(oz::unit::board::kBoardCamera, on);
    }
    Clock::time_point LastGear() const { return m_lastGear; }

private:
    oz::test::TestUnit m_unit;
    Clock::time_point m_lastGear{};
};

// The channel list of the demo air, as a scan of the DMB library saves it.
void ScanChannels(ShippedUnit& unit)
{
    const StartsIn there(unit.Unit());
    CBrodix scanner;
    scanner.InitTpegModule(nullptr, nullptr);
    scanner.ScanChannel(30);
    Await([&] { return scanner.IsScanEnd() && scanner.GetScanIndex() >= 21; }, "the scan's end");
    const bool saved = scanner.ParseChannelInfo() == 1 && scanner.SaveChannelList() == 1;
    scanner.UninitTpegModule();
    if (!saved) throw std::runtime_error("no channel list");
}

// Gear on from what `prepare` left on the screen until the camera's picture shows, then gear off
// until `restored` holds again; alternated with the bare start.
// The camera's program is the one that ran before (the AV input) or one started for the rear view.
enum class CameraProgram { Started, Running };

void RearView(benchmark::State& state, const std::function<void(ShippedUnit&)>& prepare,
              const std::function<bool(ShippedUnit&)>& restored, CameraProgram camera = CameraProgram::Started)
{
    std::vector<double> gearMs, pictureMs, windowMs, bareMs;
    ShippedUnit unit;
    auto& control = unit.Control();
    prepare(unit);
    Await([&] { return restored(unit); }, "the starting point");
    for (auto _ : state) {
        const auto begin = Clock::now();
        // The started program's window is waited for by the unit on a connection of its own: a
        // window list asked for every millisecond cost the unit, which the camera's start shares
        // the processor with, a whole list's answer each time.
        std::future<double> window;
        if (camera == CameraProgram::Started) {
            window = std::async(std::launch::async, [&unit, begin] {
                UnitControl watcher(unit.Unit().Socket());
                watcher.WaitWindow("OzVideoIn", false, static_cast<int>(kPatience.count() * 1000));
                return Millis(Clock::now() - begin);
            });
        }
        unit.Gear(true);
        std::optional<Clock::time_point> picture;
        Await(
            [&] {
                if (camera == CameraProgram::Running) return CameraShown(control);
                // A screenshot costs the unit a whole picture's encoding: it is taken only once the
                // started program's picture is on the plane, not all the way through its start.
                if (!picture) picture = oz::bench::PictureSince(control, "OzVideoIn", begin);
                return picture && CameraShown(control);
            },
            "the camera's picture");
        const auto seen = Clock::now();
        gearMs.push_back(Millis(seen - begin));
        pictureMs.push_back(Millis(picture.value_or(seen) - begin));
        windowMs.push_back(window.valid() ? window.get() : 0);
        std::this_thread::sleep_for(kDebounce);
        unit.Gear(false);
        if (camera == CameraProgram::Started) control.WaitWindow("OzVideoIn", true);
        Await([&] { return restored(unit); }, "the way back");
        std::this_thread::sleep_for(kDebounce);
        bareMs.push_back(BareStartMs());
    }
    state.counters["gear_to_camera_ms"] = Mean(gearMs);
    state.counters["gear_to_camera_median_ms"] = Quantile(gearMs, 0.5);
    state.counters["gear_to_camera_p95_ms"] = Quantile(gearMs, 0.95);
    // Of that, until the started camera program's first picture reached the video plane, which
    // leaves out the bench's own screenshot that finds it on the screen (the same as the whole
    // when the camera's program ran before)...
    state.counters["gear_to_picture_median_ms"] = Quantile(pictureMs, 0.5);
    state.counters["gear_to_picture_p95_ms"] = Quantile(pictureMs, 0.95);
    // ...and until its window was made (0 when it ran before).
    state.counters["gear_to_window_ms"] = Mean(windowMs);
    state.counters["bare_start_ms"] = Mean(bareMs);
    state.counters["ratio"] = Mean(gearMs) / Mean(bareMs);
    // The rear-visibility rule's 2.0 s; the goal on a headless unit: a quarter of a second at
    // the median on a quiet machine, half a second at the 95th percentile under load.
    state.counters["within_0_5_s"] = Mean(gearMs) <= 500 ? 1 : 0;
    state.counters["median_within_0_25_s"] = Quantile(gearMs, 0.5) <= 250 ? 1 : 0;
    state.counters["p95_within_0_5_s"] = Quantile(gearMs, 0.95) <= 500 ? 1 : 0;
}

void BM_GearFromHomeMenu(benchmark::State& state)
{
    RearView(
        state, [](ShippedUnit&) {}, [](ShippedUnit& unit) { return Shown(unit.Control(), "OzMain"); });
}
BENCHMARK(BM_GearFromHomeMenu)->Iterations(5)->Unit(benchmark::kMillisecond);

// A program started in front from the home menu, until its window shows again.
void GearFromProgram(benchmark::State& state, const char16_t* program, std::u16string argument, const char* title)
{
    RearView(
        state,
        [&](ShippedUnit& unit) {
            const StartsIn there(unit.Unit());
            Start(program, argument);
        },
        [&](ShippedUnit& unit) { return Shown(unit.Control(), title); });
}

void BM_GearFromOzSetup(benchmark::State& state)
{
    GearFromProgram(state, u"\\NAND Flash\\OzSetup.exe", u"", "OzSetup");
}
BENCHMARK(BM_GearFromOzSetup)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_GearFromOzAudioPlaying(benchmark::State& state)
{
    GearFromProgram(state, u"\\NAND Flash\\OzAudio.exe", kSong, "OzAudio");
}
BENCHMARK(BM_GearFromOzAudioPlaying)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_GearFromOzVideoPlaying(benchmark::State& state)
{
    RearView(
        state,
        [](ShippedUnit& unit) {
            const StartsIn there(unit.Unit());
            Start(u"\\NAND Flash\\OzVideo.exe", kDemo);
        },
        // Played since the last gear: a file still loading is no starting point, and the way back
        // is the new window's picture, not the one from before the camera.
        [](ShippedUnit& unit) {
            return Shown(unit.Control(), "VUDARU") && VideoPictureSince(unit.Control(), unit.LastGear());
        });
}
BENCHMARK(BM_GearFromOzVideoPlaying)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_GearFromOzDmbOnTelevision(benchmark::State& state)
{
    RearView(
        state,
        [](ShippedUnit& unit) {
            ScanChannels(unit);
            unit.Control().SetNumber(u"OZDMB", u"DMBMODE", 1);
            unit.Control().SetNumber(u"OZDMB", u"CChannel", 1);
            const StartsIn there(unit.Unit());
            Start(u"\\NAND Flash\\OzDMB.exe");
        },
        [](ShippedUnit& unit) {
            return Shown(unit.Control(), "VOVI") && unit.Control().BoardValue("layer 3 display 1") == 1;
        });
}
BENCHMARK(BM_GearFromOzDmbOnTelevision)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_GearFromOzVideoInOnTheAvInput(benchmark::State& state)
{
    RearView(
        state,
        [](ShippedUnit& unit) {
            const StartsIn there(unit.Unit());
            Start(u"\\NAND Flash\\OzVideoIn.exe");
        },
        [](ShippedUnit& unit) { return Shown(unit.Control(), "OzVideoIn") && !CameraShown(unit.Control()); },
        CameraProgram::Running);
}
BENCHMARK(BM_GearFromOzVideoInOnTheAvInput)->Iterations(5)->Unit(benchmark::kMillisecond);

// RenderFile and Run in this process: when the first picture's event came.
Clock::time_point RenderFileToFirstPicture()
{
    oz::com::ComPtr<IGraphBuilder> graph;
    oz::com::ComPtr<IMediaControl> control;
    oz::com::ComPtr<IMediaEventEx> events;
    if (CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.PutVoid()) !=
            S_OK ||
        FAILED(graph->RenderFile(kDemo, nullptr)) ||
        graph->QueryInterface(IMediaControl::kIid, control.PutVoid()) != S_OK ||
        graph->QueryInterface(IMediaEventEx::kIid, events.PutVoid()) != S_OK || FAILED(control->Run()))
        throw std::runtime_error("the file does not play in this process");
    const auto end = Clock::now() + kPatience;
    for (;;) {
        LONG code = 0;
        LONG_PTR p1 = 0, p2 = 0;
        if (events->GetEvent(&code, &p1, &p2, 100) == S_OK) {
            events->FreeEventParams(code, p1, p2);
            if (code == EC_MES_STARTED) break;
        }
        if (Clock::now() > end) throw std::runtime_error("no first picture in this process");
    }
    const auto picture = Clock::now();
    control->Stop();
    return picture;
}

// Warm: in this process, where the media layer, GStreamer and the decoders have loaded before.
double WarmRenderFileMs(const oz::test::TestUnit& unit)
{
    const StartsIn there(unit);
    const auto begin = Clock::now();
    return Millis(RenderFileToFirstPicture() - begin);
}

constexpr char kRenderOnce[] = "--render-once";

// What this program does when started with kRenderOnce: the first picture's time on the steady
// clock (which every process shares), in nanoseconds on its standard output.
int RenderOnceInThisProcess()
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const auto picture = RenderFileToFirstPicture();
    std::printf("%lld\n", static_cast<long long>(std::chrono::nanoseconds(picture.time_since_epoch()).count()));
    std::fflush(stdout);
    // Gone at once, as a program whose work is done: its teardown is not part of the figure.
    std::_Exit(0);
}

struct ColdRender {
    double ms;   // from its start until its first picture's event
    double cpu;  // CPU seconds of the whole process, less noisy under load than the time
};

// Cold, as OzVideoWnd starts: this program started afresh to RenderFile the same file.
ColdRender ColdRenderFile(const oz::test::TestUnit& unit)
{
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    const auto begin = Clock::now();
    pid_t child = 0;
    {
        const StartsIn there(unit);
        child = oz::bench::SpawnThisProgram(kRenderOnce, pipe[1]);
    }
    ::close(pipe[1]);
    std::string said;
    char buffer[64];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
    ::close(pipe[0]);
    const double cpu = child != 0 ? oz::bench::ChildCpu(child) : -1;
    if (cpu < 0 || said.empty()) throw std::runtime_error("the file does not play in a fresh process");
    const Clock::time_point picture{std::chrono::nanoseconds(std::stoll(said))};
    return {Millis(picture - begin), cpu};
}

// Each round: OzVideo started with the file until its first picture through OzVideoWnd, then the
// cold anchor (a fresh process, RenderFile on the same file to its first picture: both sides
// load the media layer, GStreamer and the decoders from nothing), then the same in this process
// warm, for information. The goal is against the cold anchor.
void BM_FileStartAgainstRenderFile(benchmark::State& state)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    std::vector<double> playMs, coldMs, coldCpuMs, warmMs;
    ShippedUnit unit;
    auto& control = unit.Control();
    // The warm side's first load, untimed.
    WarmRenderFileMs(unit.Unit());
    for (auto _ : state) {
        control.SetString(u"OzVideo", u"PLAYED FILE", u"");
        const auto begin = Clock::now();
        {
            const StartsIn there(unit.Unit());
            Start(u"\\NAND Flash\\OzVideo.exe", kDemo);
        }
        std::optional<Clock::time_point> picture;
        Await([&] { return (picture = VideoPictureSince(control, begin)).has_value(); }, "the file's first picture");
        playMs.push_back(Millis(*picture - begin));
        {
            oz::test::RawClient closer(unit.Unit().Socket(), 1);
            closer.Call<oz::unit::MessagePostReply>(
                oz::unit::MessagePost{control.WaitWindow("OzVideo"), 0, 0x0010, 0, 0});
        }
        control.WaitWindow("VUDARU", true);
        control.WaitWindow("OzVideo", true);
        Await([&] { return Shown(control, "OzMain"); }, "the home menu");
        const ColdRender cold = ColdRenderFile(unit.Unit());
        coldMs.push_back(cold.ms);
        coldCpuMs.push_back(1000 * cold.cpu);
        warmMs.push_back(WarmRenderFileMs(unit.Unit()));
    }
    state.counters["play_to_picture_ms"] = Mean(playMs);
    state.counters["cold_renderfile_to_picture_ms"] = Mean(coldMs);
    state.counters["cold_renderfile_cpu_ms"] = Mean(coldCpuMs);
    state.counters["warm_renderfile_to_picture_ms"] = Mean(warmMs);
    state.counters["ratio"] = Mean(playMs) / Mean(coldMs);
    // Under load a single slow round moves the means: the medians' ratio beside them.
    state.counters["ratio_of_medians"] = Quantile(playMs, 0.5) / Quantile(coldMs, 0.5);
    state.counters["ratio_to_warm"] = Mean(playMs) / Mean(warmMs);
    state.counters["within_1_5x"] = Mean(playMs) <= 1.5 * Mean(coldMs) ? 1 : 0;
}
BENCHMARK(BM_FileStartAgainstRenderFile)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], kRenderOnce) == 0) return RenderOnceInThisProcess();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
