// Timers and sleeping on the unit's manual clock.
#include <algorithm>

#include "window_fixture.h"

namespace oz::test {
namespace {

using Clock = ManualClockTest;

size_t CountPrefix(const PeerProcess& peer, const std::string& prefix)
{
    const auto lines = peer.Lines();
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

TEST_F(Clock, TimerFiresExactlyWhenTheClockPassesItsTime)
{
    auto& peer = Start("timer", {"--title", "Timer", "--hidden", "--timer", "1000"});
    Await(peer, "Timer");
    ASSERT_TRUE(Control().Idle());
    Control().ClockAdvance(999);
    ASSERT_TRUE(Control().Idle());
    EXPECT_EQ(CountPrefix(peer, "timer"), 0u);
    Control().ClockAdvance(1);
    ASSERT_TRUE(Control().Idle());
    EXPECT_EQ(CountPrefix(peer, "timer"), 1u);
    // Periods that passed while nobody looked come as one WM_TIMER.
    Control().ClockAdvance(2500);
    ASSERT_TRUE(Control().Idle());
    EXPECT_EQ(CountPrefix(peer, "timer"), 2u);
}

TEST_F(Clock, SleepAndAPollingLoopBothMoveOnWithTheClock)
{
    auto& peer = Start("sleeper", {"--sleep-vs-poll", "500"});
    ASSERT_NE(peer.WaitForPrefix("started"), "");
    for (int step = 0; step < 4; ++step) Control().ClockAdvance(100);
    ASSERT_TRUE(Control().Idle());
    EXPECT_EQ(CountPrefix(peer, "slept"), 0u);
    EXPECT_EQ(CountPrefix(peer, "polled"), 0u);
    for (int step = 0; step < 2; ++step) Control().ClockAdvance(100);
    EXPECT_NE(peer.WaitForPrefix("slept"), "");
    EXPECT_NE(peer.WaitForPrefix("polled"), "");
    EXPECT_EQ(peer.Wait(), 0);
}

// A thread asleep in a handler waits for nothing but the clock: the unit is idle meanwhile, and a
// message another thread sends it waits with it (its sender too) until the clock wakes it.
TEST_F(Clock, AThreadAsleepOnTheClockLetsTheUnitRestWithWhatWasSentToIt)
{
    auto& sleeper = Start("sleeper", {"--title", "Sleeper", "--hidden"});
    auto& sender = Start("sender", {"--title", "Sender", "--hidden", "--next", "Sleeper"});
    const HWND sleeping = Await(sleeper, "Sleeper");
    const HWND sending = Await(sender, "Sender");
    ASSERT_TRUE(Control().Idle());
    PostMessage(sleeping, kMsgSleep, 1000, 0);
    ASSERT_NE(sleeper.WaitForPrefix("sleeping"), "");
    ASSERT_TRUE(Control().Idle());
    // The sender's send reaches the sleeper, which takes it only once awake.
    PostMessage(sending, kMsgCycle, 0, 1);
    ASSERT_NE(sender.WaitForPrefix("cycle 1"), "");
    ASSERT_TRUE(Control().Idle());
    Control().ClockAdvance(600);
    ASSERT_TRUE(Control().Idle());
    EXPECT_EQ(CountPrefix(sleeper, "slept"), 0u);
    EXPECT_EQ(CountPrefix(sleeper, "cycle"), 0u);
    Control().ClockAdvance(400);
    ASSERT_TRUE(Control().Idle());
    EXPECT_EQ(CountPrefix(sleeper, "slept"), 1u);
    EXPECT_EQ(CountPrefix(sleeper, "cycle 0"), 1u);
}

}  // namespace
}  // namespace oz::test
