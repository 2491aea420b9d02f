// Threads of a program: creating and resuming them, their exit codes and priorities, and the
// forced end that the device offered.
//
// Priorities use the device's two scales. SetThreadPriority takes the application band 0..7
// (0 time-critical, 3 normal, 7 idle); CeSetThreadPriority takes the whole scale 0..255, where
// 248..255 is that band (248 + the value above, so 251 is normal and 252 one below). On the host a
// priority becomes the thread's nice value (251 is nice 0, each step down the scale one nice
// step up, clamped to the host's range) as far as the process is allowed: a refusal by the host
// is not an error, and the value read back is always the one last set.
#pragma once

#include "oz/base/types.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

#define CREATE_SUSPENDED 0x00000004u
// The exit code of a thread or process that still runs.
#define STILL_ACTIVE 259u

#define THREAD_PRIORITY_TIME_CRITICAL 0
#define THREAD_PRIORITY_HIGHEST 1
#define THREAD_PRIORITY_ABOVE_NORMAL 2
#define THREAD_PRIORITY_NORMAL 3
#define THREAD_PRIORITY_BELOW_NORMAL 4
#define THREAD_PRIORITY_LOWEST 5
#define THREAD_PRIORITY_ABOVE_IDLE 6
#define THREAD_PRIORITY_IDLE 7
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

// The stack size is accepted and ignored: host threads get the host's default stack, which is
// larger than any the device gave. The handle is signalled when the thread ends.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES threadAttributes, DWORD stackSize, LPTHREAD_START_ROUTINE startAddress,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
// Returns the suspend count before the call (0xFFFFFFFF for a bad handle).
DWORD ResumeThread(HANDLE thread);
// STILL_ACTIVE while the thread runs, then its exit code.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
BOOL CeSetThreadPriority(HANDLE thread, int priority);
int CeGetThreadPriority(HANDLE thread);

// Ends another thread by force. The handle is signalled with exitCode at once, and the thread is
// cancelled: it stops at its next blocking call (a read or write, Sleep, a wait on an event,
// thread or process) and unwinds from there, running the destructors on its stack. Limits the
// device did not have: a thread that computes without blocking, or waits for a mutex or a
// critical section, runs on until it reaches such a call; a catch (...) that swallows the
// unwinding ends the process. Ending the calling thread this way is ExitThread.
BOOL TerminateThread(HANDLE thread, DWORD exitCode);
// Ends the calling thread with this exit code, unwinding its stack.
[[noreturn]] void ExitThread(DWORD exitCode);

DWORD GetCurrentThreadId();
// A pseudo handle that means "the calling thread" to the functions above; it needs no closing.
HANDLE GetCurrentThread();
