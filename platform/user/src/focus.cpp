// Foreground, activation, focus and capture: unit-wide roles that unitd keeps. unitd tells the
// windows concerned with WM_ACTIVATE, WM_SETFOCUS/WM_KILLFOCUS and WM_CAPTURECHANGED.
#include "handles.h"
#include "oz/user/input.h"
#include "oz/user/windows.h"
#include "procedures.h"
#include "thread_context.h"

namespace {

using namespace oz::user;

// Sends a request naming one window (null travels as its wire form) and yields the role's previous
// holder from `reply.old`. The optional is empty when there is no connection, the call fails, or
// unitd reports an error, which then becomes the last error. An optional that holds null still
// counts as success, so `SetForegroundWindow` returns TRUE even when nothing held the role before.
template <class Request, class Reply>
std::optional<HWND> Exchange(HWND window)
{
    ThreadContext* context = ThreadContext::Connected();
    if (!context) return std::nullopt;
    Request request;
    request.hwnd = ToWire(window);
    Reply reply;
    if (!context->Call(request, reply)) return std::nullopt;
    if (reply.error) {
        SetLastError(reply.error);
        return std::nullopt;
    }
    return FromWire(reply.old);
}

// One FocusGet round trip fetches foreground, focus and capture together; each getter below reads
// one field of it.
std::optional<oz::unit::FocusGetReply> Roles()
{
    ThreadContext* context = ThreadContext::Connected();
    if (!context) return std::nullopt;
    oz::unit::FocusGetReply reply;
    if (!context->Call(oz::unit::FocusGet{}, reply)) return std::nullopt;
    return reply;
}

// The role's window when the calling thread owns it, as the device answers GetFocus.
HWND IfOwnedHere(uint32_t window)
{
    const HWND h = FromWire(window);
    return h && OwnedByCallingThread(h) ? h : nullptr;
}

}  // namespace

BOOL SetForegroundWindow(HWND window)
{
    return Exchange<oz::unit::FocusSetForeground, oz::unit::FocusSetForegroundReply>(window) ? TRUE : FALSE;
}

HWND GetForegroundWindow()
{
    const auto roles = Roles();
    return roles ? FromWire(roles->foreground) : nullptr;
}

HWND SetActiveWindow(HWND window)
{
    return Exchange<oz::unit::FocusSetActive, oz::unit::FocusSetActiveReply>(window).value_or(nullptr);
}

HWND GetActiveWindow()
{
    const auto roles = Roles();
    // The active window is read from the foreground field and kept only when this thread owns it,
    // so a thread whose window is not in the foreground gets null.
    return roles ? IfOwnedHere(roles->foreground) : nullptr;
}

HWND SetFocus(HWND window)
{
    const auto old = Exchange<oz::unit::FocusSet, oz::unit::FocusSetReply>(window);
    // The previous focus is returned only when this thread owns it, as `GetFocus` would show it; a
    // failed exchange or another thread's window gives null.
    return old && *old && OwnedByCallingThread(*old) ? *old : nullptr;
}

HWND GetFocus()
{
    const auto roles = Roles();
    return roles ? IfOwnedHere(roles->focus) : nullptr;
}

HWND SetCapture(HWND window)
{
    const auto old = Exchange<oz::unit::CaptureSet, oz::unit::CaptureSetReply>(window);
    return old && *old && OwnedByCallingThread(*old) ? *old : nullptr;
}

// Capture is released by setting it to the null handle; any reply without an error counts as
// success.
BOOL ReleaseCapture() { return Exchange<oz::unit::CaptureSet, oz::unit::CaptureSetReply>(nullptr) ? TRUE : FALSE; }

HWND GetCapture()
{
    const auto roles = Roles();
    return roles ? IfOwnedHere(roles->capture) : nullptr;
}
