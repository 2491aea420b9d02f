// Threads: exit codes, waiting on thread handles, suspension, priorities and forced ends.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "ozkernel.h"
#include "sync_unit.h"

namespace {

using oz::test::Handle;

// Both events are manual-reset, so once set each stays signalled for every later wait.
struct Gate {
    Handle open{CreateEvent(nullptr, TRUE, FALSE, nullptr)};
    Handle reached{CreateEvent(nullptr, TRUE, FALSE, nullptr)};
};

// Signals reached before blocking, so the test can check STILL_ACTIVE knowing the thread is
// running and cannot end until open is set.
DWORD WaitAtGateThenReturnSeven(LPVOID parameter)
{
    auto* gate = static_cast<Gate*>(parameter);
    SetEvent(gate->reached);
    WaitForSingleObject(gate->open, INFINITE);
    return 7;
}

TEST(Threads, HandleIsSignalledWithTheExitCodeWhenTheThreadReturns)
{
    Gate gate;
    DWORD id = 0;
    Handle thread(CreateThread(nullptr, 0, WaitAtGateThenReturnSeven, &gate, 0, &id));
    ASSERT_NE(thread.Get(), nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    // A bounded wait, so a thread that never starts fails the test instead of hanging it.
    ASSERT_EQ(WaitForSingleObject(gate.reached, 60000), WAIT_OBJECT_0);

    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // The thread is still blocked at the gate, so its handle is not yet signalled.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);

    SetEvent(gate.open);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "stays signalled";
}

// Returns the all-ones DWORD, so the exit code must keep all 32 bits.
DWORD ReturnMinusOne(LPVOID) { return static_cast<DWORD>(-1); }

TEST(Threads, ExitCodeOutlivesTheThreadAndOneHandleClosing)
{
    // A raw HANDLE, so the test can close it itself and then use the stale value.
    HANDLE thread = CreateThread(nullptr, 0, ReturnMinusOne, nullptr, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 0xFFFFFFFFu);
    ASSERT_TRUE(CloseHandle(thread));
    // Once the only handle is closed, the exit code can no longer be read through it.
    EXPECT_FALSE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

DWORD CountRun(LPVOID parameter)
{
    ++*static_cast<std::atomic<int>*>(parameter);
    return 0;
}

TEST(Threads, SuspendedThreadRunsOnlyAfterResume)
{
    std::atomic<int> runs{0};
    Handle thread(CreateThread(nullptr, 0, CountRun, &runs, CREATE_SUSPENDED, nullptr));
    ASSERT_NE(thread.Get(), nullptr);
    // A suspended thread's handle times out, and the count stays zero.
    EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
    EXPECT_EQ(runs.load(), 0);
    // ResumeThread returns the suspend count from before the call: 1 for a thread created
    // suspended, then 0 once it no longer is.
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(ResumeThread(thread), 0u);
}

// Its destructor runs only if the stack frame holding it is unwound.
struct SetOnDestruction {
    std::atomic<bool>& flag;
    ~SetOnDestruction() { flag = true; }
};

void EndFromDeepInside(std::atomic<bool>& unwound)
{
    SetOnDestruction guard{unwound};
    // Ends the thread from a nested frame, and guard records whether that frame unwound.
    ExitThread(5);
}

DWORD ExitEarly(LPVOID parameter)
{
    EndFromDeepInside(*static_cast<std::atomic<bool>*>(parameter));
    // Never reached, as the exit code 5 shows.
    return 1;
}

TEST(Threads, ExitThreadEndsWithItsCodeAndUnwinds)
{
    std::atomic<bool> unwound{false};
    Handle thread(CreateThread(nullptr, 0, ExitEarly, &unwound, 0, nullptr));
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 5u);
    // The code is recorded just before the unwinding: wait for its end.
    while (!unwound) Sleep(1);
}

// One row holds the value to set, whether CeSetThreadPriority sets it, and what GetThreadPriority
// and CeGetThreadPriority must then read.
struct Priorities {
    int set;
    BOOL ce;  // set through CeSetThreadPriority
    int device;
    int ceValue;
};

TEST(Threads, PrioritiesReadBackOnBothScales)
{
    Gate gate;
    Handle thread(CreateThread(nullptr, 0, WaitAtGateThenReturnSeven, &gate, 0, nullptr));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(CeGetThreadPriority(thread), 251);
    // In the first four rows the CE value is the device value plus 248: 3 reads 251, 4 reads 252,
    // 7 reads 255 and 0 reads 248. CE values below 248, such as 247 and 0, read as device priority
    // 0.
    const Priorities cases[] = {
        {THREAD_PRIORITY_NORMAL, FALSE, 3, 251},
        {THREAD_PRIORITY_BELOW_NORMAL, FALSE, 4, 252},
        {THREAD_PRIORITY_IDLE, FALSE, 7, 255},
        {THREAD_PRIORITY_TIME_CRITICAL, FALSE, 0, 248},  // the host may refuse: still reads back
        {252, TRUE, 4, 252},
        {247, TRUE, 0, 247},
        {0, TRUE, 0, 0},
    };
    for (const auto& c : cases) {
        const BOOL done = c.ce ? CeSetThreadPriority(thread, c.set) : SetThreadPriority(thread, c.set);
        EXPECT_TRUE(done) << c.set;
        EXPECT_EQ(GetThreadPriority(thread), c.device) << c.set;
        EXPECT_EQ(CeGetThreadPriority(thread), c.ceValue) << c.set;
    }
    // The device scale tops out at 7 and the CE scale at 255, so 8, 256 and -1 are refused.
    EXPECT_FALSE(SetThreadPriority(thread, 8));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(CeSetThreadPriority(thread, 256));
    EXPECT_FALSE(SetThreadPriority(thread, -1));
    // Lets the thread end before gate goes out of scope, since the thread waits on gate's events
    // until it returns.
    SetEvent(gate.open);
    WaitForSingleObject(thread, INFINITE);

    // The calling thread through its pseudo handle, whoever started it.
    std::thread([] {
        // A thread started by std::thread rather than CreateThread still begins at normal
        // priority, and LOWEST reads 253 on the CE scale.
        EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
        EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST));
        EXPECT_EQ(CeGetThreadPriority(GetCurrentThread()), 253);
    }).join();
}

