// Share modes between every handle of every process of the unit.
//
// Each open description claims what it does with the file and what it denies others, as
// shared byte-range locks (open-file-description locks) on marker offsets far beyond any file's
// size: one marker per access right, one per denied right. A new open tests the markers that
// would conflict and claims its own while it holds the file's gate, an exclusive lock in the
// board's folder, so that two opens never both pass. The kernel drops every lock of a
// description when it is closed, so a process that dies releases its claims at once.
#pragma once

#include <sys/stat.h>

#include "oz/base/types.h"
#include "unique_fd.h"

namespace oz::kernel::files {

// Held while a file's claims are tested and changed. Files whose gates collide only wait for
// each other a little.
class ShareGate {
public:
    explicit ShareGate(const struct stat& file);

private:
    UniqueFd m_gate;
};

// Claims `access` (GENERIC_READ, GENERIC_WRITE) and denies what `share` leaves out, for the
// description `fd`, under the gate. Returns ERROR_SUCCESS or ERROR_SHARING_VIOLATION (nothing
// claimed then). An open without read or write access claims nothing and always succeeds, as on
// the device; so does one whose host file system keeps no such locks.
DWORD ClaimShare(int fd, DWORD access, DWORD share);

// True when any description other than `fd` holds a claim on the file `fd` is open on.
// Call under the file's gate.
bool ClaimedByOthers(int fd);

}  // namespace oz::kernel::files
