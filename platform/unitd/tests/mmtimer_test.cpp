// Multimedia timers on the unit clock: a manual advance runs a periodic callback once per period
// passed, the idle barrier waits for those callbacks, and a killed timer stays quiet.
#include <gtest/gtest.h>

#include <atomic>

#include "ozkernel.h"
#include "oztestunit.h"

namespace {

std::atomic<int> g_calls{0};
std::atomic<UINT> g_lastId{0};

void Count(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    g_lastId = id;
    g_calls += static_cast<int>(user);
}

TEST(MultimediaTimers, RunOncePerPeriodOfTheManualClockAndIdleWaitsForThem)
{
    oz::test::TestUnitOptions options;
    oz::test::TestUnit unit(options);
    unit.UseInThisProcess();
    g_calls = 0;

    const MMRESULT periodic = timeSetEvent(5, 5, Count, 1, TIME_PERIODIC);
    const MMRESULT once = timeSetEvent(12, 5, Count, 100, TIME_ONESHOT);
    ASSERT_NE(periodic, 0u);
    ASSERT_NE(once, 0u);
    ASSERT_TRUE(unit.Control().Idle());
    EXPECT_EQ(g_calls, 0);

    struct Step {
        uint32_t advance;
        int calls;  // in all so far
    };
    for (const Step step : {Step{4, 0}, Step{1, 1}, Step{5, 2}, Step{12, 104}, Step{3, 105}, Step{5, 106}}) {
        unit.Control().ClockAdvance(step.advance);
        ASSERT_TRUE(unit.Control().Idle());
        EXPECT_EQ(g_calls, step.calls) << "after " << step.advance << " ms more";
    }
    EXPECT_EQ(timeKillEvent(once), MMSYSERR_INVALPARAM) << "a one-shot timer ends by itself";
    EXPECT_EQ(timeKillEvent(periodic), TIMERR_NOERROR);
    unit.Control().ClockAdvance(50);
    ASSERT_TRUE(unit.Control().Idle());
    EXPECT_EQ(g_calls, 106);
    EXPECT_EQ(timeKillEvent(periodic), MMSYSERR_INVALPARAM);
    EXPECT_EQ(timeSetEvent(0, 0, Count, 1, TIME_PERIODIC), 0u);
}

}  // namespace
