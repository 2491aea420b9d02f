// The navigation program and the DMB picture beside it on a headless unit with the real shell,
// OzDMB on the demo air and the navigation stand-in "Rivor" (which never ends its load here:
// only the shell moves the windows).
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <thread>

#include "oz/base/utf.h"
#include "oz/unit/board_protocol.h"
#include "shell_unit.h"

namespace fs = std::filesystem;

namespace ozmain::test {
namespace {

// Whether OzDMB logged a line that starts with `what`.
bool DmbLogged(const ShellUnit& shell, std::string_view what)
{
    std::ifstream in(shell.Root() / ".board" / "debug.log");
    for (std::string line; std::getline(in, line);)
        if (const size_t at = line.find("[OZDMB] "); at != std::string::npos && line.compare(at + 8, what.size(), what) == 0)
            return true;
    return false;
}

// OzDMB under the navigation program, its picture then set beside it: the shell brings the
// navigation program forward, the picture a moment later, and answers its messages meanwhile. A
// sender of "OZ:MSG:ACTIVE" used to wait on the shell until the unit clock moved on, and the unit
// never came to rest in between.
TEST(PipStack, TheShellAnswersWhileThePictureWaitsToComeForward)
{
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
    ASSERT_EQ(shell.Send(u"OZ:MSG:M_RUN_EXECUTE", 1), 1);
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;2;1;"; }, 10)) << oz::ToUtf8(shell.AppState());
    ASSERT_TRUE(shell.Control().Idle());
    shell.Control().SetNumber(u"OZDMB", u"PIPMODE", 2);

    // Sent from a thread of its own: this one alone moves the clock, and here it stands.
    auto sent = std::async(std::launch::async, [&] { return shell.Send(u"OZ:MSG:ACTIVE", 1, 2); });
    const auto answered = [&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    const bool inTime = shell.WaitUntil(answered);
    // Frees a shell that waits on the clock, so that the test ends.
    while (!answered()) {
        shell.Control().ClockAdvance(100);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(inTime) << "the shell held the sender until the clock moved";
    EXPECT_EQ(sent.get(), 0);
    EXPECT_EQ(shell.AppState(), u"0;1;2;");
    EXPECT_TRUE(shell.Control().Idle());
    EXPECT_EQ(::GetForegroundWindow(), ::FindWindow(nullptr, u"Rivor"));
    shell.Control().ClockAdvance(300);
    ASSERT_TRUE(shell.Control().Idle());
    EXPECT_EQ(::GetForegroundWindow(), ::FindWindow(nullptr, u"VOVI"));
}

}  // namespace
}  // namespace ozmain::test
