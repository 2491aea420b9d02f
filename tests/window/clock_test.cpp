// Timers and sleeping on the unit's manual clock.
#include <algorithm>
#include <chrono>

#include "wait_until.h"
#include "window_fixture.h"

namespace oz::test {
namespace {

using Clock = WindowTest;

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
    // The poller's last Sleep(1) may have begun after the clock's last move; it looks again once
    // the clock moves on, as the running clock always does.
    WaitUntil(Control(), 1, [&] { return CountPrefix(peer, "polled") != 0; },
              {.limit = std::chrono::milliseconds(0), .pause = std::chrono::milliseconds(5), .looks = 2000});
    EXPECT_EQ(CountPrefix(peer, "polled"), 1u);
    EXPECT_EQ(peer.Wait(), 0);
}

}  // namespace
}  // namespace oz::test
