// The rear view on a headless unit: who shows the camera when the gear engages, who learns that
// it ended, the debounce of a gear that wavers, and the camera at start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "oz/unit/board_protocol.h"
#include "shell_unit.h"

namespace oz::test {
namespace {

using oz::unit::board::kBoardCamera;
using oz::unit::board::kBoardGear;

constexpr uint32_t kDebounceMs = 1500;

void Gear(ShellUnit& shell, bool on)
{
    shell.Control().BoardInput(kBoardGear, on);
    ASSERT_TRUE(shell.Control().Idle());
}

// The debounce window ends (and with it any change it held back).
void EndWindow(ShellUnit& shell)
{
    shell.Control().ClockAdvance(kDebounceMs);
    ASSERT_TRUE(shell.Control().Idle());
}

// The shell restores OzDMB alone; the gear engages at the recovery's first step (`first`), and
// the clock stops where the recovery starts OzDMB, 5 s on, until its window is there: a start
// takes real time, and the rear view's wait for it would pass its bound under it.
void GearOnUntilTheRestoredDmbShows(ShellUnit& shell, uint64_t& first)
{
    shell.Control().SetNumber(u"OZSETUP", u"StartMode", 3);
    shell.StartShell();
    first = shell.Control().ClockAdvance(1);
    ASSERT_TRUE(shell.Control().Idle());
    Gear(shell, true);
    for (int step = 0; step < 10; ++step) {
        shell.Control().ClockAdvance(500);
        ASSERT_TRUE(shell.Control().Idle());
    }
    ASSERT_TRUE(shell.WaitWindow(u"VOVI"));
}

TEST(RearView, TheFirstProgramThatCanShowTheCameraYieldsElseOzVideoInStarts)
{
    ShellUnit shell;
    // The camera program comes up slowly: the gear's end reaches it only through its window.
    shell.Control().SetString(u"STANDIN", u"OzVideoIn", u"WindowLate");
    shell.StartShell();
    struct Row {
        const char* what;
        std::vector<std::string> running;  // started in this order
        std::string yields;                // window told 133, or "" for OzVideoIn started with "4"
        std::string lParam;
    };
    const Row rows[] = {
        {"menu only", {}, "", ""},
        {"audio", {"OzAudio"}, "OzAudio", "0"},
        {"video", {"OzVideo"}, "OzVideo", "0"},
        {"DMB before audio", {"OzDMB", "OzAudio"}, "VOVI", "3"},
        {"video input first", {"OzAudio", "OzVideoIn"}, "OzVideoIn", "7"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Each start waits for its place on the stack: under load two stand-ins can register out
        // of order, and the top program's AppId is what 133 carries.
        for (size_t i = 0; i < row.running.size(); ++i) {
            shell.StartDirect(row.running[i]);
            ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState().size() == 2 + 2 * (i + 1); }));
        }
        const size_t mark = shell.LogSize();
        const uint32_t volume = shell.Control().GetNumber(u"OZSETUP", u"Volume").value_or(9);
        Gear(shell, true);
        if (row.yields.empty()) {
            ASSERT_TRUE(shell.WaitLogged("OzVideoIn", "start \"4\"", mark));
            // The held clock ends the debounce window at once, where a running unit gives the
            // camera program 1.5 s to make the window the gear's end goes to.
            ASSERT_TRUE(shell.WaitWindow(u"OzVideoIn"));
        } else {
            ASSERT_TRUE(shell.WaitLogged(row.yields, "msg OZ:MSG:KEYDOWN 133 " + row.lParam, mark));
        }
        // Keys wait while the camera shows.
        shell.Control().Key(0x70);
        ASSERT_TRUE(shell.Control().Idle());
        EXPECT_EQ(shell.Control().GetNumber(u"OZSETUP", u"Volume").value_or(9), volume);
        EndWindow(shell);
        Gear(shell, false);
        const std::string shows = row.yields.empty() ? "OzVideoIn" : row.yields;
        ASSERT_TRUE(shell.WaitLogged(shows, "msg OZ:MSG:KEYDOWN 135 0", mark));
        if (row.yields == "VOVI") {
            const auto log = shell.LogSince(mark, "VOVI");
            const auto at = [&](const std::string& what) {
                return std::find_if(log.begin(), log.end(), [&](const auto& e) { return e.what == what; }) -
                       log.begin();
            };
            EXPECT_LT(at("msg OZ:MSG:KEYDOWN 153 0"), at("msg OZ:MSG:KEYDOWN 135 0"));
        }
        EndWindow(shell);
        shell.Reset();
    }
}

