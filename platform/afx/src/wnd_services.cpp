// CWnd members over the window layer's services that need more than one call.
#include <string>

#include "oz/afx/dc.h"
#include "oz/afx/wnd.h"

namespace {

CString TextOf(HWND window)
{
    // The text is read into a buffer of length+1 to leave room for the terminator. The number of
    // characters actually copied is used, since it can be smaller than the reported length. An
    // empty window, or a failed read, gives an empty CString.
    const int length = ::GetWindowTextLength(window);
    if (length <= 0) return CString();
    std::u16string buffer(static_cast<size_t>(length) + 1, u'\0');
    const int copied = ::GetWindowText(window, buffer.data(), length + 1);
    return CString(buffer.data(), copied > 0 ? copied : 0);
}

}  // namespace

void CWnd::GetWindowText(CString& text) const { text = TextOf(m_hWnd); }

int CWnd::GetDlgItemText(int id, CString& text) const
{
    text = TextOf(::GetDlgItem(m_hWnd, id));
    return text.GetLength();
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned)
{
    CString text;
    // In signed mode the value is reinterpreted as an int, so 0xFFFFFFFF shows as "-1".
    if (isSigned)
        text.Format(u"%d", static_cast<int>(value));
    else
        text.Format(u"%u", value);
    SetDlgItemText(id, text);
}

UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const
{
    CString text;
    GetDlgItemText(id, text);
    text.Trim();
    // Returns 0 with translated FALSE for empty text, a bare sign, any non-digit, or a magnitude
    // above 0xFFFFFFFF. A sign is accepted only when isSigned, and negatives wrap, so "-1" gives
    // 0xFFFFFFFF.
    if (translated) *translated = FALSE;
    if (text.IsEmpty()) return 0;
    int i = 0;
    bool negative = false;
    if (isSigned && (text[0] == u'-' || text[0] == u'+')) {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i >= text.GetLength()) return 0;
    long long value = 0;
    for (; i < text.GetLength(); ++i) {
        const WCHAR c = text[i];
        if (c < u'0' || c > u'9') return 0;
        value = value * 10 + (c - u'0');
        // Checking after every digit keeps the long long from ever overflowing.
        if (value > 0xFFFFFFFFll) return 0;
    }
    if (translated) *translated = TRUE;
    return static_cast<UINT>(negative ? -value : value);
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags)
{
    const DWORD style = GetStyle();
    // Bits are removed before new ones are added, so a bit that appears in both ends up set.
    const DWORD changed = (style & ~remove) | add;
    // No change means FALSE, and nothing is written to the window.
    if (changed == style) return FALSE;
    ::SetWindowLong(m_hWnd, GWL_STYLE, static_cast<LONG>(changed));
    // Nonzero flags call SetWindowPos with size, position, z-order and activation all held, so
    // only the given flags (a frame refresh, say) take effect.
    if (flags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags)
{
    const DWORD style = GetExStyle();
    const DWORD changed = (style & ~remove) | add;
    if (changed == style) return FALSE;
    ::SetWindowLong(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(changed));
    if (flags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int width, int height, UINT flags)
{
    return ::SetWindowPos(m_hWnd, HwndOf(insertAfter), x, y, width, height, flags);
}

void CWnd::ClientToScreen(LPRECT rect) const
{
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&rect->left));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&rect->right));
}

void CWnd::ScreenToClient(LPRECT rect) const
{
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&rect->left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&rect->right));
}

void CWnd::CenterWindow(CWnd* alternateOwner)
{
    // The window centres on the screen by default, or on the alternate owner, or on its parent if
    // it is a child window. A child uses the parent's client coordinates as they stand, while a
    // pop-up shifts them to screen coordinates. In an area 0..800 wide, a window 200 wide lands at
    // x 300.
    RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    HWND around = HwndOf(alternateOwner);
    if (!around && (GetStyle() & WS_CHILD)) around = ::GetParent(m_hWnd);
    if (around) {
        ::GetClientRect(around, &area);
        if (!(GetStyle() & WS_CHILD)) {
            POINT origin{0, 0};
            ::ClientToScreen(around, &origin);
            ::OffsetRect(&area, origin.x, origin.y);
        }
    }
    RECT own{};
    ::GetWindowRect(m_hWnd, &own);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    ::SetWindowPos(m_hWnd, nullptr, area.left + (area.right - area.left - width) / 2,
                   area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::InvalidateRgn(CRgn* region, BOOL erase)
{
    ::InvalidateRgn(m_hWnd, region ? static_cast<HRGN>(*region) : nullptr, erase);
}

BOOL CWnd::RedrawWindow(LPCRECT rect, CRgn* region, UINT flags)
{
    return ::RedrawWindow(m_hWnd, rect, region ? static_cast<HRGN>(*region) : nullptr, flags);
}

// The CDC returned is a temporary wrapper that is freed with the other temporary objects when the
// queue goes idle. ReleaseDC must still be called to give back the device context.
CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
int CWnd::ReleaseDC(CDC* dc) { return dc ? ::ReleaseDC(m_hWnd, dc->m_hDC) : 0; }
