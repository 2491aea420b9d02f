// The video window processes the controller starts, one per file. A video window ends when it is
// told to close; one that does not answer within a bound, or has not ended within it once the
// controller's own window has gone (its thread stuck in a file, a question or a fault), is ended
// by the controller, so that no player outlives it and none holds the controller.
#pragma once

#include "ozafx.h"

namespace ozvideo {

// How long a video window may take to answer, and to end once the controller's window has gone.
inline constexpr DWORD kVideoWindowBoundMs = 5000;

// Starts "\NAND Flash\OzVideoWnd.exe" with the arguments and keeps its process; FALSE when it
// could not start.
BOOL StartVideoWindow(LPCTSTR arguments);
// Whether the window handles a message within `boundMs` (sends to this thread are handled
// meanwhile).
BOOL VideoWindowAnswers(HWND window, DWORD boundMs);
// Waits, up to `boundMs` in all, for every video window started to end, and ends those still
// running then.
void EndVideoWindows(DWORD boundMs);

}  // namespace ozvideo
