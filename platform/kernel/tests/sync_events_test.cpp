// Events and critical sections within one process.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ozkernel.h"
#include "sync_unit.h"

namespace {

using oz::test::Handle;

// How many times a thread of this process went to sleep of its own accord and was woken.
long VoluntarySwitches(pid_t thread)
{
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    const std::string key = "voluntary_ctxt_switches:";
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, key.size(), key) == 0) return std::stol(line.substr(key.size()));
    return -1;
}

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

// A wait on several objects takes a pulse of one of them as a single wait would: the pulse
// releases it once and leaves the event reset.
TEST(Events, WaitForAnyIsReleasedByAPulse)
{
    for (const BOOL manual : {FALSE, TRUE}) {
        Handle other(CreateEvent(nullptr, FALSE, FALSE, nullptr));
        Handle pulsed(CreateEvent(nullptr, manual, FALSE, nullptr));
        const HANDLE both[] = {other, pulsed};
        std::atomic<bool> done{false};
        DWORD result = WAIT_FAILED;
        std::thread waiter([&] {
            result = WaitForMultipleObjects(2, both, FALSE, 60000);
            done = true;
        });
        // The waiter may not have begun its wait yet: pulse until it has been released. A
        // pulse it never sees ends it through the other event instead.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done && std::chrono::steady_clock::now() < giveUp) {
            PulseEvent(pulsed);
            Sleep(1);
        }
        SetEvent(other);
        waiter.join();
        EXPECT_EQ(result, WAIT_OBJECT_0 + 1) << "manual " << manual;
        EXPECT_EQ(WaitForSingleObject(pulsed, 0), WAIT_TIMEOUT) << "manual " << manual;
    }
}

// A wait on several objects with nothing to do sleeps until one of them is signalled: it is not
// woken again and again to look at them.
TEST(Events, WaitForAnySleepsUntilSignalled)
{
    Handle first(CreateEvent(nullptr, FALSE, FALSE, nullptr));
    Handle second(CreateEvent(nullptr, FALSE, FALSE, nullptr));
    Handle waiting(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    const HANDLE both[] = {first, second};
    std::atomic<pid_t> thread{0};
    DWORD result = WAIT_FAILED;
    std::thread waiter([&] {
        thread = ::gettid();
        SetEvent(waiting);
        result = WaitForMultipleObjects(2, both, FALSE, INFINITE);
    });
    ASSERT_EQ(WaitForSingleObject(waiting, 60000), WAIT_OBJECT_0);
    const long before = VoluntarySwitches(thread);
    // Long enough for a wait that looks in turns to look many times; going to sleep once is
    // all a proper wait does meanwhile.
    Handle never(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    WaitForSingleObject(never, 100);
    const long woken = VoluntarySwitches(thread) - before;
    ASSERT_TRUE(SetEvent(second));
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0 + 1);
    ASSERT_GE(before, 0);
    EXPECT_LE(woken, 1);
}

// Whichever of many objects another thread signals, late or at once, wakes the wait with its
// own index, long before the wait's time-out.
TEST(Events, WaitForAnyWakesForTheObjectSignalledLate)
{
    constexpr DWORD kCount = 12;
    for (const DWORD late : {DWORD{0}, DWORD{5}, kCount - 1}) {
        std::deque<Handle> events;
        std::vector<HANDLE> handles;
        for (DWORD i = 0; i < kCount; ++i) {
            events.emplace_back(CreateEvent(nullptr, i % 2 == 0, FALSE, nullptr));
            handles.push_back(events.back().Get());
        }
        Handle waiting(CreateEvent(nullptr, TRUE, FALSE, nullptr));
        DWORD result = WAIT_FAILED;
        std::thread waiter([&] {
            SetEvent(waiting);
            result = WaitForMultipleObjects(kCount, handles.data(), FALSE, 60000);
        });
        ASSERT_EQ(WaitForSingleObject(waiting, 60000), WAIT_OBJECT_0);
        ASSERT_TRUE(SetEvent(handles[late]));
        waiter.join();
        EXPECT_EQ(result, WAIT_OBJECT_0 + late);
        // A manual-reset event stays set, an auto-reset one was taken by the wait.
        EXPECT_EQ(WaitForSingleObject(handles[late], 0), late % 2 == 0 ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
    }
}

// Threads and mutexes wake a wait on several objects too; a mutex whose owner died without
// releasing it is handed over abandoned.
TEST(Events, WaitForAnyWakesForThreadsAndMutexes)
{
    Handle never(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    Handle go(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    Handle thread(CreateThread(
        nullptr, 0, [](LPVOID parameter) -> DWORD { return WaitForSingleObject(parameter, INFINITE); }, go.Get(), 0,
        nullptr));
    const HANDLE onThread[] = {never, thread};
    EXPECT_EQ(WaitForMultipleObjects(2, onThread, FALSE, 0), WAIT_TIMEOUT);
    std::thread setter([&] { SetEvent(go); });
    EXPECT_EQ(WaitForMultipleObjects(2, onThread, FALSE, 60000), WAIT_OBJECT_0 + 1);
    setter.join();

    Handle mutex(CreateMutex(nullptr, FALSE, nullptr));
    Handle taken(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    Handle release(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    std::thread owner([&] {
        WaitForSingleObject(mutex, INFINITE);
        SetEvent(taken);
        WaitForSingleObject(release, INFINITE);
        ReleaseMutex(mutex);
    });
    ASSERT_EQ(WaitForSingleObject(taken, 60000), WAIT_OBJECT_0);
    const HANDLE onMutex[] = {never, mutex};
    EXPECT_EQ(WaitForMultipleObjects(2, onMutex, FALSE, 20), WAIT_TIMEOUT);
    SetEvent(release);
    EXPECT_EQ(WaitForMultipleObjects(2, onMutex, FALSE, 60000), WAIT_OBJECT_0 + 1);
    owner.join();
    ASSERT_TRUE(ReleaseMutex(mutex));

    std::thread dies([&] { WaitForSingleObject(mutex, INFINITE); });
    dies.join();
    EXPECT_EQ(WaitForMultipleObjects(2, onMutex, FALSE, 60000), WAIT_ABANDONED + 1);
    ASSERT_TRUE(ReleaseMutex(mutex));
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
