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

// The tuner's packet-buffer setup (the MSC setup codes of "DMB1:" and "DMB2:") as this platform
// carries it. The chip's own block is 36 bytes with the buffers' addresses and the event's handle
// in 32-bit fields, which cannot hold a 64-bit process's addresses: here they are pointer-sized,
// and the kernel hands the driver memory of its own, copying a full buffer into the caller's
// buffer of that index before it sets the event.
struct MscBufferSetup {
    DWORD bufferSize;   // 1128 ... 0x100000
    DWORD bufferCount;  // 1 ... 5
    DWORD threshold;    // bytes that make a buffer ready; at most bufferSize
    DWORD reserved;
    LPVOID buffers[5];  // the caller's buffers; null beyond the count
    HANDLE event;       // an auto-reset event, set when a buffer is ready
};

// Access to every process's address space and addresses mapped for a driver: a driver here
// never reaches into a caller's memory, so both are identities. SetProcPermissions returns the
// permissions before the call (all, always); MapPtrToProcess returns the address unchanged.
DWORD SetProcPermissions(DWORD permissions);
LPVOID MapPtrToProcess(LPVOID address, HANDLE process);
