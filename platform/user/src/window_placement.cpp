// Changes of placement, visibility, enabling, parent and region. unitd applies them, whoever
// asks; the owning thread hears of them from the reply (its own changes) or a notification.
#include "handles.h"
#include "oz/gdi/gdi.h"
#include "oz/gdi/region_access.h"
#include "oz/user/errors.h"
#include "oz/user/windows.h"
#include "procedures.h"
#include "region.h"
#include "thread_context.h"
#include "window_info.h"
#include "window_sync.h"

namespace oz::user {

namespace {

// Brings the mirror of one of the calling thread's windows up to date after a change whose
// reply carries no state.
void Refresh(HWND window)
{
    // Only the calling thread's windows are refreshed here; any other window's mirror is left
    // alone.
    if (!OwnedByCallingThread(window)) return;
    const auto info = QueryWindow(window);
    if (!info) return;
    std::vector<unit::UniqueFd> none;
    ApplyWindowState(info->state, none);
}

}  // namespace

}  // namespace oz::user

using namespace oz::user;
namespace unit = oz::unit;

// Returns whether the window was visible before, not whether the call worked; a failure also reads
// as FALSE.
BOOL ShowWindow(HWND window, int command)
{
    ThreadContext* context = ThreadContext::Connected();
    if (!context) return FALSE;
    unit::WindowShow request;
    request.hwnd = ToWire(window);
    request.command = static_cast<uint32_t>(command);
    unit::WindowShowReply reply;
    std::vector<unit::UniqueFd> fds;
    if (!context->Call(request, reply, &fds)) return FALSE;
    if (reply.error) {
        SetLastError(reply.error);
        return FALSE;
    }
    ApplyWindowState(reply.state, fds);
    return reply.wasVisible ? TRUE : FALSE;
}

// The reply carries the new state, which goes into this thread's mirror at once.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    ThreadContext* context = ThreadContext::Connected();
    if (!context) return FALSE;
    unit::WindowSetPos request;
    request.hwnd = ToWire(window);
    request.insertAfter = ToWire(insertAfter);
    request.x = x;
    request.y = y;
    request.cx = width;
    request.cy = height;
    request.flags = flags;
    unit::WindowSetPosReply reply;
    std::vector<unit::UniqueFd> fds;
    if (!context->Call(request, reply, &fds)) return FALSE;
    if (reply.error) {
        SetLastError(reply.error);
        return FALSE;
    }
    ApplyWindowState(reply.state, fds);
    return TRUE;
}

// The repaint flag is ignored; z-order and activation stay as they are.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL)
{
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Position and size are kept; only the z-order changes.
BOOL BringWindowToTop(HWND window) { return SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// The reply carries no state, so the window's info is fetched again for the mirror; the result is
// whether the window was disabled before.
BOOL EnableWindow(HWND window, BOOL enable)
{
    ThreadContext* context = ThreadContext::Connected();
    if (!context) return FALSE;
    unit::WindowEnable request;
    request.hwnd = ToWire(window);
    request.enable = enable ? 1 : 0;
    unit::WindowEnableReply reply;
    if (!context->Call(request, reply)) return FALSE;
    if (reply.error) {
        SetLastError(reply.error);
        return FALSE;
    }
    Refresh(window);
    return reply.wasDisabled ? TRUE : FALSE;
}

// The desktop as new parent is sent as none.
HWND SetParent(HWND child, HWND newParent)
{
    if (IsDesktop(newParent)) newParent = nullptr;
    ThreadContext* context = ThreadContext::Connected();
    if (!context) return nullptr;
    unit::WindowSetParent request;
    request.hwnd = ToWire(child);
    request.parent = ToWire(newParent);
    unit::WindowSetParentReply reply;
    std::vector<unit::UniqueFd> fds;
    if (!context->Call(request, reply, &fds)) return nullptr;
    if (reply.error) {
        SetLastError(reply.error);
        return nullptr;
    }
    ApplyWindowState(reply.state, fds);
    // An old parent of none is reported as the desktop window.
    return reply.oldParent ? FromWire(reply.oldParent) : DesktopWindow();
}

// The redraw flag is ignored; a null region sends no rects and no region flag.
int SetWindowRgn(HWND window, HRGN region, BOOL)
{
    ThreadContext* context = ThreadContext::Connected();
    if (!context) return 0;
    unit::WindowSetRegion request;
    request.hwnd = ToWire(window);
    if (region) {
        request.hasRegion = 1;
        // Rects go as origin and size: 2, 3, 10, 7 is sent as 2, 3, 8, 4.
        for (const RECT& r : oz::gdi::RegionRects(region))
            request.rects.push_back(unit::Rect{r.left, r.top, r.right - r.left, r.bottom - r.top});
    }
    unit::WindowSetRegionReply reply;
    if (!context->Call(request, reply)) return 0;
    if (reply.error) {
        SetLastError(reply.error);
        return 0;
    }
    // The window keeps the region now: the caller's handle is ours to delete.
    if (region) DeleteObject(region);
    Refresh(window);
    return 1;
}

int GetWindowRgn(HWND window, HRGN region)
{
    const auto info = QueryWindow(window);
    // A window without a region, a failed query or a null target region all give RGN_ERROR.
    if (!info || !info->state.hasRegion || !region) return RGN_ERROR;
    Region shape;
    // The stored origin-and-size rects are turned back into corners and united into one region.
    for (const unit::Rect& r : info->state.region) shape.Unite(RECT{r.x, r.y, r.x + r.width, r.y + r.height});
    HRGN copy = oz::gdi::CreateRegionFrom(shape.Get());
    if (!copy) return RGN_ERROR;
    // The caller's region gets a copy and the temporary one is deleted; the result is the kind
    // CombineRgn reports.
    const int kind = CombineRgn(region, copy, nullptr, RGN_COPY);
    DeleteObject(copy);
    return kind;
}
