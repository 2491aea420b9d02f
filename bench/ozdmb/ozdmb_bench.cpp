// OzDMB's costs on a headless unit with a real clock, each beside its floor in the same run:
// - zap: the channel key (through the shell, as a person presses it) until the new service's
//   picture shows in the picture area, against the receiver library's own SetChannel and
//   StartDMBControl in this process until the same picture shows at the same place;
// - start: a tap on the home menu's DMB icon until the first picture shows (the screen looked at
//   once the video plane has it), against a bare CreateProcess of the framework's sample program
//   until its window is up and drawn.
// The pictures are found on the screen: the stations' colour band a sixth down the picture.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../figures.h"
#include "../menu_back.h"
#include "../plane_stamps.h"
#include "Brodix.h"
#include "common.h"
#include "layout.h"
#include "oz/kernel/handles.h"
#include "oz/kernel/process.h"
#include "ozcom.h"
#include "oztestunit.h"
#include "ozuser.h"

namespace {

using Clock = std::chrono::steady_clock;

// The skin's picture area (custom 1) and the band looked at.
constexpr int kAreaLeft = 10, kAreaTop = 52, kAreaWidth = 460, kAreaHeight = 402;
constexpr int kBandX = kAreaLeft + kAreaWidth / 2, kBandY = kAreaTop + kAreaHeight / 6;
// The middle of the DMB button of the home menu (OzMain.tpl: 220,62 to 388,222).
constexpr int kDmbX = 304, kDmbY = 142;
constexpr uint32_t kVkUp = 0x26, kVkDown = 0x28;

struct Rgb {
    int r, g, b;
};
// The first two television services of the demo air: red, then yellow.
constexpr Rgb kBands[2] = {{0xE0, 0x20, 0x20}, {0xE0, 0xC0, 0x00}};

bool Near(uint16_t pixel, const Rgb& colour)
{
    const int r = ((pixel >> 11) & 0x1F) * 255 / 31, g = ((pixel >> 5) & 0x3F) * 255 / 63,
              b = (pixel & 0x1F) * 255 / 31;
    return std::abs(r - colour.r) <= 40 && std::abs(g - colour.g) <= 40 && std::abs(b - colour.b) <= 40;
}

// Whether the band shows `colour`.
bool BandShows(oz::unitctl::UnitControl& control, const Rgb& colour)
{
    return Near(control.Screenshot().At(kBandX, kBandY), colour);
}

// Milliseconds from `start` until the band shows `colour`.
double TimeToPicture(oz::unitctl::UnitControl& control, const Rgb& colour, const std::function<void()>& start)
{
    const auto begin = Clock::now();
    start();
    while (!BandShows(control, colour)) {
        if (Clock::now() - begin > std::chrono::seconds(30)) throw std::runtime_error("the picture never showed");
        // The receiver's picture window of this process paints the colour key on this thread.
        for (MSG message; ::PeekMessage(&message, nullptr, 0, 0, PM_REMOVE);) ::DispatchMessage(&message);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Millis(Clock::now() - begin);
}

// The channel file of the demo air, scanned once on a unit of its own as OzDMB's first scan
// leaves it.
const std::string& ChannelFile()
{
    static const std::string file = [] {
        oz::test::TestUnit unit(oz::test::TestUnitOptions{
            .manualClock = false, .prepare = [](const std::filesystem::path& root) {
                // The flash's channel file as shipped: zeros, which the scan overwrites.
                std::filesystem::create_directories(root / "NAND Flash");
                std::ofstream(root / "NAND Flash" / "dmb.chi", std::ios::binary) << std::string(65536, '\0');
            }});
        if (unit.Unitctl({"air", "load", OZ_DEMO_AIR_DIR}).status != 0)
            throw std::runtime_error("the demo air did not load");
        unit.UseInThisProcess();
        CBrodix scanner;
        scanner.InitTpegModule(nullptr, nullptr);
        scanner.ScanChannel(30);
        while (!scanner.IsScanEnd() || scanner.GetScanIndex() < 21)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const int parsed = scanner.ParseChannelInfo(), written = scanner.SaveChannelList();
        if (parsed != 1 || written != 1)
            throw std::runtime_error("no channels " + std::to_string(parsed) + " " + std::to_string(written) + " " +
                                     std::to_string(scanner.GetScanCount()));
        scanner.UninitTpegModule();
        const std::filesystem::path saved = unit.Root() / "NAND Flash" / "dmb.chi";
        std::string bytes(std::filesystem::file_size(saved), '\0');
        std::ifstream(saved, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return bytes;
    }();
    return file;
}

void LayChannels(const std::filesystem::path& root)
{
    std::filesystem::create_directories(root / "NAND Flash");
    std::ofstream(root / "NAND Flash" / "dmb.chi", std::ios::binary) << ChannelFile();
}

// The root `./oz run` lays, calibrated (no calibration tool to wait for), with the channels.
void LayUnit(const std::filesystem::path& root)
{
    oz::layout::LayOut(oz::layout::ReadManifest(OZ_SHIP_MANIFEST), root);
    std::filesystem::remove(root / "Windows" / "TClaunch.exe");
    LayChannels(root);
}

// The shell booted on the demo air, OzDMB started from the menu and showing channel 0.
std::unique_ptr<oz::test::TestUnit> ShellWithDmb()
{
    ChannelFile();
    oz::test::TestUnitOptions options{.manualClock = false};
    options.boot = "\\NAND Flash\\OzMain.exe";
    options.prepare = LayUnit;
    auto unit = std::make_unique<oz::test::TestUnit>(options);
    if (unit->Unitctl({"air", "load", OZ_DEMO_AIR_DIR}).status != 0)
        throw std::runtime_error("the demo air did not load");
    auto& control = unit->Control();
    control.WaitWindow("OzMain");
    control.Idle();
    TimeToPicture(control, kBands[0], [&] { control.Tap(kDmbX, kDmbY); });
    return unit;
}

void BM_ZapAgainstSetChannel(benchmark::State& state)
{
    std::vector<double> keyMs, libraryMs;
    const auto shell = ShellWithDmb();
    // The library on a unit of its own, its picture in a window of this process at the same place.
    oz::test::TestUnit bare(oz::test::TestUnitOptions{.manualClock = false, .prepare = LayChannels});
    if (bare.Unitctl({"air", "load", OZ_DEMO_AIR_DIR}).status != 0)
        throw std::runtime_error("the demo air did not load");
    bare.UseInThisProcess();
    ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // As in the unit: one receiver tunes (the shell's), the other plays (the program's).
    CBrodix tuner, receiver;
    tuner.InitTpegModule(nullptr, nullptr);
    tuner.LoadChannelList();
    tuner.ParseChannelInfo();
    const HWND window = ::CreateWindowEx(0, u"STATIC", u"ZapBench", WS_POPUP | WS_VISIBLE, 0, 0, 800, 480, nullptr,
                                         nullptr, nullptr, nullptr);
    receiver.InitDMBLiveSource(window);
    CCommon::SetDisplayDeviceEnable(3, 1, 1);
    const auto tune = [&](int channel) {
        receiver.StopDMBControl();
        if (!tuner.SetChannel(channel)) throw std::runtime_error("the tuning failed");
        receiver.StartDMBControl();
        // As the program does once its graph runs.
        receiver.MoveVideoWindow(kAreaLeft, kAreaTop, kAreaWidth, kAreaHeight);
    };
    TimeToPicture(bare.Control(), kBands[0], [&] { tune(0); });
    int channel = 0;
    for (auto _ : state) {
        channel = 1 - channel;
        keyMs.push_back(TimeToPicture(shell->Control(), kBands[channel],
                                      [&] { shell->Control().Key(channel == 1 ? kVkDown : kVkUp); }));
        libraryMs.push_back(TimeToPicture(bare.Control(), kBands[channel], [&] { tune(channel); }));
    }
    receiver.DeinitDMBLiveSource();
    tuner.UninitTpegModule();
    ::DestroyWindow(window);
    state.counters["key_ms"] = Mean(keyMs);
    state.counters["setchannel_ms"] = Mean(libraryMs);
    state.counters["ratio"] = Mean(keyMs) / Mean(libraryMs);
}
BENCHMARK(BM_ZapAgainstSetChannel)->Iterations(6)->Unit(benchmark::kMillisecond);

// Closes OzDMB as its exit button does and waits until the menu is back and the unit idle.
void CloseDmb(oz::test::TestUnit& unit)
{
    auto& control = unit.Control();
    // The first tap on the close button after the start from the menu is lost at times (seen
    // under load, not yet explained), so the button is tapped again until the program is gone.
    for (int taps = 0;; ++taps) {
        control.Tap(442 + 50, 20);
        try {
            control.WaitWindow("VOVI", true, 3000);
            break;
        } catch (const oz::unitctl::RequestError&) {
            if (taps == 10) throw;
        }
    }
    oz::bench::WaitMenuBack(control);
}

void BM_StartAgainstSampleProgram(benchmark::State& state)
{
    std::vector<double> tapMs, sampleMs;
    const auto shell = ShellWithDmb();
    for (auto _ : state) {
        CloseDmb(*shell);
        // The screen is looked at only once the first picture is on the video plane: screenshots
        // all through the start would slow the very start they time.
        auto& control = shell->Control();
        const auto tapped = Clock::now();
        control.Tap(kDmbX, kDmbY);
        while (!oz::bench::PictureSince(control, "VOVI", tapped) || !BandShows(control, kBands[0])) {
            if (Clock::now() - tapped > std::chrono::seconds(30)) throw std::runtime_error("the picture never showed");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        tapMs.push_back(Millis(Clock::now() - tapped));
        oz::test::TestUnit unit(
            oz::test::TestUnitOptions{.manualClock = false, .prepare = [](const std::filesystem::path& root) {
                                          oz::test::LayProgram(root, "\\NAND Flash\\OzSample.exe", OZ_FRAMEWORK_SAMPLE);
                                      }});
        unit.UseInThisProcess();
        std::u16string log = (unit.Scratch() / "sample.log").u16string();
        const auto begin = Clock::now();
        PROCESS_INFORMATION info = {};
        if (!CreateProcess(u"\\NAND Flash\\OzSample.exe", log.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                           nullptr, &info))
            throw std::runtime_error("cannot start the sample program");
        unit.Control().WaitWindow("OzSample");
        if (!unit.Control().Idle()) throw std::runtime_error("the unit never went idle");
        sampleMs.push_back(Millis(Clock::now() - begin));
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    }
    state.counters["tap_ms"] = Mean(tapMs);
    state.counters["sample_ms"] = Mean(sampleMs);
    state.counters["ratio"] = Mean(tapMs) / Mean(sampleMs);
}
BENCHMARK(BM_StartAgainstSampleProgram)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
