// Painting as the message loop drives it.
#pragma once

#include <functional>
#include <optional>

#include "oz/user/user_types.h"
#include "thread_context.h"

namespace oz::user {

// The first window of the thread that needs painting (parents before children) and that
// `accept` takes.
std::optional<HWND> NextPaint(DWORD thread, const std::function<bool(HWND)>& accept);
// Sends WM_PAINT; a handler that did not paint leaves the window valid all the same, so that it
// is not asked again and again.
void DispatchPaint(HWND window);
// Handles what the window layer posted itself (redraw requests of other threads and processes,
// wake-ups) and takes it out of the posted queue: it never reaches the program.
void HandleInternalPosted(ThreadContext& context);

}  // namespace oz::user
