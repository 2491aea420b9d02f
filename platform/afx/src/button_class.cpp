// "BUTTON": push buttons (dialog templates' OK and Cancel, calculator keys), check boxes, and
// owner-drawn buttons whose parent draws them. A press and a release inside tell the parent
// BN_CLICKED.
#include "control_state.h"
#include "oz/afx/control_defs.h"
#include "wnd_state.h"

namespace oz::afx {
namespace {

// pressed drives the sunken look, and tracking is set while a left press that began on the button
// holds the capture. check holds a BST_ value.
struct ButtonState {
    HFONT font = nullptr;
    bool pressed = false;
    bool tracking = false;
    int check = BST_UNCHECKED;
};

// Only the type bits are kept, so other style bits never disturb comparisons with BS_OWNERDRAW or
// BS_AUTOCHECKBOX.
DWORD Kind(HWND window) { return static_cast<DWORD>(::GetWindowLong(window, GWL_STYLE)) & BS_TYPEMASK; }

void Paint(HWND window, const ButtonState& state)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(window, &paint);
    if (!dc) return;
    RECT client{};
    ::GetClientRect(window, &client);
    // An owner-drawn button draws nothing itself: the parent gets WM_DRAWITEM for the whole client
    // rectangle, and EndPaint still runs before returning.
    if (Kind(window) == BS_OWNERDRAW) {
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_BUTTON;
        item.CtlID = static_cast<UINT>(::GetDlgCtrlID(window));
        item.itemAction = ODA_DRAWENTIRE;
        // ODS_SELECTED mirrors the pressed look and ODS_DISABLED the enabled state, so the parent
        // can draw both.
        item.itemState = (state.pressed ? ODS_SELECTED : 0u) | (::IsWindowEnabled(window) ? 0u : ODS_DISABLED);
        item.hwndItem = window;
        item.hDC = dc;
        item.rcItem = client;
        ::SendMessage(::GetParent(window), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
        ::EndPaint(window, &paint);
        return;
    }
    // The face is darker while pressed. The brush is deleted right after the fill because nothing
    // keeps it.
    HBRUSH face = ::CreateSolidBrush(state.pressed ? RGB(128, 128, 128) : RGB(192, 192, 192));
    ::FillRect(dc, &client, face);
    ::DeleteObject(face);
    FrameBlack(dc, client);
    const int length = ::GetWindowTextLength(window);
    if (length > 0) {
        // One extra unit holds the terminator, and copied, not length, is the count drawn, so only
        // text actually returned is shown.
        std::u16string text(static_cast<size_t>(length) + 1, u'\0');
        const int copied = ::GetWindowText(window, text.data(), length + 1);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ::IsWindowEnabled(window) ? RGB(0, 0, 0) : RGB(128, 128, 128));
        // The previous font is kept and selected back once the text is drawn.
        HGDIOBJ old = ::SelectObject(dc, ControlFont(state.font));
        RECT textRect = client;
        // A check box draws its mark at the left edge only when checked, then shifts the label 24
        // pixels right so the two never overlap.
        if (Kind(window) == BS_CHECKBOX || Kind(window) == BS_AUTOCHECKBOX) {
            if (state.check == BST_CHECKED) ::DrawText(dc, u"[x]", 3, &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            textRect.left += 24;
            ::DrawText(dc, text.data(), copied, &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        } else {
            ::DrawText(dc, text.data(), copied, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        ::SelectObject(dc, old);
    }
    ::EndPaint(window, &paint);
}

// The coordinates are signed 16-bit, so a captured point left of the button (low word 0xFFFB gives
// -5) falls outside instead of far to the right.
bool Inside(HWND window, LPARAM lParam)
{
    RECT client{};
    ::GetClientRect(window, &client);
    const POINT point{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    return ::PtInRect(&client, point) != FALSE;
}

// The button is repainted only on a real change, so mouse moves that keep the same state cause no
// redraws.
void SetPressed(HWND window, ButtonState& state, bool pressed)
{
    if (state.pressed == pressed) return;
    state.pressed = pressed;
    ::InvalidateRect(window, nullptr, TRUE);
}

}  // namespace

LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ButtonState* state = ManageState<ButtonState>(window, message);
    if (!state) return ::DefWindowProc(window, message, wParam, lParam);
    // Font messages are answered before the switch, through the shared helper.
    if (LRESULT font = 0; HandleFontMessage(window, *state, message, wParam, lParam, font)) return font;
    switch (message) {
    case WM_PAINT: Paint(window, *state); return 0;
    // Paint fills the whole client area, so skipping the erase avoids a flash.
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT: {
        const LRESULT result = ::DefWindowProc(window, message, wParam, lParam);
        ::InvalidateRect(window, nullptr, TRUE);
        return result;
    }
    // A double click counts as another press, so a quick second tap still clicks.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        state->tracking = true;
        ::SetCapture(window);
        SetPressed(window, *state, true);
        return 0;
    case WM_MOUSEMOVE:
        if (state->tracking) SetPressed(window, *state, Inside(window, lParam));
        return 0;
    case WM_LBUTTONUP: {
        if (!state->tracking) return 0;
        state->tracking = false;
        // Whether the release counts is decided before the capture is released. tracking is
        // already false, so the WM_CAPTURECHANGED caused by ReleaseCapture changes nothing.
        const bool clicked = Inside(window, lParam);
        SetPressed(window, *state, false);
        ::ReleaseCapture();
        if (clicked) {
            // Only an automatic check box toggles itself; a plain BS_CHECKBOX waits for its parent
            // to send BM_SETCHECK.
            if (Kind(window) == BS_AUTOCHECKBOX) {
                state->check = state->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
                ::InvalidateRect(window, nullptr, TRUE);
            }
            // BN_CLICKED comes after the toggle, so a parent that asks BM_GETCHECK sees the new
            // state.
            NotifyParent(window, BN_CLICKED);
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        // If another window takes the capture, the press is dropped with no click.
        if (state->tracking && reinterpret_cast<HWND>(lParam) != window) {
            state->tracking = false;
            SetPressed(window, *state, false);
        }
        return 0;
    case BM_GETCHECK: return state->check;
    case BM_SETCHECK:
        state->check = static_cast<int>(wParam);
        ::InvalidateRect(window, nullptr, TRUE);
        return 0;
    // BST_PUSHED is ORed with the check value, so both can be read from one answer.
    case BM_GETSTATE: return (state->pressed ? BST_PUSHED : 0) | state->check;
    case BM_SETSTATE: SetPressed(window, *state, wParam != 0); return 0;
    // The text colour and ODS_DISABLED depend on the enabled state, so a change needs a repaint.
    case WM_ENABLE: ::InvalidateRect(window, nullptr, TRUE); return 0;
    default: return ::DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace oz::afx
