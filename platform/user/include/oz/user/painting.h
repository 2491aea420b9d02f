// Painting windows: invalid regions, WM_PAINT and WM_ERASEBKGND, paint and window DCs.
//
// Every top-level window (and every window whose parent belongs to another process) draws into
// its own shared surface, which unitd composes; children of the same process draw into their
// top-level's surface, clipped to their visible area. Drawing reaches the screen when a DC is
// released, a paint ends, the thread is about to wait for messages, or at the latest about
// 50 ms later while the thread stays busy. GetDC and ReleaseDC themselves are the drawing
// layer's (oz/gdi/gdi.h); for a window they end up here.
#pragma once

#include <functional>

#include "oz/base/types.h"
#include "oz/user/user_types.h"

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
// The whole window, without clipping to the client area (there is no non-client area).
HDC GetWindowDC(HWND window);

// A NULL rectangle means the whole client area. A parent without WS_CLIPCHILDREN paints over
// its children, so invalidating it invalidates the children under the area too.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL InvalidateRgn(HWND window, HRGN region, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL ValidateRgn(HWND window, HRGN region);
BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
// Sends WM_PAINT at once when the window is invalid (also another thread's window).
BOOL UpdateWindow(HWND window);
// No flags: invalidate the whole area (rect or region when given), erase and repaint now, the
// children too. Otherwise the RDW_ flags.
BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags);

namespace oz::unit {
struct SurfaceFlush;
}

namespace oz::user {

// A thread that draws a frame for each buffer of sound it hands to the unit (a player's level
// bars) lets the frame travel with its buffer: while a HeldDrawing lives on the thread, what its
// window DCs drew is not sent as they are released but by the thread's next SendHeldDrawing,
// which it calls right before it hands the buffer over, so unitd takes the picture and the sound
// in one wake-up instead of one each. Drawing that no sound follows still goes within the
// flusher's period, as a kept DC's does.
class HeldDrawing {
public:
    HeldDrawing();
    ~HeldDrawing();
    HeldDrawing(const HeldDrawing&) = delete;
    HeldDrawing& operator=(const HeldDrawing&) = delete;
};

// Hands what this thread's DCs drew under a HeldDrawing and left unsent to `send`, which takes
// it to unitd in its own message (a sound buffer's), or nullptr when there is none; a second
// window's drawing goes on the thread's connection as usual. Returns what `send` returned.
bool SendWithHeldDrawing(const std::function<bool(const unit::SurfaceFlush* drawing)>& send);
// Sends that drawing on its own; whether anything went.
bool SendHeldDrawing();

}  // namespace oz::user
