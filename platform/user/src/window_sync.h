// Taking unitd's word on the calling thread's own windows.
#pragma once

#include <vector>

#include "oz/unit/protocol.h"
#include "window_table.h"

namespace oz::user {

WindowState ToLocalState(const unit::WindowState& state);

// Updates the mirror (and the surface, when a new one travels in `fds`) of one of the calling
// thread's windows, invalidates what the change exposed, and sends the window the device's
// messages about it: WM_SHOWWINDOW, WM_WINDOWPOSCHANGED (whose default handling sends WM_MOVE
// and WM_SIZE) and WM_ENABLE. Windows of other threads are left to their own thread.
void ApplyWindowState(const unit::WindowState& state, std::vector<unit::UniqueFd>& fds);

// Tells the threads of these windows (other threads of this process) to look at their windows
// again: something of theirs became invalid.
void WakeOwners(const std::vector<HWND>& windows);

}  // namespace oz::user
