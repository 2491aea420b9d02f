/*
 * Shows an on-screen keyboard as a topmost popup that asks not to be activated, and turns a click
 * on one of its keys into a key press and release for whichever window has the focus. Painting and
 * hit testing both use the fixed layout of four rows of eleven places over an 800 × 180 pixel
 * area. CreateSipWindow registers the class and creates the window at y = 300.
 */
#include "oz/user/sip.h"

#include <array>
#include <string_view>

#include "ozgdi.h"
#include "ozuser.h"

namespace {

constexpr int kTop = 300;
constexpr int kHeight = 180;
constexpr int kWidth = 800;
constexpr int kRows = 4;
constexpr int kKeysPerRow = 11;

struct SipKey {
    char16_t label[6];
    BYTE vk;
};

// Four rows of eleven places; an empty label is a gap.
// clang-format off
constexpr std::array<std::array<SipKey, kKeysPerRow>, kRows> kLayout = {{
    {{{u"1", '1'}, {u"2", '2'}, {u"3", '3'}, {u"4", '4'}, {u"5", '5'}, {u"6", '6'}, {u"7", '7'}, {u"8", '8'},
      {u"9", '9'}, {u"0", '0'}, {u"Back", 0x08}}},
    {{{u"Q", 'Q'}, {u"W", 'W'}, {u"E", 'E'}, {u"R", 'R'}, {u"T", 'T'}, {u"Y", 'Y'}, {u"U", 'U'}, {u"I", 'I'},
      {u"O", 'O'}, {u"P", 'P'}, {u"", 0}}},
    {{{u"A", 'A'}, {u"S", 'S'}, {u"D", 'D'}, {u"F", 'F'}, {u"G", 'G'}, {u"H", 'H'}, {u"J", 'J'}, {u"K", 'K'},
      {u"L", 'L'}, {u"", 0}, {u"Enter", 0x0D}}},
    {{{u"Z", 'Z'}, {u"X", 'X'}, {u"C", 'C'}, {u"V", 'V'}, {u"B", 'B'}, {u"N", 'N'}, {u"M", 'M'}, {u"Space", ' '},
      {u".", 0xBE}, {u"", 0}, {u"", 0}}},
}};
// clang-format on

RECT KeyRect(int row, int column)
{
    // Integer division gives cells 800/11 = 72 pixels wide and 180/4 = 45 high. Each key is inset
    // by one pixel, so column 10 spans x 721..791, and the strip from 792 to 800 stays frame
    // colour.
    const int w = kWidth / kKeysPerRow;
    const int h = kHeight / kRows;
    return RECT{column * w + 1, row * h + 1, (column + 1) * w - 1, (row + 1) * h - 1};
}

void Paint(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT all{0, 0, kWidth, kHeight};
    HBRUSH frame = CreateSolidBrush(RGB(40, 40, 40));
    HBRUSH key = CreateSolidBrush(RGB(200, 200, 200));
    FillRect(dc, &all, frame);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kKeysPerRow; ++column) {
            const SipKey& k = kLayout[row][column];
            // Gaps (vk 0) are not drawn and show the frame colour.
            if (!k.vk) continue;
            RECT r = KeyRect(row, column);
            FillRect(dc, &r, key);
            DrawText(dc, k.label, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
    }
    // Both brushes are created on each paint, so they are deleted on each paint.
    DeleteObject(key);
    DeleteObject(frame);
    EndPaint(window, &paint);
}

LRESULT SipProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: Paint(window); return 0;
    case WM_LBUTTONDOWN: {
        // The int16_t cast keeps a negative client coordinate negative, so the range check below
        // rejects it.
        const int x = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam)));
        const int y = static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam)));
        // Hit testing scales by the whole width rather than using KeyRect. For example, x = 750
        // gives 8250/800 = column 10 and y = 100 gives 400/180 = row 2, which is Enter.
        const int row = y * kRows / kHeight;
        const int column = x * kKeysPerRow / kWidth;
        if (row < 0 || row >= kRows || column < 0 || column >= kKeysPerRow) return 0;
        const BYTE vk = kLayout[row][column].vk;
        // A click on a gap sends nothing.
        if (!vk) return 0;
        // The key goes where the focus is: this window never takes it.
        keybd_event(vk, 0, 0, 0);
        keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
        return 0;
    }
    // MA_NOACTIVATE keeps the click from moving activation here, so the injected key reaches the
    // window that had it.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace

HWND CreateSipWindow()
{
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = SipProc;
    windowClass.lpszClassName = u"SipWndClass";
    RegisterClass(&windowClass);  // a second keyboard of the process finds it there
    // The null parent and the WS_POPUP style make this a top-level popup at (0, 300), sized to the
    // area that painting and hit testing assume.
    return CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE, u"SipWndClass", u"", WS_POPUP, 0, kTop, kWidth, kHeight,
                          nullptr, nullptr, nullptr, nullptr);
}
