// "EDIT": a single-line field. Its text is the window's text; every change, typed or set by the
// program, tells the parent EN_CHANGE at once (synchronously). ES_NUMBER takes digits only,
// ES_READONLY takes no typing.
#include <algorithm>
#include <string>

#include "control_state.h"
#include "oz/afx/control_defs.h"
#include "wnd_state.h"

namespace oz::afx {
namespace {

// Per-window state of the field; the text itself lives in the window text, not here.
struct EditState {
    HFONT font = nullptr;
    // EM_LIMITTEXT with zero puts this default back; only typing is checked against it.
    int limit = 0x7FFE;
    // The selection is kept as UTF-16 offsets into the text, and equal start and end mean a bare
    // caret. The text can change under them, so every reader clamps them first.
    int selStart = 0;
    int selEnd = 0;
};

DWORD Style(HWND window) { return static_cast<DWORD>(::GetWindowLong(window, GWL_STYLE)); }

// Sizes a string from GetWindowTextLength plus room for the terminator, then trims it to the count
// actually copied. An empty or failed read gives an empty string.
std::u16string Text(HWND window)
{
    const int length = ::GetWindowTextLength(window);
    if (length <= 0) return {};
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    const int copied = ::GetWindowText(window, text.data(), length + 1);
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return text;
}

// Goes to DefWindowProc directly, not through EditProc's WM_SETTEXT case. This way the caret lands
// at the given position instead of the end, and EN_CHANGE is sent once, after the caret is set.
void Store(HWND window, EditState& state, const std::u16string& text, int caret)
{
    ::DefWindowProc(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    state.selStart = state.selEnd = caret;
    ::InvalidateRect(window, nullptr, TRUE);
    NotifyParent(window, EN_CHANGE);
}

void Paint(HWND window, const EditState& state)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(window, &paint);
    if (!dc) return;
    RECT client{};
    ::GetClientRect(window, &client);
    const DWORD style = Style(window);
    // A read-only field asks the parent for colours with WM_CTLCOLORSTATIC and defaults to gray;
    // an editable one asks with WM_CTLCOLOREDIT and defaults to white.
    const bool readOnly = (style & ES_READONLY) != 0;
    bool owned = false;
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetBkMode(dc, TRANSPARENT);
    HBRUSH brush = ControlBrush(window, dc, readOnly ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                                readOnly ? RGB(192, 192, 192) : RGB(255, 255, 255), owned);
    ::FillRect(dc, &client, brush);
    // When ControlBrush reports the brush as owned, it was made for this paint and is freed here.
    if (owned) ::DeleteObject(brush);
    if (style & WS_BORDER) FrameBlack(dc, client);
    const std::u16string text = Text(window);
    RECT area = client;
    ::InflateRect(&area, -3, -1);
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    // Only ES_CENTER and ES_RIGHT in the low two style bits change the alignment; any other value
    // draws from the left.
    if ((style & 0x3u) == ES_CENTER) format |= DT_CENTER;
    if ((style & 0x3u) == ES_RIGHT) format |= DT_RIGHT;
    HGDIOBJ old = ::SelectObject(dc, ControlFont(state.font));
    if (!text.empty()) ::DrawText(dc, text.c_str(), static_cast<int>(text.size()), &area, format);
    ::SelectObject(dc, old);
    ::EndPaint(window, &paint);
}

void Type(HWND window, EditState& state, WCHAR c)
{
    const DWORD style = Style(window);
    if (style & ES_READONLY) return;
    std::u16string text = Text(window);
    // Clamps start to the text and end to between start and the text's length, so erase and
    // replace stay in range even after the program set shorter text.
    const auto start = static_cast<size_t>(std::min<int>(state.selStart, static_cast<int>(text.size())));
    const auto end =
        static_cast<size_t>(std::clamp<int>(state.selEnd, static_cast<int>(start), static_cast<int>(text.size())));
    // Backspace removes the selection if there is one, else the character before the caret. At
    // offset 0 with no selection nothing changes and no EN_CHANGE is sent.
    if (c == u'\b') {
        if (start != end) {
            text.erase(start, end - start);
            Store(window, state, text, static_cast<int>(start));
        } else if (start > 0) {
            text.erase(start - 1, 1);
            Store(window, state, text, static_cast<int>(start - 1));
        }
        return;
    }
    if (c < 0x20) return;  // return, escape, tab: nothing in a single line
    if ((style & ES_NUMBER) && (c < u'0' || c > u'9')) return;
    // This is the length the text would have once the selection is replaced. With 10 characters, 2
    // selected and a limit of 9, 8 < 9 lets the character in, and the result has 9 characters.
    if (static_cast<int>(text.size() - (end - start)) >= state.limit) return;
    text.replace(start, end - start, 1, c);
    Store(window, state, text, static_cast<int>(start + 1));
}

}  // namespace

LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Without state the message gets only the default processing.
    EditState* state = ManageState<EditState>(window, message);
    if (!state) return ::DefWindowProc(window, message, wParam, lParam);
    if (LRESULT font = 0; HandleFontMessage(window, *state, message, wParam, lParam, font)) return font;
    switch (message) {
    case WM_PAINT: Paint(window, *state); return 0;
    // Paint fills the whole client area, so no separate erase is needed.
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT: {
        const LRESULT result = ::DefWindowProc(window, message, wParam, lParam);
        const int length = ::GetWindowTextLength(window);
        // Text set by the program leaves the caret at its end with nothing selected.
        state->selStart = state->selEnd = length;
        ::InvalidateRect(window, nullptr, TRUE);
        NotifyParent(window, EN_CHANGE);
        return result;
    }
    case WM_CHAR: Type(window, *state, static_cast<WCHAR>(wParam)); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A tap only takes focus; the caret does not move to the tapped place.
        if (::GetFocus() != window) ::SetFocus(window);
        return 0;
    case WM_SETFOCUS: NotifyParent(window, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: NotifyParent(window, EN_KILLFOCUS); return 0;
    case EM_GETSEL:
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(state->selStart);
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(state->selEnd);
        // Both offsets also come packed into the result, each cut to 16 bits.
        return MAKELONG(static_cast<WORD>(state->selStart), static_cast<WORD>(state->selEnd));
    case EM_SETSEL: {
        const int length = ::GetWindowTextLength(window);
        int start = static_cast<int>(static_cast<INT_PTR>(wParam));
        int end = static_cast<int>(lParam);
        if (start < 0) {
            start = end = length;  // -1: no selection, caret at the end
        }
        // An end below zero or past the text becomes the length, and a start past it is cut to the
        // length. A reversed pair is swapped: (5, 2) on 4 characters becomes 4 and 2, then 2 to 4.
        if (end < 0 || end > length) end = length;
        start = std::min(start, length);
        if (start > end) std::swap(start, end);
        state->selStart = start;
        state->selEnd = end;
        return 0;
    }
    case EM_REPLACESEL: {
        const auto* insert = reinterpret_cast<LPCWSTR>(lParam);
        // A null string changes nothing and sends no EN_CHANGE.
        if (!insert) return 0;
        std::u16string text = Text(window);
        const auto start = static_cast<size_t>(std::min<int>(state->selStart, static_cast<int>(text.size())));
        const auto end =
            static_cast<size_t>(std::clamp<int>(state->selEnd, static_cast<int>(start), static_cast<int>(text.size())));
        const std::u16string added(insert);
        text.replace(start, end - start, added);
        // The caret goes after the inserted text; the typing limit is not applied on this path.
        Store(window, *state, text, static_cast<int>(start + added.size()));
        return 0;
    }
    case EM_LIMITTEXT: state->limit = wParam ? static_cast<int>(wParam) : 0x7FFE; return 0;
    // Flips only the ES_READONLY bit. Paint and Type read the style each time, so the change shows
    // on the next paint and applies to the next key.
    case EM_SETREADONLY: {
        const DWORD style = Style(window);
        ::SetWindowLong(window, GWL_STYLE, static_cast<LONG>(wParam ? style | ES_READONLY : style & ~ES_READONLY));
        ::InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    }
    default: return ::DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace oz::afx
