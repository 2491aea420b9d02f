// "LISTBOX": the list's default processing. It keeps strings (or item data), item heights, its
// selection and top index; tells the parent LBN_SELCHANGE after a tap on an item, LBN_DBLCLK on a
// double tap, LBN_SELCANCEL when a press ends outside the list, LBN_SETFOCUS and LBN_KILLFOCUS
// (all with LBS_NOTIFY); asks the parent for item heights (WM_MEASUREITEM: once for owner-draw
// fixed, per item for owner-draw variable) and has owner-drawn items drawn by it (WM_DRAWITEM).
#include <algorithm>
#include <string>
#include <vector>

#include "control_state.h"
#include "oz/afx/control_defs.h"
#include "wnd_state.h"

namespace oz::afx {
namespace {

// Holds one row: its text in string mode and its data otherwise (or as set by LB_SETITEMDATA). Its
// height is read only in owner-draw variable lists.
struct Item {
    std::u16string text;
    ULONG_PTR data = 0;
    int height = 0;
};

struct ListState {
    std::vector<Item> items;
    HFONT font = nullptr;
    int itemHeight = 0;  // of every item unless owner-draw variable
    // -1 means nothing is selected; top is the index of the row drawn at the client's top edge.
    int selection = -1;
    int top = 0;
    // Set by a press on an item and kept until release or loss of capture; selectionAtPress is
    // what a cancel restores.
    bool tracking = false;
    int selectionAtPress = -1;
};

DWORD Style(HWND window) { return static_cast<DWORD>(::GetWindowLong(window, GWL_STYLE)); }
bool Notifies(HWND window) { return (Style(window) & LBS_NOTIFY) != 0; }
bool Variable(DWORD style) { return (style & LBS_OWNERDRAWVARIABLE) != 0; }
bool Variable(HWND window) { return Variable(Style(window)); }
bool OwnerDraw(DWORD style) { return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
bool OwnerDraw(HWND window) { return OwnerDraw(Style(window)); }
// Plain lists always keep strings; owner-draw lists keep them only with LBS_HASSTRINGS, otherwise
// lParam is stored as item data.
bool HasStrings(DWORD style) { return !OwnerDraw(style) || (style & LBS_HASSTRINGS) != 0; }
bool HasStrings(HWND window) { return HasStrings(Style(window)); }
int Count(const ListState& s) { return static_cast<int>(s.items.size()); }
bool Valid(const ListState& s, int index) { return index >= 0 && index < Count(s); }

void Notify(HWND window, int code)
{
    if (Notifies(window)) NotifyParent(window, code);
}

int FontHeight(HFONT font)
{
    // A memory DC gives the font's metrics without a window; the height is at least 1, so every
    // row takes space.
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, ControlFont(font));
    TEXTMETRIC metrics{};
    ::GetTextMetrics(dc, &metrics);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    return std::max(1, static_cast<int>(metrics.tmHeight));
}

// Sends WM_MEASUREITEM synchronously to the parent, proposing the client width and the current
// fixed height. Whatever height the parent leaves, but at least 1, is the result.
int Measure(HWND window, const ListState& state, UINT index, ULONG_PTR data)
{
    MEASUREITEMSTRUCT measure{};
    measure.CtlType = ODT_LISTBOX;
    measure.CtlID = static_cast<UINT>(::GetDlgCtrlID(window));
    measure.itemID = index;
    RECT client{};
    ::GetClientRect(window, &client);
    measure.itemWidth = static_cast<UINT>(client.right);
    measure.itemHeight = static_cast<UINT>(state.itemHeight);
    measure.itemData = data;
    ::SendMessage(::GetParent(window), WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
    return std::max(1, static_cast<int>(measure.itemHeight));
}

int HeightOf(const ListState& state, int index, bool variable)
{
    // With variable heights the index must be valid.
    return variable ? state.items[static_cast<size_t>(index)].height : state.itemHeight;
}

// The item's rectangle in client coordinates (items above the top have negative ones).
RECT ItemRect(HWND window, const ListState& state, int index)
{
    RECT client{};
    ::GetClientRect(window, &client);
    const bool variable = Variable(window);
    // Sums the heights from the top row. With top 2 and a fixed height of 18, item 4 spans 36 to
    // 54 and item 0 spans -36 to -18.
    int y = 0;
    if (index >= state.top)
        for (int i = state.top; i < index; ++i) y += HeightOf(state, i, variable);
    else
        for (int i = index; i < state.top; ++i) y -= HeightOf(state, i, variable);
    return RECT{0, y, client.right, y + HeightOf(state, index, variable)};
}

// The item under a client point, or -1.
int ItemAt(HWND window, const ListState& state, POINT point)
{
    RECT client{};
    ::GetClientRect(window, &client);
    // Points outside the client area hit no row.
    if (!::PtInRect(&client, point)) return -1;
    const bool variable = Variable(window);
    int y = 0;
    for (int i = state.top; i < Count(state); ++i) {
        const int h = HeightOf(state, i, variable);
        if (point.y >= y && point.y < y + h) return i;
        y += h;
        // Stops at the first row that reaches the bottom; a point below the last row gives -1.
        if (y >= client.bottom) break;
    }
    return -1;
}

void EnsureVisible(HWND window, ListState& state, int index)
{
    if (!Valid(state, index)) return;
    // An item above the view becomes the top row.
    if (index < state.top) {
        state.top = index;
        return;
    }
    // For an item below the view, top moves down one row at a time until the item's bottom fits.
    // An item taller than the client area ends up as the top row.
    RECT client{};
    ::GetClientRect(window, &client);
    while (state.top < index && ItemRect(window, state, index).bottom > client.bottom) ++state.top;
}

void Select(HWND window, ListState& state, int index)
{
    // An unchanged selection causes no repaint. No notification is sent here; the callers decide.
    if (state.selection == index) return;
    state.selection = index;
    ::InvalidateRect(window, nullptr, TRUE);
}

void DrawItemOf(HWND window, const ListState& state, HDC dc, int index, const RECT& rect)
{
    const Item& item = state.items[static_cast<size_t>(index)];
    const bool selected = index == state.selection;
    if (OwnerDraw(window)) {
        DRAWITEMSTRUCT draw{};
        draw.CtlType = ODT_LISTBOX;
        draw.CtlID = static_cast<UINT>(::GetDlgCtrlID(window));
        draw.itemID = static_cast<UINT>(index);
        // The whole item is always drawn; ODS_FOCUS marks only the selected item, and only while
        // the list has focus.
        draw.itemAction = ODA_DRAWENTIRE;
        draw.itemState = (selected ? ODS_SELECTED : 0u) | (::GetFocus() == window && selected ? ODS_FOCUS : 0u) |
                         (::IsWindowEnabled(window) ? 0u : ODS_DISABLED);
        draw.hwndItem = window;
        draw.hDC = dc;
        draw.rcItem = rect;
        draw.itemData = item.data;
        ::SendMessage(::GetParent(window), WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
        return;
    }
    // Plain items are drawn with a navy highlight and white text when selected, black text
    // otherwise, 2 pixels in from the left.
    if (selected) {
        HBRUSH highlight = ::CreateSolidBrush(RGB(0, 0, 128));
        ::FillRect(dc, &rect, highlight);
        ::DeleteObject(highlight);
    }
    ::SetTextColor(dc, selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
    RECT text = rect;
    text.left += 2;
    ::DrawText(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text,
               DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void Paint(HWND window, const ListState& state)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(window, &paint);
    if (!dc) return;
    RECT client{};
    ::GetClientRect(window, &client);
    bool owned = false;
    // The parent may supply the background brush through WM_CTLCOLORLISTBOX; a brush that
    // ControlBrush reports as owned is freed right after the fill.
    HBRUSH brush = ControlBrush(window, dc, WM_CTLCOLORLISTBOX, RGB(255, 255, 255), owned);
    ::FillRect(dc, &client, brush);
    if (owned) ::DeleteObject(brush);
    ::SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old = ::SelectObject(dc, ControlFont(state.font));
    for (int i = state.top; i < Count(state); ++i) {
        const RECT rect = ItemRect(window, state, i);
        // Rows are drawn from the top until one starts below the client area.
        if (rect.top >= client.bottom) break;
        DrawItemOf(window, state, dc, i, rect);
    }
    ::SelectObject(dc, old);
    // The border is drawn after the rows, so no row covers it.
    if (Style(window) & WS_BORDER) FrameBlack(dc, client);
    ::EndPaint(window, &paint);
}

LRESULT Insert(HWND window, ListState& state, int index, LPARAM lParam)
{
    // Read once: a folder's thousands of rows go through here one by one.
    const DWORD style = Style(window);
    Item item;
    if (HasStrings(style)) {
        const auto* text = reinterpret_cast<LPCWSTR>(lParam);
        // A null string is rejected with LB_ERR before anything changes.
        if (!text) return LB_ERR;
        item.text = text;
    } else {
        item.data = static_cast<ULONG_PTR>(lParam);
    }
    // Out-of-range indexes, including the -1 from LB_ADDSTRING, append at the end.
    if (index < 0 || index > Count(state)) index = Count(state);
    // The parent measures the row under its final index before it is inserted. It gets lParam as
    // item data in both modes, so in string mode that value is the text pointer.
    if (Variable(style))
        item.height = Measure(window, state, static_cast<UINT>(index),
                              HasStrings(style) ? static_cast<ULONG_PTR>(lParam) : item.data);
    state.items.insert(state.items.begin() + index, std::move(item));
    // A selection at or below the new row moves down with it, so the same item stays selected.
    if (state.selection >= index) ++state.selection;
    ::InvalidateRect(window, nullptr, TRUE);
    // The result is the index the row actually got.
    return index;
}

// Coordinates are signed 16-bit, so points left of or above the client area are negative.
POINT PointOf(LPARAM lParam) { return POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))}; }

void MoveSelection(HWND window, ListState& state, int index)
{
    if (Count(state) == 0) return;
    // Moves past either end stop at the first or last row; -2, from VK_UP with no selection,
    // becomes 0.
    index = std::clamp(index, 0, Count(state) - 1);
    if (index == state.selection) return;
    Select(window, state, index);
    EnsureVisible(window, state, index);
    // Keyboard moves notify at once, unlike taps, which wait for release.
    Notify(window, LBN_SELCHANGE);
}

}  // namespace

LRESULT ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ListState* state = ManageState<ListState>(window, message);
    if (!state) return ::DefWindowProc(window, message, wParam, lParam);
    ListState& s = *state;
    switch (message) {
    case WM_CREATE:
        // The default fixed height is the font's plus 2 pixels; owner-draw fixed lists ask the
        // parent once, with index 0 and no data.
        s.itemHeight = FontHeight(nullptr) + 2;
        if (Style(window) & LBS_OWNERDRAWFIXED) s.itemHeight = Measure(window, s, 0, 0);
        return 0;
    case WM_PAINT: Paint(window, s); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wParam);
        // Owner-draw lists keep their measured height; a nonzero lParam asks for a redraw.
        if (!OwnerDraw(window)) s.itemHeight = FontHeight(s.font) + 2;
        if (lParam) ::InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font);

