// Events, mutexes and critical sections.
//
// Events live in one process (the unit's programs never share one by name); a name is refused
// with ERROR_NOT_SUPPORTED. Mutexes are recursive and owned by a thread; a named mutex is one
// object for every process of the unit (creating it again gives ERROR_ALREADY_EXISTS), and it
// lives while any process holds a handle to it. A mutex whose owning thread or process ended
// without releasing it is "abandoned": the next wait on it returns WAIT_ABANDONED and owns it.
// Waits go through WaitForSingleObject (oz/kernel/handles.h).
#pragma once

#include <cstdint>

#include "oz/base/types.h"

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES eventAttributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
// An automatic-reset event releases exactly one waiter per SetEvent and is reset by it; a
// manual-reset event releases every waiter until ResetEvent.
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Releases the threads waiting at this moment (one for an automatic-reset event) and leaves the
// event reset.
BOOL PulseEvent(HANDLE event);

// The last error after success is ERROR_ALREADY_EXISTS when a named mutex existed (then the
// caller does not take ownership, whatever initialOwner says), else 0.
HANDLE CreateMutex(LPSECURITY_ATTRIBUTES mutexAttributes, BOOL initialOwner, LPCWSTR name);
// Fails with ERROR_NOT_OWNER when the calling thread does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);

// A recursive lock of one process. The structure only holds the lock's storage.
struct CRITICAL_SECTION {
    alignas(16) unsigned char opaque[64];
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