TEST(RearView, AWaveringGearActsOnceAndThenOnTheStateAtTheWindowsEnd)
{
    ShellUnit shell;
    shell.StartShell();
    // On, off, on within the window: one start, nothing more.
    size_t mark = shell.LogSize();
    Gear(shell, true);
    Gear(shell, false);
    Gear(shell, true);
    ASSERT_TRUE(shell.WaitLogged("OzVideoIn", "start \"4\"", mark));
    // The stand-in logs its start before it makes its window: the gear's end below reaches the
    // camera only through that window, which a starved start may not have made yet.
    ASSERT_TRUE(shell.WaitWindow(u"OzVideoIn"));
    EndWindow(shell);
    EndWindow(shell);
    EXPECT_EQ(shell.Count("OzVideoIn", "start \"4\"", mark), 1u);
    EXPECT_EQ(shell.Count("OzVideoIn", "msg OZ:MSG:KEYDOWN 135 0", mark), 0u);

    // On, then off within the window: the camera at once, its end when the window closes.
    Gear(shell, false);
    ASSERT_TRUE(shell.WaitLogged("OzVideoIn", "msg OZ:MSG:KEYDOWN 135 0", mark));
    EndWindow(shell);
    mark = shell.LogSize();
    Gear(shell, true);
    ASSERT_TRUE(shell.WaitLogged("OzVideoIn", "msg OZ:MSG:KEYDOWN 133 7", mark));
    Gear(shell, false);
    EXPECT_EQ(shell.Count("OzVideoIn", "msg OZ:MSG:KEYDOWN 135 0", mark), 0u) << "held";
    EndWindow(shell);
    ASSERT_TRUE(shell.WaitLogged("OzVideoIn", "msg OZ:MSG:KEYDOWN 135 0", mark));
    EndWindow(shell);
    shell.Reset();
}

TEST(RearView, AProgramThatNeverCompletesItsCloseHoldsTheCameraOnlyThreeSeconds)
{
    ShellUnit shell;
    shell.StartShell();
    shell.Send(u"OZ:MSG:M_CLOSE_START", APP_AUDIO, 0);
    const uint64_t start = shell.Control().ClockAdvance(0);
    Gear(shell, true);
    ASSERT_TRUE(shell.WaitLogged("OzVideoIn", "start \"4\"", 0, 100));
    const auto log = shell.Log("OzVideoIn");
    EXPECT_GE(log.front().time, start + 3000);
}

// Each wait holds the decision to its bound and no longer; past it the shell decides as if the
// wait had ended, and with no "VOVI" left that is the camera program.
TEST(RearView, TheWaitsForAClosingProgramAndForTheRestoredDmbProgramAreBounded)
{
    struct Row {
        const char* what;
        uint32_t bound;  // unit ms from gear on to the decision
        uint32_t step;   // the wait's retry period
    };
    const Row rows[] = {
        {"OzDMB dies in its close without completing it", 3000, 100},
        {"the restored OzDMB never makes its window", 10000, 500},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> programs = {"OzVideoIn"};
        if (row.bound == 3000) programs.push_back("OzDMB");
        ShellUnit shell(programs);
        if (row.bound == 3000) {
            shell.Control().SetString(u"STANDIN", u"VOVI", u"CloseDie");
            shell.StartShell();
            shell.StartDirect("OzDMB");
            ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;2;"; }));
            ::PostMessage(::FindWindow(nullptr, u"VOVI"), WM_CLOSE, 0, 0);
            ASSERT_TRUE(shell.WaitWindow(u"VOVI", true));
        } else {
            // A damaged program file: the recovery starts it 5 s on, and nothing comes of it.
            std::ofstream(shell.Root() / "NAND Flash" / "OzDMB.exe") << "not a program\n";
            shell.Control().SetNumber(u"OZSETUP", u"StartMode", 3);
            shell.StartShell();
        }
        ASSERT_TRUE(shell.Control().Idle());
        const uint64_t on = shell.Control().ClockAdvance(1);  // the recovery's first step
        ASSERT_TRUE(shell.Control().Idle());
        Gear(shell, true);
        for (uint32_t waited = row.step; waited < row.bound; waited += row.step) {
            shell.Control().ClockAdvance(row.step);
            ASSERT_TRUE(shell.Control().Idle());
        }
        EXPECT_TRUE(shell.Log("OzVideoIn").empty()) << "still waiting a step before the bound";
        shell.Control().ClockAdvance(row.step);
        ASSERT_TRUE(shell.WaitLogged("OzVideoIn", "start \"4\""));
        EXPECT_EQ(shell.Log("OzVideoIn").front().time, on + row.bound);
    }
}

