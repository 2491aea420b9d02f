// What the bar and the popup share: their hide timer, the style that keeps a touch from taking
// the focus, and the sends by window name (looked up and registered at each send: a program that
// is not running gets nothing).
#pragma once

#include "ozafx.h"

namespace launcher {

// Both windows use the same id and time for their auto-hide.
inline constexpr UINT kHideTimer = 100;
inline constexpr UINT kHideAfter = 4000;
inline constexpr DWORD kNoActivate = 0x08000000;  // WS_EX_NOACTIVATE

inline void SendByName(LPCTSTR window, LPCTSTR message, WPARAM wParam, LPARAM lParam)
{
    if (HWND target = ::FindWindow(nullptr, window))
        ::SendMessage(target, ::RegisterWindowMessage(message), wParam, lParam);
}

}  // namespace launcher