    // ---- Items ----
    case LB_ADDSTRING: return Insert(window, s, -1, lParam);
    case LB_INSERTSTRING: return Insert(window, s, static_cast<int>(static_cast<INT_PTR>(wParam)), lParam);
    case LB_DELETESTRING: {
        const int index = static_cast<int>(wParam);
        if (!Valid(s, index)) return LB_ERR;
        s.items.erase(s.items.begin() + index);
        // Deleting the selected row leaves nothing selected; a selection below the deleted row
        // shifts up by one.
        if (s.selection == index)
            s.selection = -1;
        else if (s.selection > index)
            --s.selection;
        // top stays on an existing row, or at 0 when the list is empty.
        if (s.top >= Count(s)) s.top = std::max(0, Count(s) - 1);
        ::InvalidateRect(window, nullptr, TRUE);
        // Returns the number of rows left.
        return Count(s);
    }
    // Clears all rows, the selection and the scroll position without notifying the parent.
    case LB_RESETCONTENT:
        s.items.clear();
        s.selection = -1;
        s.top = 0;
        ::InvalidateRect(window, nullptr, TRUE);
        return 0;
    case LB_GETCOUNT: return Count(s);
    case LB_GETTEXT: {
        const int index = static_cast<int>(wParam);
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        if (!Valid(s, index) || !buffer) return LB_ERR;
        const Item& item = s.items[static_cast<size_t>(index)];
        // Without strings, the item data is written as a pointer-sized value and its size is
        // returned.
        if (!HasStrings(window)) {
            *reinterpret_cast<ULONG_PTR*>(buffer) = item.data;
            return sizeof(ULONG_PTR);
        }
        // The buffer must hold the text plus a terminator; LB_GETTEXTLEN gives the length without
        // the terminator.
        std::copy(item.text.begin(), item.text.end(), buffer);
        buffer[item.text.size()] = 0;
        return static_cast<LRESULT>(item.text.size());
    }
    case LB_GETTEXTLEN: {
        const int index = static_cast<int>(wParam);
        if (!Valid(s, index)) return LB_ERR;
        return HasStrings(window) ? static_cast<LRESULT>(s.items[static_cast<size_t>(index)].text.size())
                                  : static_cast<LRESULT>(sizeof(ULONG_PTR));
    }
    case LB_GETITEMDATA: {
        const int index = static_cast<int>(wParam);
        return Valid(s, index) ? static_cast<LRESULT>(s.items[static_cast<size_t>(index)].data) : LB_ERR;
    }
    case LB_SETITEMDATA: {
        const int index = static_cast<int>(wParam);
        if (!Valid(s, index)) return LB_ERR;
        s.items[static_cast<size_t>(index)].data = static_cast<ULONG_PTR>(lParam);
        return 0;
    }
    case LB_GETITEMHEIGHT: {
        const int index = static_cast<int>(wParam);
        if (Variable(window)) return Valid(s, index) ? s.items[static_cast<size_t>(index)].height : LB_ERR;
        return s.itemHeight;
    }
    case LB_SETITEMHEIGHT: {
        // The height comes from the low word of lParam; variable lists set one row's height, other
        // lists the shared height.
        const int height = LOWORD(lParam);
        if (height <= 0) return LB_ERR;
        if (Variable(window)) {
            const int index = static_cast<int>(wParam);
            if (!Valid(s, index)) return LB_ERR;
            s.items[static_cast<size_t>(index)].height = height;
        } else {
            s.itemHeight = height;
        }
        ::InvalidateRect(window, nullptr, TRUE);
        return 0;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: {
        const auto* text = reinterpret_cast<LPCWSTR>(lParam);
        if (!text || !HasStrings(window) || s.items.empty()) return LB_ERR;
        const std::u16string wanted(text);
        // The search begins after start and wraps, and -1 starts at row 0. With 5 rows and start 3
        // the order is 4, 0, 1, 2, 3.
        const int start = static_cast<int>(static_cast<INT_PTR>(wParam));
        for (int n = 1; n <= Count(s); ++n) {
            const int i = ((start < 0 ? -1 : start) + n) % Count(s);
            const std::u16string& t = s.items[static_cast<size_t>(i)].text;
            // LB_FINDSTRING matches a case-sensitive prefix, and a wanted text longer than the row
            // never matches. An empty string matches the first row searched.
            if (message == LB_FINDSTRINGEXACT ? t == wanted : t.compare(0, wanted.size(), wanted) == 0) return i;
        }
        return LB_ERR;
    }

    // ---- Selection and scrolling ----
    case LB_GETCURSEL: return s.selection;
    case LB_SETCURSEL: {
        const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
        // An invalid index, -1 included, clears the selection and returns LB_ERR. Changes made by
        // the program send no LBN_SELCHANGE.
        if (!Valid(s, index)) {
            Select(window, s, -1);
            return LB_ERR;
        }
        Select(window, s, index);
        EnsureVisible(window, s, index);
        return index;
    }
    case LB_GETSEL:
        return Valid(s, static_cast<int>(wParam)) ? (static_cast<int>(wParam) == s.selection ? 1 : 0) : LB_ERR;
    case LB_GETTOPINDEX: return s.top;
    case LB_SETTOPINDEX: {
        const int index = static_cast<int>(wParam);
        // Index 0 is accepted even on an empty list.
        if (index < 0 || (index >= Count(s) && index != 0)) return LB_ERR;
        s.top = index;
        ::InvalidateRect(window, nullptr, TRUE);
        return 0;
    }
    case LB_GETITEMRECT: {
        auto* rect = reinterpret_cast<LPRECT>(lParam);
        const int index = static_cast<int>(wParam);
        if (!rect || !Valid(s, index)) return LB_ERR;
        *rect = ItemRect(window, s, index);
        return 0;
    }
    case LB_ITEMFROMPOINT: {
        const int index = ItemAt(window, s, PointOf(lParam));
        // A high word of 0 means the point is on that row.
        if (index >= 0) return MAKELONG(static_cast<WORD>(index), 0);
        // A high word of 1 means the point is on no row; the low word then holds the last index,
        // or 0 when the list is empty.
        return MAKELONG(static_cast<WORD>(std::max(0, Count(s) - 1)), 1);
    }
    case WM_VSCROLL: {
        int top = s.top;
        switch (LOWORD(wParam)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        // A page is 5 rows.
        case SB_PAGEUP: top -= 5; break;
        case SB_PAGEDOWN: top += 5; break;
        case SB_THUMBPOSITION:
        // The thumb position in the high word of wParam is taken as a row index.
        case SB_THUMBTRACK: top = HIWORD(wParam); break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = Count(s) - 1; break;
        default: break;
        }
        // Keeps the top row within the list.
        top = std::clamp(top, 0, std::max(0, Count(s) - 1));
        if (top != s.top) {
            s.top = top;
            ::InvalidateRect(window, nullptr, TRUE);
        }
        return 0;
    }

    // ---- Touch, keys, focus ----
    case WM_LBUTTONDOWN: {
        // Focus is taken even when the press lands off all rows.
        if (::GetFocus() != window) ::SetFocus(window);
        const int index = ItemAt(window, s, PointOf(lParam));
        if (index < 0) return 0;
        // Capture keeps moves and the release coming here after the finger leaves the list. The
        // selection follows at once, but LBN_SELCHANGE waits for the release.
        s.tracking = true;
        s.selectionAtPress = s.selection;
        ::SetCapture(window);
        Select(window, s, index);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s.tracking) {
            const int index = ItemAt(window, s, PointOf(lParam));
            // Sliding onto another row selects it; off all rows, the last selected one stays.
            if (index >= 0) Select(window, s, index);
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!s.tracking) return 0;
        // tracking is cleared before ReleaseCapture, so the WM_CAPTURECHANGED it brings does not
        // cancel the press.
        s.tracking = false;
        ::ReleaseCapture();
        RECT client{};
        ::GetClientRect(window, &client);
        // Releasing outside restores the selection held before the press and sends LBN_SELCANCEL.
        if (!::PtInRect(&client, PointOf(lParam))) {
            Select(window, s, s.selectionAtPress);
            Notify(window, LBN_SELCANCEL);
            return 0;
        }
        // Sent after any release inside the list, even when the selection did not change.
        Notify(window, LBN_SELCHANGE);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        // A double tap starts no tracking, so the release after it returns early in WM_LBUTTONUP.
        const int index = ItemAt(window, s, PointOf(lParam));
        if (index < 0) return 0;
        Select(window, s, index);
        Notify(window, LBN_DBLCLK);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // lParam is the window taking capture; losing capture to another window mid-press cancels
        // the press like a release outside.
        if (s.tracking && reinterpret_cast<HWND>(lParam) != window) {
            s.tracking = false;
            Select(window, s, s.selectionAtPress);
            Notify(window, LBN_SELCANCEL);
        }
        return 0;
    case WM_KEYDOWN:
        switch (wParam) {
        // From no selection, both up and down land on row 0 through MoveSelection's clamp.
        case VK_UP: MoveSelection(window, s, s.selection - 1); break;
        case VK_DOWN: MoveSelection(window, s, s.selection + 1); break;
        case VK_HOME: MoveSelection(window, s, 0); break;
        case VK_END: MoveSelection(window, s, Count(s) - 1); break;
        default: break;
        }
        return 0;
    // Repaints so that owner-drawn items gain or lose ODS_FOCUS.
    case WM_SETFOCUS:
        ::InvalidateRect(window, nullptr, TRUE);
        Notify(window, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        ::InvalidateRect(window, nullptr, TRUE);
        Notify(window, LBN_KILLFOCUS);
        return 0;
    default: return ::DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace oz::afx
