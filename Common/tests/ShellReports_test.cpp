// A program's reports to the shell on a private unit with a manual clock: the shell has each one
// before the program goes on, but a window "OzMain" that never answers holds no program up for
// longer than a bound on the unit clock.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "AppDialog.h"
#include "AppVocabulary.h"
#include "oz/unit/window_protocol.h"
#include "oztestunit.h"
#include "wait_until.h"

namespace {

namespace unit = oz::unit;
using oz::test::RawClient;

TEST(ShellReports, TheShellHasEachReportBeforeTheProgramGoesOnButASilentShellHoldsItUpOnlySoLong)
{
    oz::test::TestUnit testUnit;
    testUnit.UseInThisProcess();
    const UINT execute = ::RegisterWindowMessage(u"OZ:MSG:APP_EXECUTE");
    const UINT loaded = ::RegisterWindowMessage(u"OZ:MSG:M_LOAD_COMPLETE");
    // The shell's window, in another process that answers when the test says.
    std::optional<RawClient> shell = RawClient::OfAnotherProcess(testUnit.Socket(), 7);
    const auto created = shell->Call<unit::WindowCreateReply>(
        unit::WindowCreate{"Dialog", "OzMain", unit::kStyleVisible, 0, 0, 0, 0, 0, 0, 800, 480});
    ASSERT_EQ(created.error, 0u);

    std::atomic<bool> returned{false};
    std::thread program([&] {
        SendToShell(execute, APP_CALC, 0);
        returned = true;
    });
    const auto asked = shell->Take<unit::MessageIncoming>();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->hwnd, created.state.hwnd);
    EXPECT_EQ(asked->msg, execute);
    EXPECT_EQ(asked->wParam, static_cast<uint64_t>(APP_CALC));
    EXPECT_FALSE(returned) << "the program waits for the shell's answer";
    shell->Send(unit::MessageReply{asked->sendId, 0, {}});
    program.join();

    // A shell that takes the report and never answers: the program goes on once the unit clock
    // has passed the bound, and the shell had the report all the same.
    returned = false;
    std::thread stuck([&] {
        SendToShell(loaded, APP_CALC, 0);
        returned = true;
    });
    const auto taken = shell->Take<unit::MessageIncoming>();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->msg, loaded);
    EXPECT_TRUE(oz::test::WaitUntil(testUnit.Control(), 1000, [&] { return returned.load(); },
                                    {.limit = std::chrono::seconds(5), .pause = std::chrono::milliseconds(10)}));
    shell.reset();  // an unbounded send ends only with the shell's window
    stuck.join();
}

}  // namespace
