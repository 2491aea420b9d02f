// unitd --boot: the shell starts once the unit serves, starts again whenever it ends, waits
// for a program that is not there yet, and ends with the unit.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "oztestunit.h"
#include "standin_support.h"
#include "wait_until.h"

namespace oz::test {
namespace {

constexpr const char* kShell = "\\NAND Flash\\OzMain.exe";

uint32_t ShellPid(unitctl::UnitControl& control)
{
    control.WaitWindow("OzMain");
    for (const auto& w : control.Windows())
        if (w.title == "OzMain") return w.pid;
    return 0;
}

TEST(BootTest, StartsTheShellAndStartsItAgainWhenItEnds)
{
    oz::test::TestUnitOptions options;
    options.boot = kShell;
    options.prepare = [](const std::filesystem::path& root) { Lay(root, "OzMain"); };
    oz::test::TestUnit unit(options);
    const uint32_t first = ShellPid(unit.Control());
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(unit.Control().Idle());
    EXPECT_EQ(ReadLog(unit.Root(), "OzMain").front().what, "start \"\"");

    ASSERT_EQ(::kill(static_cast<pid_t>(first), SIGKILL), 0);
    unit.Control().WaitWindow("OzMain", true);
    const uint32_t second = ShellPid(unit.Control());
    EXPECT_NE(second, first);
    EXPECT_NE(unit.LogText().find("starting it again"), std::string::npos);

    unit.Stop();
    // unitd reaped it before it ended: no such process is left.
    EXPECT_EQ(::kill(static_cast<pid_t>(second), 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST(BootTest, WaitsForAShellThatIsNotThereYet)
{
    oz::test::TestUnitOptions options;
    options.boot = kShell;
    oz::test::TestUnit unit(options);
    EXPECT_TRUE(unit.Control().Ping());
    // The unit serves meanwhile; the shell starts at the next attempt once its file is there.
    Lay(unit.Root(), "OzMain");
    EXPECT_NE(ShellPid(unit.Control()), 0u);
    EXPECT_NE(unit.LogText().find("boot: no program at \\NAND Flash\\OzMain.exe"), std::string::npos);
}

TEST(BootTest, AShellThatKeepsEndingCleanlyAtOnceIsLoggedAsSuch)
{
    oz::test::TestUnitOptions options;
    options.boot = kShell;
    // A shell that finds its place taken, every time.
    options.prepare = [](const std::filesystem::path& root) { oz::test::LayProgram(root, kShell, "/bin/true"); };
    oz::test::TestUnit unit(options);
    oz::test::WaitUntil(
        [&] {
            return unit.LogText().find("ended cleanly right after its start 2 times in a row") != std::string::npos;
        },
        {.pause = std::chrono::milliseconds(20)});
    EXPECT_NE(unit.LogText().find("ended cleanly right after its start 2 times in a row"), std::string::npos)
        << unit.LogText();
}

TEST(BootTest, ABadBootArgumentIsRefused)
{
    const auto result = oz::test::RunProgram(oz::test::UnitdProgram(), {"--root", "/nonexistent", "--boot"});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("--boot needs the unit path of a program"), std::string::npos);
}

}  // namespace
}  // namespace oz::test
