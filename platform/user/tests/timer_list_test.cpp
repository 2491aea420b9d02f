/*
 * Checks TimerList's scheduling with explicit times instead of a clock. Set arms a timer keyed by
 * window and id, with a period counted from a given now. TakeDue hands out the earliest due timer
 * that passes a window filter, re-arming it when told to remove. NextDue, Kill, KillAll and Empty
 * read or drop what is pending.
 */
#include "timer_list.h"

#include <gtest/gtest.h>

namespace oz::user {
namespace {

const auto kAny = [](HWND) { return true; };
HWND Window(uintptr_t v) { return reinterpret_cast<HWND>(v); }

TEST(TimerList, ComesDueOncePerPassOfItsPeriodHoweverLateItIsTaken)
{
    TimerList timers;
    timers.Set(Window(1), 5, 1000, nullptr, 0);
    EXPECT_FALSE(timers.TakeDue(999, true, kAny));
    ASSERT_TRUE(timers.TakeDue(1000, true, kAny));
    EXPECT_FALSE(timers.TakeDue(1000, true, kAny)) << "re-armed one period after it fired";
    // Taken late: one WM_TIMER for the periods that passed, due again a period later.
    ASSERT_TRUE(timers.TakeDue(3500, true, kAny));
    EXPECT_FALSE(timers.TakeDue(4499, true, kAny));
    EXPECT_TRUE(timers.TakeDue(4500, true, kAny));
}

TEST(TimerList, LookingWithoutRemovingLeavesItDue)
{
    TimerList timers;
    timers.Set(Window(1), 5, 10, nullptr, 0);
    // With false as the second argument the timer is reported but not re-armed, so the same call
    // finds it again.
    EXPECT_TRUE(timers.TakeDue(10, false, kAny));
    EXPECT_TRUE(timers.TakeDue(10, false, kAny));
    EXPECT_FALSE(timers.TakeDue(10, true, [](HWND w) { return w == Window(2); })) << "filtered out";
}

TEST(TimerList, ZeroPeriodFiresAtOnceThenEveryMillisecond)
{
    TimerList timers;
    timers.Set(Window(1), 1, 0, nullptr, 100);
    EXPECT_TRUE(timers.TakeDue(100, true, kAny));
    // A 0 period is re-armed 1 ms ahead: set at 100, taken at 100, due again at 101.
    EXPECT_FALSE(timers.TakeDue(100, true, kAny)) << "a zero period must not spin within one millisecond";
    EXPECT_TRUE(timers.TakeDue(101, true, kAny));
}

TEST(TimerList, SettingAnIdAgainReplacesTheTimer)
{
    TimerList timers;
    timers.Set(Window(1), 5, 100, nullptr, 0);
    // Re-set at 50 with a period of 300, the timer is due at 350, not 100; taken at 350, it is
    // next due at 650.
    timers.Set(Window(1), 5, 300, nullptr, 50);
    EXPECT_FALSE(timers.TakeDue(200, true, kAny));
    EXPECT_TRUE(timers.TakeDue(350, true, kAny));
    EXPECT_EQ(timers.NextDue(), 650u);
    // The same id on another window is another timer.
    timers.Set(Window(2), 5, 10, nullptr, 400);
    EXPECT_EQ(timers.NextDue(), 410u);
}

TEST(TimerList, KillIsFalseForATimerThatIsNotPending)
{
    TimerList timers;
    EXPECT_FALSE(timers.Kill(Window(1), 5));
    timers.Set(Window(1), 5, 100, nullptr, 0);
    EXPECT_TRUE(timers.Kill(Window(1), 5));
    EXPECT_FALSE(timers.Kill(Window(1), 5));
    timers.Set(Window(1), 6, 100, nullptr, 0);
    timers.Set(Window(1), 7, 100, nullptr, 0);
    timers.KillAll(Window(1));
    EXPECT_TRUE(timers.Empty());
}

TEST(TimerList, ThreadTimersGetIdsOfTheirOwn)
{
    TimerList timers;
    const UINT_PTR a = timers.Set(nullptr, 99, 10, nullptr, 0);
    const UINT_PTR b = timers.Set(nullptr, 99, 10, nullptr, 0);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b) << "the id asked for is ignored without a window";
    // Kill with a null window takes the returned ids, not the 99 that was asked for.
    EXPECT_TRUE(timers.Kill(nullptr, a));
    EXPECT_TRUE(timers.Kill(nullptr, b));
}

TEST(TimerList, TheLongestOverdueComesFirst)
{
    TimerList timers;
    timers.Set(Window(1), 1, 1, nullptr, 0);   // due at 1, re-armed every millisecond
    timers.Set(Window(1), 2, 50, nullptr, 0);  // due at 50
    // At 60, timer 1 has been due since 1 and timer 2 since 50, so the earlier due time is taken
    // first; timer 1, re-armed to 61, is not due again at 60.
    const auto first = timers.TakeDue(60, true, kAny);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, 1u);
    const auto second = timers.TakeDue(60, true, kAny);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->id, 2u) << "a fast timer must not starve a slow one";
}

}  // namespace
}  // namespace oz::user
