// unitd's answers about any window.
#pragma once

#include <optional>

#include "oz/unit/protocol.h"
#include "oz/user/user_types.h"
#include "window_table.h"

namespace oz::user {

// The mirror's word on one of the calling thread's own windows, which is unitd's as long as no
// notice of a change waits unread in the thread's queue: every change the thread makes comes
// back in its reply, every other change as such a notice (another process's once the thread
// read its connection). Nothing for other threads' and processes' windows, or while a notice
// waits: those are asked of unitd.
std::optional<WindowState> OwnState(HWND window);
// The first of the calling thread's window's children (top first) with the id, when the mirror
// holds one and it is the calling thread's; else unitd is asked. Children that other processes
// put in the window are unitd's alone: one of theirs with the same id above ours is not seen
// here, as sibling ids are meant to be unique.
std::optional<HWND> OwnChild(HWND parent, int id);

// Nothing, with the last error set, for a window that does not exist or when no unit runs.
std::optional<unit::WindowInfoReply> QueryWindow(HWND window);
// The window's style with WS_VISIBLE and WS_DISABLED as they are now.
DWORD CurrentStyle(const unit::WindowInfoReply& info);
DWORD CurrentStyle(const WindowState& state);
// The window's (0, 0) on the screen; the desktop's (and NULL's) is (0, 0).
std::optional<POINT> ScreenOrigin(HWND window);

}  // namespace oz::user
