// Events and critical sections within one process.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ozkernel.h"
#include "sync_unit.h"

namespace {

using Handle = oz::kernel::testing::OwnedHandle;

TEST(Events, AutoResetEventIsConsumedByTheWaitThatItReleases)
{
    Handle event(CreateEvent(nullptr, FALSE, FALSE, nullptr));
    ASSERT_NE(event.Get(), nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    ASSERT_TRUE(SetEvent(event));
    ASSERT_TRUE(SetEvent(event));  // setting a set event does not count twice
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);

    Handle initiallySet(CreateEvent(nullptr, FALSE, TRUE, nullptr));
    EXPECT_EQ(WaitForSingleObject(initiallySet, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(initiallySet, 0), WAIT_TIMEOUT);
}

TEST(Events, ManualResetEventStaysSetUntilReset)
{
    Handle event(CreateEvent(nullptr, TRUE, TRUE, nullptr));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 10), WAIT_OBJECT_0);
    ASSERT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(event, 20), WAIT_TIMEOUT);
}

TEST(Events, EachSetOfAnAutoResetEventReleasesOneBlockedWaiter)
{
    Handle event(CreateEvent(nullptr, FALSE, FALSE, nullptr));
    Handle released(CreateEvent(nullptr, FALSE, FALSE, nullptr));
    constexpr int kWaiters = 3;
    std::atomic<int> setsIssued{0};
    std::vector<int> releasedBySet(kWaiters, -1);
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.emplace_back([&, i] {
            EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
            releasedBySet[static_cast<size_t>(i)] = setsIssued.load();
            SetEvent(released);
        });
    }
    for (int set = 1; set <= kWaiters; ++set) {
        setsIssued.store(set);
        ASSERT_TRUE(SetEvent(event));
        ASSERT_EQ(WaitForSingleObject(released, 60000), WAIT_OBJECT_0);
    }
    for (auto& waiter : waiters) waiter.join();
    std::sort(releasedBySet.begin(), releasedBySet.end());
    EXPECT_EQ(releasedBySet, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
}

TEST(Events, ManualResetEventReleasesEveryWaiter)
{
    Handle event(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    std::atomic<int> done{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&] {
            if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0) ++done;
        });
    }
    ASSERT_TRUE(SetEvent(event));
    for (auto& waiter : waiters) waiter.join();
    EXPECT_EQ(done.load(), 4);
}

TEST(Events, TimedWaitEndsWhenAnotherThreadSetsTheEvent)
{
    Handle event(CreateEvent(nullptr, FALSE, FALSE, nullptr));
    std::thread setter([&] { SetEvent(event); });
    EXPECT_EQ(WaitForSingleObject(event, 60000), WAIT_OBJECT_0);
    setter.join();
    EXPECT_EQ(WaitForSingleObject(event, 30), WAIT_TIMEOUT);
}

TEST(Events, PulseWithoutWaitersLeavesTheEventReset)
{
    for (const BOOL manual : {FALSE, TRUE}) {
        Handle event(CreateEvent(nullptr, manual, TRUE, nullptr));
        ASSERT_TRUE(PulseEvent(event));
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "manual " << manual;
    }
}

TEST(Events, PulseReleasesAWaiterThatIsBlocked)
{
    Handle event(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    Handle started(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    std::atomic<bool> released{false};
    std::thread waiter([&] {
        SetEvent(started);
        released = WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0;
    });
    ASSERT_EQ(WaitForSingleObject(started, 60000), WAIT_OBJECT_0);
    // The waiter may not have begun its wait yet: pulse until it has been released.
    while (!released) {
        PulseEvent(event);
        Sleep(1);
    }
    waiter.join();
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
}

TEST(Events, WaitForAnyReturnsTheLowestSignalledAndConsumesOnlyIt)
{
    Handle first(CreateEvent(nullptr, FALSE, FALSE, nullptr));
    Handle second(CreateEvent(nullptr, FALSE, FALSE, nullptr));
    const HANDLE both[] = {first, second};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 20), WAIT_TIMEOUT);

    std::thread setter([&] { SetEvent(second); });
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
    setter.join();

    SetEvent(first);
    SetEvent(second);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);  // left as it was
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_TIMEOUT);

    const HANDLE closed[] = {first, nullptr};
    EXPECT_EQ(WaitForMultipleObjects(2, closed, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST(Events, NamedEventsAndBadHandlesAreRefused)
{
    SetLastError(0);
    EXPECT_EQ(CreateEvent(nullptr, FALSE, FALSE, u"OZ:EVENT"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));

    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    ASSERT_TRUE(CloseHandle(event));
    EXPECT_FALSE(SetEvent(event));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);

    // A handle of another kind is not an event.
    Handle mutex(CreateMutex(nullptr, FALSE, nullptr));
    EXPECT_FALSE(SetEvent(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(CriticalSections, AreRecursiveAndExcludeOtherThreads)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EXPECT_TRUE(TryEnterCriticalSection(&section));

    BOOL otherGotIt = TRUE;
    std::thread([&] { otherGotIt = TryEnterCriticalSection(&section); }).join();
    EXPECT_FALSE(otherGotIt);

    LeaveCriticalSection(&section);
    std::thread([&] { otherGotIt = TryEnterCriticalSection(&section); }).join();
    EXPECT_FALSE(otherGotIt) << "still held once";

    LeaveCriticalSection(&section);
    std::thread([&] {
        otherGotIt = TryEnterCriticalSection(&section);
        if (otherGotIt) LeaveCriticalSection(&section);
    }).join();
    EXPECT_TRUE(otherGotIt);
    DeleteCriticalSection(&section);
}

}  // namespace