TEST(RearView, TheRestoredDmbProgramIsAwaitedAndToldToYieldThenToldTheEndFirst)
{
    ShellUnit shell({"OzDMB", "OzVideoIn"});
    uint64_t first = 0;
    GearOnUntilTheRestoredDmbShows(shell, first);
    ASSERT_TRUE(shell.Control().Idle());
    shell.Control().ClockAdvance(500);
    const auto yield = [](const std::vector<oz::test::Entry>& log) {
        return std::find_if(log.begin(), log.end(),
                            [](const auto& e) { return e.what.starts_with("msg OZ:MSG:KEYDOWN 133 "); });
    };
    ASSERT_TRUE(shell.WaitUntil([&] {
        const auto log = shell.Log("VOVI");
        return yield(log) != log.end();
    }));
    const auto log = shell.Log("VOVI");
    EXPECT_EQ(log.front().what, "start \"RECOVERY\"");
    EXPECT_EQ(log.front().time, first + 5000);
    EXPECT_LE(yield(log)->time, first + 5500) << "at the first retry after its window came";
    EXPECT_TRUE(shell.Log("OzVideoIn").empty());
    EndWindow(shell);
    const size_t mark = shell.LogSize();
    Gear(shell, false);
    ASSERT_TRUE(shell.WaitLogged("VOVI", "msg OZ:MSG:KEYDOWN 135 0", mark));
    const auto end = shell.LogSince(mark, "VOVI");
    const auto at = [&](const std::string& what) {
        return std::find_if(end.begin(), end.end(), [&](const auto& e) { return e.what == what; }) - end.begin();
    };
    EXPECT_LT(at("msg OZ:MSG:KEYDOWN 153 0"), at("msg OZ:MSG:KEYDOWN 135 0"));
}

// The same with the DMB program the unit ships: its window is the one the shell waits for, so
// the shell never starts the camera program: OzDMB does, once, as it yields.
TEST(RearView, TheShippedDmbProgramRestoredAtStartIsAwaitedInsteadOfTheCameraProgram)
{
    ShellUnit shell({"OzVideoIn"});
    const auto loaded = shell.Unit().Unitctl({"air", "load", OZ_DEMO_AIR_DIR});
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    std::ofstream(shell.Root() / "NAND Flash" / "dmb.chi", std::ios::binary) << std::string(65536, '\0');
    shell.LayAt("\\NAND Flash\\OzDMB.exe", OZ_DMB_PROGRAM);
    uint64_t first = 0;
    GearOnUntilTheRestoredDmbShows(shell, first);
    // Past the wait's bound: the decision was taken on its window.
    for (int step = 0; step < 11; ++step) {
        shell.Control().ClockAdvance(500);
        shell.Control().Idle();
    }
    Gear(shell, false);
    EndWindow(shell);
    EXPECT_TRUE(::FindWindow(nullptr, u"VOVI") != nullptr);
    ASSERT_TRUE(shell.WaitLogged("OzVideoIn", "start \"4\""));
    shell.Control().Idle();
    const auto log = shell.Log("OzVideoIn");
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const auto& e) { return e.what.rfind("start ", 0) == 0; }), 1);
}

