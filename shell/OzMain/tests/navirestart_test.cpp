// The application manager starts the navigation program again: the manager runs in the test's
// own process (nothing of the shell asks for the restart) against a headless unit with the real
// shell, OzRun and the navigation program, and an "OzAudio" stand-in that hears the broadcasts.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>

#include "AppManager.h"
#include "oz/unit/board_protocol.h"
#include "shell_unit.h"
#include "wait_until.h"

namespace fs = std::filesystem;

namespace oz::test {
namespace {

// How the stand-in logs a NAVI_MESSAGE broadcast.
std::string NaviEventLine(NaviEvent event) { return "msg 0x218E " + std::to_string(event) + " 0"; }

TEST(NaviRestart, TheNavigationProgramStartsAgainBehindTheLauncherBarOrEveryoneHearsItIsGone)
{
    struct Case {
        const char* what;
        bool naviFile;
        bool launcherShown;  // the launcher bar runs and shows; else it does not run
    };
    const Case cases[] = {{"without the navigation program's file", false, false},
                          {"with it, no launcher bar running", true, false},
                          {"with it, the launcher bar shown", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShellUnit shell({"OzAudio"});
        shell.Control().BoardInput(oz::unit::board::kBoardSdCard, true);
        const fs::path card = shell.Root() / "SDMMC Card" / "Rivor";
        fs::create_directories(card);
        if (c.naviFile) {
            shell.LayAt("\\SDMMC Card\\Rivor\\Rivor.exe", OZ_RIVOR);
            std::ofstream(card / "Rivor.ini") << "[Rivor]\nLoadEndDelay=100\n";
        }
        shell.StartShell();
        // Laid only now: the shell starts the launcher bar at its own start when it can.
        shell.LayAt("\\NAND Flash\\OzRun.exe", OZRUN_PROGRAM);
        if (c.launcherShown) {
            shell.StartDirect("OzRun");
            ::SendMessage(::FindWindow(nullptr, u"OzRun"), ::RegisterWindowMessage(OZMSG_M_RUN_SHOW), 0, 2);
            ASSERT_TRUE(shell.Visible(u"OzRun"));
        }
        shell.StartDirect("OzAudio");
        ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;3;"; }));
        const size_t mark = shell.LogSize();

        // The manager waits for a launcher bar it started on the unit clock, which this thread moves.
        CAppManager manager;
        auto restart = std::async(std::launch::async, [&] { manager.RivorReExe(); });
        const auto done = [&] { return restart.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
        ASSERT_TRUE(oz::test::WaitUntil(done, {.step = [&] { shell.Control().ClockAdvance(100); }}));
        restart.get();
        ASSERT_TRUE(shell.Control().Idle());

        const auto heard = [&](NaviEvent event) { return shell.Count("OzAudio", NaviEventLine(event), mark); };
        if (!c.naviFile) {
            EXPECT_EQ(heard(NAVI_EXIT), 1u);
            EXPECT_EQ(heard(NAVI_LOAD_START), 0u);
            EXPECT_FALSE(::FindWindow(nullptr, u"OzRun"));
            EXPECT_FALSE(::FindWindow(nullptr, u"Rivor"));
            continue;
        }
        EXPECT_EQ(heard(NAVI_EXIT), 0u);
        EXPECT_EQ(heard(NAVI_LOAD_START), 1u);
        // The manager's wait is on the unit clock, which the test runs ahead of a slow start.
        EXPECT_TRUE(shell.WaitWindow(u"OzRun")) << "the launcher bar runs";
        ASSERT_TRUE(shell.Control().Idle());
        EXPECT_FALSE(shell.Visible(u"OzRun")) << "and is put away";
        ASSERT_TRUE(shell.WaitWindow(u"Rivor", false, 100));
        // The navigation program's own load end follows the load start told for it.
        ASSERT_TRUE(shell.WaitLogged("OzAudio", NaviEventLine(NAVI_LOAD_END), mark, 100));
        const auto log = shell.LogSince(mark, "OzAudio");
        const auto at = [&](NaviEvent event) {
            return std::find_if(log.begin(), log.end(), [&](const auto& e) { return e.what == NaviEventLine(event); }) -
                   log.begin();
        };
        EXPECT_LT(at(NAVI_LOAD_START), at(NAVI_LOAD_END));
    }
}

}  // namespace
}  // namespace oz::test
