// The shell's key paths, each beside its floor in the same run:
// - reverse gear until the camera program (the stand-in as OzVideoIn) is drawn and the unit idle,
//   against a bare CreateProcess of that program on a unit without a shell, drawn;
// - an arrow key until the program on top has handled the shell's KEYDOWN and the unit
//   is idle, against a key message posted to that program from another process, handled;
// - the click of a key (the shipped click, the setup's first, played as the shell plays it), against
//   one round trip on the same sound channel that gives the mixer nothing to do.
#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "../figures.h"
#include "common.h"
#include "layout.h"
#include "oz/kernel/sound.h"
#include "oz/unit/board_protocol.h"
#include "oztestunit.h"
#include "standin_support.h"

namespace {

using KeyClock = std::chrono::steady_clock;

// The shipped unit, calibrated, with the stand-in as the camera program and as OzAudio.
oz::test::TestUnitOptions ShellUnitOptions()
{
    oz::test::TestUnitOptions options{.manualClock = false};
    options.boot = "\\NAND Flash\\OzMain.exe";
    options.prepare = [](const std::filesystem::path& root) {
        oz::layout::LayOut(oz::layout::ReadManifest(OZ_SHIP_MANIFEST), root);
        std::filesystem::remove(root / "Windows" / "TClaunch.exe");
        oz::test::Lay(root, "OzVideoIn");
        oz::test::Lay(root, "OzAudio");
    };
    return options;
}

void Idle(oz::unitctl::UnitControl& control)
{
    if (!control.Idle()) throw std::runtime_error("the unit never went idle");
}

void PostTo(oz::test::TestUnit& unit, uint32_t window, uint32_t message, uint64_t wParam)
{
    oz::test::RawClient poster(unit.Socket(), 1);
    poster.Call<oz::unit::MessagePostReply>(oz::unit::MessagePost{window, 0, message, wParam, 0});
}

// Starts a laid program on `unit` from this process, without waiting for it.
void StartOn(oz::test::TestUnit& unit, const char16_t* path)
{
    unit.UseInThisProcess();
    PROCESS_INFORMATION info = {};
    if (!CreateProcess(path, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info))
        throw std::runtime_error("cannot start the stand-in");
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
}

constexpr uint32_t kWmClose = 0x0010;
constexpr uint32_t kWmKeyDown = 0x0100;
// The gear's debounce window on the real clock, with a margin.
constexpr auto kDebounce = std::chrono::milliseconds(1600);

void BM_GearToCameraAgainstCreateProcess(benchmark::State& state)
{
    std::vector<double> gearMs, createMs;
    oz::test::TestUnit booted(ShellUnitOptions());
    auto& shell = booted.Control();
    shell.WaitWindow("OzMain");
    Idle(shell);
    for (auto _ : state) {
        const auto begin = KeyClock::now();
        shell.BoardInput(oz::unit::board::kBoardGear, true);
        shell.WaitWindow("OzVideoIn");
        Idle(shell);
        gearMs.push_back(Millis(KeyClock::now() - begin));
        std::this_thread::sleep_for(kDebounce);
        shell.BoardInput(oz::unit::board::kBoardGear, false);
        PostTo(booted, shell.WaitWindow("OzVideoIn"), kWmClose, 0);
        shell.WaitWindow("OzVideoIn", true);
        std::this_thread::sleep_for(kDebounce);
        Idle(shell);

        oz::test::TestUnit bare(oz::test::TestUnitOptions{
            .manualClock = false,
            .prepare = [](const std::filesystem::path& root) { oz::test::Lay(root, "OzVideoIn"); }});
        const auto start = KeyClock::now();
        StartOn(bare, u"\\NAND Flash\\OzVideoIn.exe");
        bare.Control().WaitWindow("OzVideoIn");
        Idle(bare.Control());
        createMs.push_back(Millis(KeyClock::now() - start));
    }
    state.counters["gear_ms"] = Mean(gearMs);
    state.counters["create_process_ms"] = Mean(createMs);
    state.counters["ratio"] = Mean(gearMs) / Mean(createMs);
}
BENCHMARK(BM_GearToCameraAgainstCreateProcess)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_KeyToProgramAgainstPost(benchmark::State& state)
{
    std::vector<double> keyMs, postMs;
    oz::test::TestUnit booted(ShellUnitOptions());
    auto& shell = booted.Control();
    shell.WaitWindow("OzMain");
    Idle(shell);
    StartOn(booted, u"\\NAND Flash\\OzAudio.exe");
    const uint32_t audio = shell.WaitWindow("OzAudio");
    Idle(shell);
    // The overlay and the launcher the shell started would take the keys while shown.
    for (const char* overlay : {"OzVol", "OzRun"})
        for (const auto& w : shell.Windows())
            if (w.depth == 0 && w.title == overlay && w.visible) throw std::runtime_error("an overlay is shown");
    for (auto _ : state) {
        auto begin = KeyClock::now();
        shell.Key(0x26);
        Idle(shell);
        keyMs.push_back(Millis(KeyClock::now() - begin));
        begin = KeyClock::now();
        PostTo(booted, audio, kWmKeyDown, 0x26);
        Idle(shell);
        postMs.push_back(Millis(KeyClock::now() - begin));
    }
    PairCounters(state, "key", keyMs, "post", postMs, "ms");
}
BENCHMARK(BM_KeyToProgramAgainstPost)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_ClickAgainstSoundRoundTrip(benchmark::State& state)
{
    std::vector<double> clickMs, tripMs;
    auto options = ShellUnitOptions();
    options.boot.clear();
    oz::test::TestUnit unit(options);
    unit.UseInThisProcess();
    const DWORD first = 1;
    CCommon::WriteSetting(SETTING_SETUP_BUTTON_SOUND, 4, &first);
    for (auto _ : state) {
        auto begin = KeyClock::now();
        CCommon::PlayClickSound();
        clickMs.push_back(Millis(KeyClock::now() - begin));
        begin = KeyClock::now();
        oz::kernel::SoundStream("round trip").Drop();
        tripMs.push_back(Millis(KeyClock::now() - begin));
    }
    if (unit.Control().SoundsHeard().empty()) throw std::runtime_error("the click did not play");
    PairCounters(state, "click", clickMs, "round_trip", tripMs, "ms");
}
BENCHMARK(BM_ClickAgainstSoundRoundTrip)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
