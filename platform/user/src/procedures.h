// Calling window procedures and finding out where a window lives.
#pragma once

#include <optional>

#include "oz/user/user_types.h"

namespace oz::user {

// The thread that owns one of this process's windows; nothing for another process's window
// (or none at all).
std::optional<DWORD> LocalThreadOf(HWND window);
bool OwnedByCallingThread(HWND window);

// Calls the window's current procedure; 0 when the window is not one of this process's.
LRESULT CallProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace oz::user
