// Mutexes: recursive ownership by a thread, named mutexes shared by the processes of a unit,
// and abandonment when the owning thread or process ends without releasing.
#include <signal.h>

#include <thread>

#include <gtest/gtest.h>

#include "ozkernel.h"
#include "sync_unit.h"

namespace {

using oz::test::Handle;
using oz::test::Helper;
using oz::test::PrivateUnit;

// Runs the wait on a fresh thread that is joined before returning, so a mutex the caller owns
// reports WAIT_TIMEOUT instead of being taken again recursively. A mutex it does take is released
// at once, so the thread never ends while owning it.
DWORD WaitFromAnotherThread(HANDLE mutex, DWORD milliseconds)
{
    DWORD result = WAIT_FAILED;
    std::thread([&] {
        result = WaitForSingleObject(mutex, milliseconds);
        if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) ReleaseMutex(mutex);
    }).join();
    return result;
}

TEST(Mutexes, OwnershipIsRecursiveAndBelongsToOneThread)
{
    // Created with initial ownership, so the creating thread holds it once.
    Handle mutex(CreateMutex(nullptr, TRUE, nullptr));
    ASSERT_NE(mutex.Get(), nullptr);
    // A wait by the owner succeeds at once and raises the count to two, so two releases are needed
    // below.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // owned twice now
    EXPECT_EQ(WaitFromAnotherThread(mutex, 20), WAIT_TIMEOUT);

    // Starts as TRUE, so the FALSE check shows that the other thread's call really failed.
    BOOL releasedByOther = TRUE;
    std::thread([&] { releasedByOther = ReleaseMutex(mutex); }).join();
    EXPECT_FALSE(releasedByOther);

    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitFromAnotherThread(mutex, 0), WAIT_TIMEOUT) << "still owned once";
    EXPECT_TRUE(ReleaseMutex(mutex));
    // The count reached zero with the previous release, so this third release fails and sets
    // ERROR_NOT_OWNER.
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    EXPECT_EQ(WaitFromAnotherThread(mutex, 0), WAIT_OBJECT_0);
}

// Used as a thread body: the exit code is the wait result, and the thread returns still owning the
// mutex.
DWORD TakeAndReturn(LPVOID mutex) { return WaitForSingleObject(static_cast<HANDLE>(mutex), INFINITE); }

TEST(Mutexes, ThreadEndingWhileOwningAbandonsTheMutex)
{
    Handle mutex(CreateMutex(nullptr, FALSE, nullptr));
    Handle thread(CreateThread(nullptr, 0, TakeAndReturn, mutex.Get(), 0, nullptr));
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeThread(thread, &code);
    // WAIT_OBJECT_0 as the exit code shows the thread took the mutex normally before ending
    // without a release.
    ASSERT_EQ(code, WAIT_OBJECT_0);

    // The wait reports WAIT_ABANDONED, yet this thread now owns the mutex and must release it like
    // any other acquisition.
    EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(mutex)) << "the abandoned mutex now belongs to its new owner";
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "and is an ordinary mutex again";
    EXPECT_TRUE(ReleaseMutex(mutex));
}

class NamedMutexes : public ::testing::Test {
protected:
    PrivateUnit m_unit;
};

