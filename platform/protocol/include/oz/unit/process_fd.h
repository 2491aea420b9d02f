// A child process as a descriptor that becomes readable when it ends, so that the unit's
// supervisors (unitd's boot program, the tests' unitd) wait on it with a time-out or in a poll.
#pragma once

#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

#include "oz/unit/unique_fd.h"

namespace oz::unit {

inline UniqueFd OpenProcessFd(pid_t pid)
{
    // Through syscall(): this C library's header declares pidfd_open without C linkage.
    return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
}

// True when the process behind `processFd` ended within `timeoutMs` (-1: however long).
inline bool ProcessEnded(int processFd, int timeoutMs)
{
    pollfd p{processFd, POLLIN, 0};
    int n;
    do {
        n = ::poll(&p, 1, timeoutMs);
    } while (n < 0 && errno == EINTR);
    return n > 0;
}

}  // namespace oz::unit
