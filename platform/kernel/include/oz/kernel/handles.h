// Kernel handles: closing and waiting on any kernel object.
#pragma once

#include "oz/base/types.h"

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

BOOL CloseHandle(HANDLE handle);
// Events, mutexes, processes, threads and change notifications are waitable.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// Waits until one of `count` objects (at most MAXIMUM_WAIT_OBJECTS) is signalled: returns
// WAIT_OBJECT_0 + its index (the lowest of those signalled), WAIT_TIMEOUT or WAIT_FAILED. Only
// waiting for any is supported (waitAll FALSE). The objects are looked at in turns a few
// milliseconds apart, so a signal is seen within a few milliseconds of real time also under a
// manual unit clock.
#define MAXIMUM_WAIT_OBJECTS 64u
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
