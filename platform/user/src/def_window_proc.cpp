// The default handling of messages, as the programs rely on it.
#include <algorithm>
#include <cstring>

#include "handles.h"
#include "marshal.h"
#include "oz/base/utf.h"
#include "oz/gdi/gdi.h"
#include "oz/user/input.h"
#include "oz/user/messages.h"
#include "oz/user/painting.h"
#include "oz/user/windows.h"
#include "thread_context.h"
#include "window_info.h"
#include "window_table.h"

using namespace oz::user;

namespace {

// Background brushes given as a system colour number plus one.
COLORREF SystemColour(int index)
{
    // Only COLOR_WINDOW and COLOR_BTNFACE have colours; any other index yields black.
    switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(192, 192, 192);
    default: return RGB(0, 0, 0);
    }
}

// Copies the brush and the client rectangle under the window-table lock, then paints after
// releasing it, so the GDI calls run without the table held.
LRESULT EraseBackground(HWND window, HDC dc)
{
    HBRUSH brush = nullptr;
    RECT client{};
    {
        auto& table = WindowTable::Instance();
        std::lock_guard guard(table.Lock());
        const LocalWindow* w = table.Find(window);
        // A window not in this process's table, or one without a class, is reported as not erased.
        if (!w || !w->windowClass) return 0;
        brush = w->windowClass->background;
        client = w->ClientRect();
    }
    if (!brush || !dc) return 0;
    const auto value = reinterpret_cast<uintptr_t>(brush);
    // A value up to 32 is a colour number plus one: 16 gives index 15, COLOR_BTNFACE, which is
    // filled grey through a temporary solid brush that is deleted straight after.
    if (value <= 32) {
        HBRUSH solid = CreateSolidBrush(SystemColour(static_cast<int>(value) - 1));
        FillRect(dc, &client, solid);
        DeleteObject(solid);
    } else {
        FillRect(dc, &client, brush);
    }
    // Nonzero tells the sender the background was erased.
    return 1;
}

std::u16string Title(HWND window)
{
    const auto info = QueryWindow(window);
    return info ? oz::ToUtf16(info->title) : std::u16string();
}

}  // namespace

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // TRUE lets creation go on; FALSE here would make CreateWindowEx fail.
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_ERASEBKGND: return EraseBackground(window, reinterpret_cast<HDC>(wParam));
    case WM_PAINT: {
        PAINTSTRUCT paint;
        if (BeginPaint(window, &paint)) EndPaint(window, &paint);
        return 0;
    }
    case WM_SETTEXT: {
        // Another program does not rename this process's windows: it could take the shell's
        // name from it (its handlers still see what was asked).
        if (IsAnotherProcessesText(lParam)) return FALSE;
        // Without a connection to the unit the title cannot be stored, so the call reports
        // failure.
        ThreadContext* context = ThreadContext::Connected();
        if (!context) return FALSE;
        oz::unit::WindowSetText request;
        request.hwnd = ToWire(window);
        request.title = oz::ToUtf8(oz::WideView(reinterpret_cast<LPCWSTR>(lParam)));
        oz::unit::WindowSetTextReply reply;
        // Success needs both the call to go through and the reply to carry error 0.
        return context->Call(request, reply) && reply.error == 0 ? TRUE : FALSE;
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        // A null buffer or a zero size copies nothing, not even a terminator.
        if (!buffer || wParam == 0) return 0;
        const std::u16string title = Title(window);
        // Leaves room for the terminator: with a 5-unit title and wParam 4, this copies 3 units,
        // writes 0 at index 3 and returns 3.
        const size_t units = std::min(title.size(), static_cast<size_t>(wParam - 1));
        if (units) std::memcpy(buffer, title.data(), units * sizeof(WCHAR));
        buffer[units] = 0;
        return static_cast<LRESULT>(units);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(Title(window).size());
    case WM_NCHITTEST: {
        RECT rect{};
        // Coordinates are signed 16-bit: a low word of 0xFFF6 becomes x = -10, so points left of
        // or above the screen keep their sign.
        const POINT point{static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lParam))),
                          static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(lParam)))};
        if (GetWindowRect(window, &rect) && point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
            point.y < rect.bottom)
            return HTCLIENT;
        return HTNOWHERE;
    }
    case WM_WINDOWPOSCHANGED: {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!pos) return 0;
        if (!(pos->flags & SWP_NOMOVE))
            SendMessage(window, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(pos->x), static_cast<WORD>(pos->y)));
        if (!(pos->flags & SWP_NOSIZE))
            SendMessage(window, WM_SIZE, SIZE_RESTORED,
                        MAKELPARAM(static_cast<WORD>(pos->cx), static_cast<WORD>(pos->cy)));
        return 0;
    }
    case WM_SETICON:
    case WM_GETICON: {
        // The window keeps its icons; nothing on the unit shows them.
        auto& table = WindowTable::Instance();
        std::lock_guard guard(table.Lock());
        LocalWindow* w = table.Find(window);
        if (!w) return 0;
        // WM_GETICON returns the slot's icon without changing it; WM_SETICON returns the icon it
        // replaced.
        HICON& slot = w->icons[wParam == ICON_BIG ? 1 : 0];
        const HICON old = slot;
        if (message == WM_SETICON) slot = reinterpret_cast<HICON>(lParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_MOUSEACTIVATE: return MA_ACTIVATE;
    case WM_CANCELMODE:
        // Capture is released only when this window holds it, so another window's capture
        // survives.
        if (GetCapture() == window) ReleaseCapture();
        return 0;
    case WM_SETCURSOR:
    case WM_SHOWWINDOW:
    case WM_COPYDATA:
    default: return 0;
    }
}
