// The rear view on a headless unit: who shows the camera when the gear engages, who learns that
// it ended, the debounce of a gear that wavers, and the camera at start-up.
#include <gtest/gtest.h>

#include "oz/unit/board_protocol.h"
#include "shell_unit.h"

namespace ozmain::test {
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

TEST(RearView, TheFirstProgramThatCanShowTheCameraYieldsElseOzVideoInStarts)
{
    ShellUnit shell;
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
        for (const auto& program : row.running) shell.StartDirect(program);
        ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState().size() == 2 + 2 * row.running.size(); }));
        const size_t mark = shell.LogSize();
        const uint32_t volume = shell.Control().GetNumber(u"OZSETUP", u"Volume").value_or(9);
        Gear(shell, true);
        if (row.yields.empty()) {
            ASSERT_TRUE(shell.WaitLogged("OzVideoIn", "start \"4\"", mark));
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
                return std::find_if(log.begin(), log.end(), [&](const auto& e) { return e.what == what; }) - log.begin();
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

}  // namespace
}  // namespace ozmain::test
