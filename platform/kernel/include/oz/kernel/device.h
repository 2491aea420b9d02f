// Device control: one request to a driver of the board, through a handle that CreateFile gave
// for a device name such as "TBT0:".
#pragma once

#include "oz/base/types.h"

// Sends `code` with `inSize` bytes of `in` and room for `outSize` bytes in `out`, and waits for
// the driver's answer. The driver may also answer into `in`: the input buffer comes back as the
// driver left it. `bytesReturned` (may be null) gets the number of bytes written to `out`.
// `overlapped` must be null: every request is complete when the call returns.
BOOL DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                     LPDWORD bytesReturned, LPVOID overlapped);
