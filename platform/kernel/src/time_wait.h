// Waiting on a condition with a kernel time-out. Every blocking wait of the kernel's objects
// goes through here, so that its time-out is measured by the kernel's Deadline.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "object.h"

namespace oz::kernel::sync {

// Waits until ready() holds or the deadline passes; returns ready(). The thread can be
// cancelled while it waits.
template <class Ready>
bool WaitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, const Deadline& deadline,
               Ready ready)
{
    // A look that cannot wait (a time-out of 0, a wait on several objects looking at each) does
    // not go to the host: even a wait for a time already past puts the thread to sleep.
    if (ready()) return true;
    if (deadline.Expired()) return false;
    if (deadline.Infinite()) {
        changed.wait(lock, ready);
        return true;
    }
    if (!deadline.Manual()) return changed.wait_until(lock, deadline.At(), ready);
    // Under a manual unit clock nothing signals the condition when the clock moves: look at
    // the clock after every short slice.
    while (!ready()) {
        if (deadline.Expired()) return false;
        changed.wait_for(lock, std::chrono::milliseconds(Deadline::kManualSliceMs));
    }
    return true;
}

}  // namespace oz::kernel::sync