// Shared by one blocking thread body and the test. pipe supplies a read that blocks, reading is
// set just before blocking, unwound is set when the body's stack unwinds, and the auto-reset
// neverSet is never signalled.
struct StuckReader {
    int pipe[2] = {-1, -1};
    Handle reading{CreateEvent(nullptr, TRUE, FALSE, nullptr)};
    Handle unwound{CreateEvent(nullptr, TRUE, FALSE, nullptr)};
    Handle neverSet{CreateEvent(nullptr, FALSE, FALSE, nullptr)};
};

struct SignalOnDestruction {
    HANDLE event;
    ~SignalOnDestruction() { SetEvent(event); }
};

DWORD ReadForever(LPVOID parameter)
{
    auto* reader = static_cast<StuckReader*>(parameter);
    SignalOnDestruction guard{reader->unwound};
    SetEvent(reader->reading);
    char byte;
    // Nothing writes to the pipe and the write end stays open until after termination, so read
    // blocks; only a return of 0, end of file, leaves the loop.
    while (::read(reader->pipe[0], &byte, 1) != 0) {}
    return 0;
}

DWORD SleepForever(LPVOID parameter)
{
    auto* reader = static_cast<StuckReader*>(parameter);
    SignalOnDestruction guard{reader->unwound};
    SetEvent(reader->reading);
    Sleep(INFINITE);
    return 0;
}