TEST(RearView, TheVideoPlayersChooserGoesBeforeThePlayerIsToldToYield)
{
    ShellUnit shell({"OzVideo", "OzVideoIn", "OzSelectDlg"});
    shell.StartShell();
    shell.StartDirect("OzVideo");
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;4;"; }));
    shell.StartDirect("OzSelectDlg");
    const size_t mark = shell.LogSize();
    // The shell waits for the chooser on the unit clock: no settling until it is done.
    shell.Control().BoardInput(kBoardGear, true);
    ASSERT_TRUE(shell.WaitLogged("OzVideo", "msg OZ:MSG:KEYDOWN 133 0", mark, 10));
    const auto log = shell.LogSince(mark);
    const auto at = [&](const std::string& window, const std::string& what) {
        return std::find_if(log.begin(), log.end(),
                            [&](const auto& e) { return e.window == window && e.what == what; }) -
               log.begin();
    };
    EXPECT_LT(at("OzSelectDlg", "msg WM_CLOSE 0 0"), at("OzSelectDlg", "msg WM_DESTROY 0 0"));
    EXPECT_LT(at("OzSelectDlg", "msg WM_DESTROY 0 0"), at("OzVideo", "msg OZ:MSG:KEYDOWN 133 0"));
    EXPECT_TRUE(shell.Log("OzVideoIn").empty());
}

TEST(RearView, AtStartUpTheCameraComesBeforeTheRestoredPrograms)
{
    ShellUnit shell;
    shell.Control().SetNumber(u"OZSETUP", u"StartMode", 1);
    shell.Control().SetString(u"OZMAIN", u"APPSTATE", u"0;3;");
    shell.Control().BoardInput(kBoardGear, true);
    shell.Control().BoardInput(kBoardCamera, true);
    shell.StartShell();
    ASSERT_TRUE(shell.WaitLogged("OzVideoIn", "start \"4\""));
    shell.Control().ClockAdvance(5000);
    ASSERT_TRUE(shell.Control().Idle());
    EXPECT_EQ(shell.Count("OzAudio", "start \"\""), 0u) << "held while the camera shows";
    shell.Control().BoardInput(kBoardCamera, false);
    shell.Control().BoardInput(kBoardGear, false);
    ASSERT_TRUE(shell.WaitLogged("OzAudio", "start \"\"", 0, 100));
    const auto all = shell.Log();
    const auto camera = std::find_if(all.begin(), all.end(), [](const auto& e) { return e.window == "OzVideoIn"; });
    const auto audio = std::find_if(all.begin(), all.end(), [](const auto& e) { return e.window == "OzAudio"; });
    EXPECT_LT(camera - all.begin(), audio - all.begin());
}

// At start-up a camera signal is the rear view only in reverse gear (alone it is the AV input's
// picture), and the rear view start-up found ends with the camera's picture: either way the keys
// act again without a gear cycle.
TEST(RearView, AtStartUpTheCameraAloneIsNoRearViewAndTheCamerasEndLeavesIt)
{
    for (const bool gear : {false, true}) {
        SCOPED_TRACE(gear ? "in reverse gear, then the camera ends" : "camera alone");
        ShellUnit shell;
        if (gear) shell.Control().BoardInput(kBoardGear, true);
        shell.Control().BoardInput(kBoardCamera, true);
        shell.StartShell();
        if (gear) {
            ASSERT_TRUE(shell.WaitLogged("OzVideoIn", "start \"4\""));
            ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;7;"; }));
            shell.Control().BoardInput(kBoardCamera, false);
            ASSERT_TRUE(shell.WaitLogged("OzVideoIn", "msg OZ:MSG:KEYDOWN 135 0", 0, 100));
        }
        ASSERT_TRUE(shell.Control().Idle());
        const size_t mark = shell.LogSize();
        shell.Control().Key(0x28);
        ASSERT_TRUE(shell.Control().Idle());
        if (gear) {
            EXPECT_EQ(shell.Count("OzVideoIn", "msg OZ:MSG:KEYDOWN 40 0", mark), 1u);
        } else {
            EXPECT_TRUE(shell.Log("OzVideoIn").empty());
            EXPECT_EQ(SelectedPositions(shell), std::vector<int>{2});
        }
    }
}

}  // namespace
}  // namespace oz::test
