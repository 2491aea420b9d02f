// The shell's costs, each beside its floor in the same run:
// - boot: unitd started with --boot until the shell's home menu is drawn and the unit is idle,
//   against the same boot of an empty framework dialog;
// - a tap on the home menu's DMB icon until the program it starts (the stand-in) is drawn,
//   against a bare CreateProcess of that program on a unit without a shell, drawn;
// - a tap on each program icon of the home menu until that program's window is up and the unit
//   idle, against a CreateProcess of the empty framework dialog on the same unit, drawn;
// - the idle home menu: CPU per second of every process of the unit (unitd and all it runs) over
//   10 s, against the same for an idle empty framework dialog; the goal is below 1 ms/s.
// One benchmark runs each pair, alternating, and reports both means and their ratio (the boot
// also both medians and theirs).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../figures.h"
#include "../menu_back.h"
#include "../process_cpu.h"
#include "../starts_in.h"
#include "layout.h"
#include "oz/kernel/handles.h"
#include "oz/kernel/process.h"
#include "oztestunit.h"
#include "standin_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// The middle of the DMB button of the home menu (OzMain.tpl: 220,62 to 388,222).
constexpr int kDmbX = 304;
constexpr int kDmbY = 142;

// The root `./oz run` lays, calibrated (no calibration tool to wait for), with the stand-in as
// the DMB program.
void LayUnit(const std::filesystem::path& root)
{
    oz::layout::LayOut(oz::layout::ReadManifest(OZ_SHIP_MANIFEST), root);
    std::filesystem::remove(root / "Windows" / "TClaunch.exe");
    oz::test::Lay(root, "OzDMB");
}

// Milliseconds from starting unitd with `boot` until `window` is up and the unit idle; the
// laying of the root is left out.
double TimeBoot(const std::string& boot, const std::string& window, const std::filesystem::path& program)
{
    Clock::duration laying{};
    oz::test::TestUnitOptions options{.manualClock = false};
    options.boot = boot;
    options.prepare = [&](const std::filesystem::path& root) {
        const auto start = Clock::now();
        LayUnit(root);
        if (!program.empty()) oz::test::LayProgram(root, boot, program);
        laying = Clock::now() - start;
    };
    const auto start = Clock::now();
    oz::test::TestUnit unit(options);
    unit.Control().WaitWindow(window);
    if (!unit.Control().Idle()) throw std::runtime_error("the unit never went idle");
    return Millis(Clock::now() - start - laying);
}

void BM_BootToMenuAgainstEmptyDialog(benchmark::State& state)
{
    std::vector<double> shell, empty;
    for (auto _ : state) {
        shell.push_back(TimeBoot("\\NAND Flash\\OzMain.exe", "OzMain", {}));
        empty.push_back(TimeBoot("\\NAND Flash\\EmptyDialog.exe", "EmptyDialog", OZ_EMPTY_DIALOG));
    }
    PairCounters(state, "shell", shell, "empty", empty, "ms");
}
BENCHMARK(BM_BootToMenuAgainstEmptyDialog)->Iterations(5)->Unit(benchmark::kMillisecond);

// `loaded`, when given, is a window the program makes only once its first load has built its
// screen: a program that loads behind a progress box waits in a message loop of its own while it
// scans, and the unit is idle then too, before the screen is there.
double TimeDrawn(oz::unitctl::UnitControl& control, const std::function<void()>& start,
                 const std::string& window = "VOVI", const char* loaded = nullptr)
{
    const auto begin = Clock::now();
    start();
    control.WaitWindow(window);
    if (loaded) {
        control.WaitWindow(loaded);
        control.WaitWindow("progress", true);
    }
    if (!control.Idle()) throw std::runtime_error("the unit never went idle");
    return Millis(Clock::now() - begin);
}

// What the process that owns the top-level window titled `window` has cost so far: its minor
// page faults and the milliseconds it ran; zeros when there is no such window.
struct ProcessCost {
    double faults = 0;
    double runMs = 0;
};
ProcessCost CostOfWindowProcess(oz::unitctl::UnitControl& control, const std::string& window)
{
    for (const auto& w : control.Windows())
        if (w.depth == 0 && w.title == window) {
            const auto pid = static_cast<pid_t>(w.pid);
            return {static_cast<double>(oz::bench::ProcessMinorFaults(pid)),
                    static_cast<double>(oz::bench::ProcessRunNs(pid)) / 1e6};
        }
    return {};
}