DWORD WaitForever(LPVOID parameter)
{
    auto* reader = static_cast<StuckReader*>(parameter);
    SignalOnDestruction guard{reader->unwound};
    SetEvent(reader->reading);
    WaitForSingleObject(reader->neverSet, INFINITE);
    return 0;
}

TEST(Threads, TerminateEndsAThreadBlockedInAReadASleepOrAWait)
{
    // Each body gets a fresh StuckReader, so each thread has its own pipe and events.
    for (const auto body : {ReadForever, SleepForever, WaitForever}) {
        StuckReader reader;
        ASSERT_EQ(::pipe(reader.pipe), 0);
        Handle thread(CreateThread(nullptr, 0, body, &reader, 0, nullptr));
        // reading is set right before the blocking call, so the thread is alive and about to
        // block, not finished.
        ASSERT_EQ(WaitForSingleObject(reader.reading, 60000), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);

        ASSERT_TRUE(TerminateThread(thread, 0xDEAD));
        // The handle is already signalled when TerminateThread returns, with a zero wait.
        EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
        DWORD code = 0;
        ASSERT_TRUE(GetExitCodeThread(thread, &code));
        EXPECT_EQ(code, 0xDEADu);
        // The thread really stops: its stack unwinds.
        EXPECT_EQ(WaitForSingleObject(reader.unwound, 60000), WAIT_OBJECT_0);
        // Terminating a thread that has already ended reports success but keeps the first exit
        // code.
        ASSERT_TRUE(TerminateThread(thread, 1)) << "an ended thread";
        ASSERT_TRUE(GetExitCodeThread(thread, &code));
        EXPECT_EQ(code, 0xDEADu);
        ::close(reader.pipe[0]);
        ::close(reader.pipe[1]);
    }
}

TEST(Threads, TerminatingASuspendedThreadNeverRunsIt)
{
    std::atomic<int> runs{0};
    Handle thread(CreateThread(nullptr, 0, CountRun, &runs, CREATE_SUSPENDED, nullptr));
    // Terminated before it is ever resumed, so the body never runs and the exit code is the one
    // given.
    ASSERT_TRUE(TerminateThread(thread, 3));
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 3u);
    EXPECT_EQ(runs.load(), 0);
}

TEST(Threads, BadArgumentsAreRefused)
{
    // A null start routine is refused with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // For a handle value this test never obtained, ResumeThread returns 0xFFFFFFFF.
    EXPECT_EQ(ResumeThread(reinterpret_cast<HANDLE>(0x1230)), 0xFFFFFFFFu);
    DWORD code = 0;
    // The pseudo handle of the calling thread reads STILL_ACTIVE.
    EXPECT_TRUE(GetExitCodeThread(GetCurrentThread(), &code));
    EXPECT_EQ(code, STILL_ACTIVE);
}

// The ids are the kernel's own, in every thread and in a child made by fork after the parent
// asked for them (the child is a new process whose one thread is new too).
TEST(Threads, IdsAreThoseOfTheCallerAlsoAfterFork)
{
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(::getpid()));
    EXPECT_EQ(GetCurrentThreadId(), static_cast<DWORD>(::gettid()));
    std::atomic<DWORD> other{0}, otherKernel{0};
    std::thread([&] {
        other = GetCurrentThreadId();
        otherKernel = static_cast<DWORD>(::gettid());
    }).join();
    EXPECT_EQ(other, otherKernel);
    EXPECT_NE(other, GetCurrentThreadId());

    // The parent has already asked for both ids, so the child checks that it gets its own pid and
    // tid, not the parent's.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit codes tell the parent which id was wrong.
        if (GetCurrentProcessId() != static_cast<DWORD>(::getpid())) ::_exit(1);
        if (GetCurrentThreadId() != static_cast<DWORD>(::gettid())) ::_exit(2);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the parent's process id, 2: the parent's thread id";
    // The fork leaves the parent's process id unchanged.
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(::getpid()));
}

}  // namespace