TEST_F(NamedMutexes, SecondCreationFindsTheSameMutex)
{
    // Seeded with the duplicate code so the next check proves that a fresh creation clears the
    // last error.
    SetLastError(ERROR_ALREADY_EXISTS);
    Handle first(CreateMutex(nullptr, TRUE, u"OZ:MUTEX:BRODIX"));
    ASSERT_NE(first.Get(), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

    Handle second(CreateMutex(nullptr, TRUE, u"OZ:MUTEX:BRODIX"));
    ASSERT_NE(second.Get(), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_NE(first.Get(), second.Get());

    // One mutex: owned through the first handle, it is busy through the second.
    EXPECT_EQ(WaitFromAnotherThread(second, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(second)) << "initialOwner is ignored for an existing mutex, but the owner may release";
    EXPECT_EQ(WaitFromAnotherThread(second, 0), WAIT_OBJECT_0);

    Handle other(CreateMutex(nullptr, FALSE, u"OZ:MUTEX:brodix"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "names are compared exactly";
}

TEST_F(NamedMutexes, NameIsFreeAgainWhenTheLastHandleCloses)
{
    HANDLE mutex = CreateMutex(nullptr, FALSE, u"short-lived");
    ASSERT_NE(mutex, nullptr);
    CloseHandle(mutex);
    Handle again(CreateMutex(nullptr, FALSE, u"short-lived"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST_F(NamedMutexes, UnitsWithOtherRootsNeverShareOne)
{
    // Owned by this thread; if the next creation found this same mutex, the other thread's zero
    // wait would time out.
    Handle here(CreateMutex(nullptr, TRUE, u"OZ:MUTEX:BRODIX"));
    // Constructed after here, so names created from now on belong to its root, as the
    // ERROR_SUCCESS check shows.
    PrivateUnit elsewhere;
    Handle there(CreateMutex(nullptr, FALSE, u"OZ:MUTEX:BRODIX"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // The wait runs on another thread because this thread's own wait would succeed recursively
    // even on the owned mutex.
    EXPECT_EQ(WaitFromAnotherThread(there, 0), WAIT_OBJECT_0);
}

TEST_F(NamedMutexes, AnotherProcessHoldsAndReleasesIt)
{
    Handle mutex(CreateMutex(nullptr, FALSE, u"OZ:MUTEX:BRODIX"));
    Helper helper("mutex OZ:MUTEX:BRODIX");
    ASSERT_TRUE(helper.Started());
    // The helper reports that it found the mutex already made here, then that it holds it.
    EXPECT_EQ(helper.Receive(), "existed=1");
    ASSERT_EQ(helper.Receive(), "held 0");

    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(mutex, 30), WAIT_TIMEOUT);
    helper.Send("release");
    EXPECT_EQ(helper.Receive(), "released");
    EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);

    // The helper owns it no longer.
    helper.Send("release");
    EXPECT_EQ(helper.Receive(), "not released");
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(helper.Finish(), 0);
}

TEST_F(NamedMutexes, KilledHolderGivesTheNextWaiterAnAbandonedMutex)
{
    Handle mutex(CreateMutex(nullptr, FALSE, u"OZ:MUTEX:BRODIX"));
    Helper helper("mutex OZ:MUTEX:BRODIX");
    ASSERT_EQ(helper.Receive(), "existed=1");
    ASSERT_EQ(helper.Receive(), "held 0");

    DWORD waited = WAIT_FAILED;
    // Blocks until the killed helper's ownership is dropped. The waiter releases on WAIT_ABANDONED
    // because it has ended by the join, and a mutex it still held would give the main thread an
    // abandoned result instead of WAIT_OBJECT_0.
    std::thread waiter([&] {
        waited = WaitForSingleObject(mutex, INFINITE);
        if (waited == WAIT_ABANDONED) {
            ReleaseMutex(mutex);
        }
    });
    helper.Kill();
    waiter.join();
    EXPECT_EQ(waited, WAIT_ABANDONED);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "usable after the abandonment";
    EXPECT_TRUE(ReleaseMutex(mutex));
}

TEST_F(NamedMutexes, MutexMadeByAProcessThatDiedStartsAfresh)
{
    {
        Helper helper("mutex OZ:MUTEX:BRODIX");
        // existed=0: the helper created the mutex, and its handle was the only one.
        ASSERT_EQ(helper.Receive(), "existed=0");
        ASSERT_EQ(helper.Receive(), "held 0");
        helper.Kill();
    }
    // With the creating process gone and no handle left, the name is free, so creation reports
    // ERROR_SUCCESS and the first wait is not abandoned.
    Handle mutex(CreateMutex(nullptr, FALSE, u"OZ:MUTEX:BRODIX"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
}

}  // namespace
