// The wallpaper row's arrow on a real-clock unit, with a recording "OzMain": from the tap until
// the store holds the new value and the shell's window has logged its message, beside one write
// of the same value straight to the store. Both are timed in the same run, alternating.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../figures.h"
#include "AppVocabulary.h"
#include "ozkernel.h"
#include "oztestunit.h"
#include "ozuser.h"
#include "standin_support.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

bool StartProgram(const char16_t* path)
{
    PROCESS_INFORMATION info{};
    if (!CreateProcess(path, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info)) return false;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

template <class Condition>
bool Poll(Condition condition)
{
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (Clock::now() > end) return false;
        std::this_thread::yield();
    }
    return true;
}

void BM_ArrowAgainstStoreWrite(benchmark::State& state)
{
    oz::test::TestUnitOptions options{.manualClock = false};
    options.prepare = [](const fs::path& root) {
        const fs::path flash = root / "NAND Flash";
        fs::create_directories(flash);
        fs::copy(OZ_SKINS_DIR, flash / "skin", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        oz::test::LayProgram(root, "\\NAND Flash\\OzSetup.exe", OZ_SETUP_PROGRAM);
        oz::test::Lay(root, "OzMain");
    };
    oz::test::TestUnit unit(options);
    unit.UseInThisProcess();
    auto& control = unit.Control();
    if (!StartProgram(u"\\NAND Flash\\OzMain.exe") || !control.WaitWindow("OzMain") ||
        !StartProgram(u"\\NAND Flash\\OzSetup.exe") || !control.WaitWindow("OzSetup")) {
        state.SkipWithError("the programs did not start");
        return;
    }
    // The rows come with the template, a timer after the window: the next-page key shows.
    if (!Poll([&] {
            const auto screen = control.Screenshot();
            return screen.At(540, 450) != screen.At(400, 450);
        }) ||
        !control.Idle()) {
        state.SkipWithError("OzSetup showed no page");
        return;
    }

    // The recording shell knows the message by its number only.
    char logged[32];
    std::snprintf(logged, sizeof logged, "msg 0x%04X ", RegisterWindowMessage(OZMSG_SCREENSAVER_UPDATE));
    auto messages = [&] {
        const auto log = oz::test::ReadLog(unit.Root(), "OzMain");
        return std::count_if(log.begin(), log.end(), [&](const auto& e) { return e.what.starts_with(logged); });
    };
    std::vector<double> arrowUs, writeUs;
    uint32_t wallpaper = 0;
    int side = 0;
    for (auto _ : state) {
        // Apart by 20 pixels: the same spot twice in a row would be a double click.
        const auto sent = messages();
        wallpaper = (wallpaper + 1) % 4;
        const auto start = Clock::now();
        control.Tap(734 + 20 * (side ^= 1), 158);
        const bool arrived = Poll([&] {
            return control.GetNumber(u"OzSetup", u"ScreenSaver").value_or(99) == wallpaper && messages() > sent;
        });
        arrowUs.push_back(Micros(Clock::now() - start));

        const auto writeStart = Clock::now();
        const bool written = control.SetNumber(u"OzBench", u"ScreenSaver", wallpaper);
        writeUs.push_back(Micros(Clock::now() - writeStart));
        if (!arrived || !written) {
            state.SkipWithError("the arrow's value or message never came");
            return;
        }
        control.Idle();
    }
    state.counters["arrow_mean_us"] = Mean(arrowUs);
    state.counters["write_mean_us"] = Mean(writeUs);
    state.counters["mean_ratio"] = Mean(arrowUs) / Mean(writeUs);
}
BENCHMARK(BM_ArrowAgainstStoreWrite)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
