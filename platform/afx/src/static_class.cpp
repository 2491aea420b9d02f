// "STATIC": text in its rectangle. It takes touches whatever its style (sliders, the task bar and
// tap shields are statics painted by their objects); with SS_NOTIFY a tap tells the parent.
#include "control_state.h"
#include "oz/afx/control_defs.h"
#include "wnd_state.h"

namespace oz::afx {
namespace {

struct StaticState {
    HFONT font = nullptr;
};

// Fills the client area with the brush from ControlBrush, then draws the window text word-wrapped,
// aligned by the style, in the control's font.
void Paint(HWND window, const StaticState& state)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(window, &paint);
    if (!dc) return;
    RECT client{};
    ::GetClientRect(window, &client);
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetBkMode(dc, TRANSPARENT);
    // ControlBrush sets owned when the brush is one this function must delete after use.
    bool owned = false;
    HBRUSH brush = ControlBrush(window, dc, WM_CTLCOLORSTATIC, RGB(192, 192, 192), owned);
    ::FillRect(dc, &client, brush);
    if (owned) ::DeleteObject(brush);
    const auto style = static_cast<DWORD>(::GetWindowLong(window, GWL_STYLE));
    const int length = ::GetWindowTextLength(window);
    if (length > 0) {
        // Leaves one extra slot for the terminator that GetWindowText writes; only the copied
        // count is drawn.
        std::u16string text(static_cast<size_t>(length) + 1, u'\0');
        const int copied = ::GetWindowText(window, text.data(), length + 1);
        UINT format = DT_WORDBREAK | DT_NOPREFIX;
        // The low two style bits hold the alignment; left alignment adds no flag.
        if ((style & 0x3u) == SS_CENTER) format |= DT_CENTER;
        if ((style & 0x3u) == SS_RIGHT) format |= DT_RIGHT;
        HGDIOBJ old = ::SelectObject(dc, ControlFont(state.font));
        ::DrawText(dc, text.data(), copied, &client, format);
        ::SelectObject(dc, old);
    }
    ::EndPaint(window, &paint);
}

}  // namespace

LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    StaticState* state = ManageState<StaticState>(window, message);
    // Without state for this window, the message goes to the default procedure.
    if (!state) return ::DefWindowProc(window, message, wParam, lParam);
    if (LRESULT font = 0; HandleFontMessage(window, *state, message, wParam, lParam, font)) return font;
    switch (message) {
    case WM_PAINT: Paint(window, *state); return 0;
    case WM_ERASEBKGND: return 1;  // painted with the text
    case WM_SETTEXT: {
        // The default procedure stores the text, and invalidating the window then repaints it.
        const LRESULT result = ::DefWindowProc(window, message, wParam, lParam);
        ::InvalidateRect(window, nullptr, TRUE);
        return result;
    }
    case WM_LBUTTONUP:
        // A tap reaches the parent only when the style has SS_NOTIFY; otherwise the button release
        // is still swallowed.
        if (::GetWindowLong(window, GWL_STYLE) & static_cast<LONG>(SS_NOTIFY)) NotifyParent(window, STN_CLICKED);
        return 0;
    default: return ::DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace oz::afx
