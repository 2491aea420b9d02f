// unitd's answers about any window.
#pragma once

#include <optional>

#include "oz/unit/protocol.h"
#include "oz/user/user_types.h"

namespace oz::user {

// Nothing, with the last error set, for a window that does not exist or when no unit runs.
std::optional<unit::WindowInfoReply> QueryWindow(HWND window);
// The window's style with WS_VISIBLE and WS_DISABLED as they are now.
DWORD CurrentStyle(const unit::WindowInfoReply& info);
// The window's (0, 0) on the screen; the desktop's (and NULL's) is (0, 0).
std::optional<POINT> ScreenOrigin(HWND window);

}  // namespace oz::user