// Closes a program as a person's close button would (WM_CLOSE) and waits until the home menu is
// back and the unit idle.
void CloseProgram(oz::test::TestUnit& unit, const std::string& window = "VOVI")
{
    constexpr uint32_t kWmClose = 0x0010;
    auto& control = unit.Control();
    oz::test::RawClient poster(unit.Socket(), 1);
    poster.Call<oz::unit::MessagePostReply>(oz::unit::MessagePost{control.WaitWindow(window), 0, kWmClose, 0, 0});
    control.WaitWindow(window, true);
    oz::bench::WaitMenuBack(control);
}

// The taps go to one booted shell, each on the menu that came back after the stand-in it started
// was closed; each bare start has a fresh unit, so it starts from nothing running.
void BM_TapToProgramAgainstCreateProcess(benchmark::State& state)
{
    std::vector<double> tapMs, createMs;
    oz::test::TestUnitOptions options{.manualClock = false};
    options.boot = "\\NAND Flash\\OzMain.exe";
    options.prepare = LayUnit;
    oz::test::TestUnit booted(options);
    auto& shell = booted.Control();
    shell.WaitWindow("OzMain");
    shell.Idle();
    for (auto _ : state) {
        tapMs.push_back(TimeDrawn(shell, [&] { shell.Tap(kDmbX, kDmbY); }));
        CloseProgram(booted);
        oz::test::TestUnit unit(oz::test::TestUnitOptions{
            .manualClock = false, .prepare = [](const std::filesystem::path& root) { oz::test::Lay(root, "OzDMB"); }});
        createMs.push_back(TimeDrawn(unit.Control(), [&] {
            const StartsIn there(unit);
            PROCESS_INFORMATION info = {};
            if (!CreateProcess(u"\\NAND Flash\\OzDMB.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               nullptr, &info))
                throw std::runtime_error("cannot start the stand-in");
            CloseHandle(info.hProcess);
            CloseHandle(info.hThread);
        }));
    }
    state.counters["tap_ms"] = Mean(tapMs);
    state.counters["create_process_ms"] = Mean(createMs);
    state.counters["ratio"] = Mean(tapMs) / Mean(createMs);
}
BENCHMARK(BM_TapToProgramAgainstCreateProcess)->Iterations(5)->Unit(benchmark::kMillisecond);

// One booted shell with the real programs; each program's icon is tapped in turn, and the floor,
// the empty dialog started over the same menu, is measured beside each tap.
void BM_TapToEachProgramAgainstEmptyDialog(benchmark::State& state)
{
    struct Program {
        const char* window;
        POINT icon;          // OzMain.tpl's buttons
        const char* loaded;  // see TimeDrawn
    };
    // OzPhoto makes its hidden full view once its page is built, and drops its progress box last.
    static constexpr Program kPrograms[] = {
        {"OzAudio", {498, 142}, nullptr}, {"OzPhoto", {206, 332}, "fullview"}, {"OzSetup", {400, 332}, nullptr}};
    oz::test::TestUnitOptions options{.manualClock = false};
    options.boot = "\\NAND Flash\\OzMain.exe";
    options.prepare = [](const std::filesystem::path& root) {
        LayUnit(root);
        oz::test::LayProgram(root, "\\NAND Flash\\EmptyDialog.exe", OZ_EMPTY_DIALOG);
    };
    oz::test::TestUnit booted(options);
    auto& shell = booted.Control();
    shell.WaitWindow("OzMain");
    shell.Idle();
    std::vector<std::vector<double>> tapMs(std::size(kPrograms));
    std::vector<double> emptyMs;
    // Where a start goes beside its time: fresh pages are most of a picture's cost on the unit.
    std::vector<std::vector<double>> tapFaults(std::size(kPrograms)), tapRunMs(std::size(kPrograms));
    std::vector<double> emptyFaults, emptyRunMs;
    for (auto _ : state) {
        for (size_t i = 0; i < std::size(kPrograms); ++i) {
            const Program& program = kPrograms[i];
            tapMs[i].push_back(TimeDrawn(
                shell, [&] { shell.Tap(program.icon.x, program.icon.y); }, program.window, program.loaded));
            const ProcessCost tapCost = CostOfWindowProcess(shell, program.window);
            tapFaults[i].push_back(tapCost.faults);
            tapRunMs[i].push_back(tapCost.runMs);
            CloseProgram(booted, program.window);
            emptyMs.push_back(TimeDrawn(
                shell,
                [&] {
                    const StartsIn there(booted);
                    PROCESS_INFORMATION info = {};
                    if (!CreateProcess(u"\\NAND Flash\\EmptyDialog.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                                       nullptr, nullptr, &info))
                        throw std::runtime_error("cannot start the empty dialog");
                    CloseHandle(info.hProcess);
                    CloseHandle(info.hThread);
                },
                "EmptyDialog"));
            const ProcessCost emptyCost = CostOfWindowProcess(shell, "EmptyDialog");
            emptyFaults.push_back(emptyCost.faults);
            emptyRunMs.push_back(emptyCost.runMs);
            CloseProgram(booted, "EmptyDialog");
        }
    }
    // The medians beside the means: the first start of each program after a build reads its
    // libraries from the disk, and on a shared machine a start that lost the processor moves a
    // mean of a few rounds far more than it moves the median.
    const double empty = Mean(emptyMs);
    const double emptyMedian = Quantile(emptyMs, 0.5);
    state.counters["empty_ms"] = empty;
    state.counters["empty_median_ms"] = emptyMedian;
    state.counters["empty_median_faults"] = Quantile(emptyFaults, 0.5);
    state.counters["empty_median_run_ms"] = Quantile(emptyRunMs, 0.5);
    for (size_t i = 0; i < std::size(kPrograms); ++i) {
        const std::string name = kPrograms[i].window;
        state.counters[name + "_ms"] = Mean(tapMs[i]);
        state.counters[name + "_ratio"] = Mean(tapMs[i]) / empty;
        state.counters[name + "_median_ms"] = Quantile(tapMs[i], 0.5);
        state.counters[name + "_median_ratio"] = Quantile(tapMs[i], 0.5) / emptyMedian;
        state.counters[name + "_median_faults"] = Quantile(tapFaults[i], 0.5);
        state.counters[name + "_median_run_ms"] = Quantile(tapRunMs[i], 0.5);
    }
}
BENCHMARK(BM_TapToEachProgramAgainstEmptyDialog)->Iterations(3)->Unit(benchmark::kMillisecond);

struct IdleCpu {
    double msPerSecond = 0;
    size_t processes = 0;
};

// Milliseconds of CPU per second that the booted unit's processes use together over 10 s of
// idle, once its first picture is shown and a second has let the start settle.
IdleCpu IdleCpuPerSecond(const std::string& boot, const std::string& window, const std::filesystem::path& program)
{
    oz::test::TestUnitOptions options{.manualClock = false};
    options.boot = boot;
    options.prepare = [&](const std::filesystem::path& root) {
        LayUnit(root);
        if (!program.empty()) oz::test::LayProgram(root, boot, program);
    };
    oz::test::TestUnit unit(options);
    unit.Control().WaitWindow(window);
    if (!unit.Control().Idle()) throw std::runtime_error("the unit never went idle");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::vector<pid_t> processes = oz::bench::ProcessTree(unit.Pid());
    const auto total = [&] {
        uint64_t ns = 0;
        for (const pid_t pid : processes) ns += oz::bench::ProcessRunNs(pid);
        return ns;
    };
    constexpr double kSeconds = 10;
    const uint64_t before = total();
    std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
    return {static_cast<double>(total() - before) / 1e6 / kSeconds, processes.size()};
}

void BM_IdleMenuCpuAgainstEmptyDialog(benchmark::State& state)
{
    std::vector<double> menu, empty;
    size_t menuProcesses = 0, emptyProcesses = 0;
    for (auto _ : state) {
        const IdleCpu shell = IdleCpuPerSecond("\\NAND Flash\\OzMain.exe", "OzMain", {});
        const IdleCpu dialog = IdleCpuPerSecond("\\NAND Flash\\EmptyDialog.exe", "EmptyDialog", OZ_EMPTY_DIALOG);
        menu.push_back(shell.msPerSecond);
        empty.push_back(dialog.msPerSecond);
        menuProcesses = shell.processes;
        emptyProcesses = dialog.processes;
    }
    state.counters["menu_cpu_ms_per_s"] = Mean(menu);
    state.counters["menu_processes"] = static_cast<double>(menuProcesses);
    state.counters["empty_cpu_ms_per_s"] = Mean(empty);
    state.counters["empty_processes"] = static_cast<double>(emptyProcesses);
    state.counters["goal_ms_per_s"] = 1.0;
}
BENCHMARK(BM_IdleMenuCpuAgainstEmptyDialog)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
