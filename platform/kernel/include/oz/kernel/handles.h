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
