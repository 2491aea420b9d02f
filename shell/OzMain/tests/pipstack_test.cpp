// The navigation program and the DMB picture beside it on a headless unit with the real shell,
// OzDMB on the demo air and the navigation stand-in "Rivor" (which never ends its load here:
// only the shell moves the windows).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <thread>

#include "oz/base/utf.h"
#include "oz/unit/board_protocol.h"
#include "shell_unit.h"
#include "wait_until.h"

namespace fs = std::filesystem;

namespace oz::test {
namespace {

// Whether OzDMB logged a line that starts with `what`.
bool DmbLogged(const ShellUnit& shell, std::string_view what)
{
    const auto lines = shell.DmbLog();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(what, 0) == 0; });
}

// The navigation program comes forward ("OZ:MSG:ACTIVE" (1, 2), sent) over OzDMB: stacked above
// it with the picture then set beside it, the shell brings the navigation program forward and the
// picture a moment later, and the unit comes to rest meanwhile; beside the stack, with the picture
// in its normal screen, OzDMB is asked to change its mode. Either way the shell answers at once,
// with the clock standing. It used to wait in its handler on the unit clock, the first time for its own
// pause between the two windows, the second for OzDMB's change of mode; the sender waited with
// it, and a test that moves the clock from the sending thread waited for ever.
TEST(PipStack, TheShellAnswersTheNavigationProgramsActiveWithoutWaitingOnTheClock)
{
    struct Case {
        const char* what;
        bool stacked;  // the navigation program started by the shell, above OzDMB
        LRESULT result;
        const char16_t* state;
    };
    const Case cases[] = {{"stacked, picture set beside", true, 0, u"0;1;2;"},
                          {"beside the stack, normal screen", false, 1, u"0;2;"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShellUnit shell(kNoPrograms);
        const auto loaded = shell.Unit().Unitctl({"air", "load", OZ_DEMO_AIR_DIR});
        ASSERT_EQ(loaded.status, 0) << loaded.err;
        shell.LayAt("\\NAND Flash\\OzDMB.exe", OZ_DMB_PROGRAM);
        shell.Control().BoardInput(oz::unit::board::kBoardSdCard, true);
        fs::create_directories(shell.Root() / "SDMMC Card" / "Rivor");
        shell.LayAt("\\SDMMC Card\\Rivor\\Rivor.exe", OZ_RIVOR);
        std::ofstream(shell.Root() / "SDMMC Card" / "Rivor" / "Rivor.ini") << "[Rivor]\nLoadEndDelay=never\n";
        shell.StartShell();
        ASSERT_EQ(shell.Send(u"OZ:MSG:M_RUN_EXECUTE", 2), 1);
        // Without a channel file it scans the air first.
        ASSERT_TRUE(shell.WaitUntil([&] { return DmbLogged(shell, "running") && shell.AppState() == u"0;2;"; }, 50));
        if (c.stacked) {
            ASSERT_EQ(shell.Send(u"OZ:MSG:M_RUN_EXECUTE", 1), 1);
            ASSERT_TRUE(shell.WaitWindow(u"Rivor"));
            ASSERT_EQ(shell.AppState(), u"0;2;1;");
            shell.Control().SetNumber(u"OZDMB", u"PIPMODE", 2);
        } else {
            shell.LayAt("\\NAND Flash\\Rivor.exe", OZ_RIVOR);
            shell.StartDirect("Rivor");
        }
        ASSERT_TRUE(shell.Control().Idle());

        // Sent from a thread of its own: this one alone moves the clock, and here it stands.
        auto sent = std::async(std::launch::async, [&] { return shell.Send(u"OZ:MSG:ACTIVE", 1, 2); });
        const auto answered = [&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
        const bool inTime = shell.WaitUntil(answered);
        // Frees a shell that waits on the clock, so that the test ends.
        oz::test::WaitUntil(answered, {.limit = {}, .pause = std::chrono::milliseconds(20), .step = [&] {
                                           shell.Control().ClockAdvance(100);
                                       }});
        ASSERT_TRUE(inTime) << "the shell held the sender until the clock moved";
        EXPECT_EQ(sent.get(), c.result);
        EXPECT_EQ(shell.AppState(), c.state);
        if (c.stacked) {
            EXPECT_TRUE(shell.Control().Idle());
            EXPECT_EQ(::GetForegroundWindow(), ::FindWindow(nullptr, u"Rivor"));
            shell.Control().ClockAdvance(300);
            ASSERT_TRUE(shell.Control().Idle());
            EXPECT_EQ(::GetForegroundWindow(), ::FindWindow(nullptr, u"VOVI"));
        } else {
            // OzDMB changes its mode after the answer, pausing on the clock for the navigation
            // program's redraw (so the unit rests only once the clock has passed that pause).
            EXPECT_TRUE(shell.WaitUntil([&] { return DmbLogged(shell, "mode 2"); }, 100));
            EXPECT_EQ(shell.Control().GetNumber(u"OZDMB", u"PIPMODE"), 2u);
        }
    }
}

}  // namespace
}  // namespace oz::test
