// The task bar's picture: the skin's background, the route icon and the volume figure, composed
// off screen and shown in one copy. The pictures are read at every paint, so a new skin on the
// flash shows at the next one.
#include "TaskBar.h"

#include "Velvix.h"
#include "common.h"

namespace {

LPCTSTR const ICON_FOLDER = _T("\\NAND Flash\\SKIN\\Common\\img\\");
LPCTSTR const DIGITS_PICTURE = _T("\\NAND Flash\\skin\\Common\\img\\timedatenum.bmp");
// Pixels of this colour in a picture are the ones TransparentImage leaves out, so whatever was
// drawn before shows through them.
constexpr COLORREF KEY = RGB(255, 0, 255);

}  // namespace

void CTaskBar::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty()) return;

    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap buffer;
    // The bitmap is made compatible with the screen DC rather than with memory, whose default
    // bitmap is monochrome, so the buffer gets the screen's colour format.
    buffer.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
    // The old bitmap is put back at the end so that buffer, destroyed before memory, is never
    // deleted while it is still selected.
    CBitmap* old = memory.SelectObject(&buffer);

    // Later drawing covers earlier drawing, so the skin goes first and the icon and the figure go
    // over it, all in the buffer before the single copy to the screen.
    if (m_pSkin) m_pSkin->Draw(&memory, nullptr);
    const TaskBarIconPictures& icon = TASKBAR_ICONS[m_nIconState];
    DrawTransparentBitmap(&memory, CString(ICON_FOLDER) + (m_bPressed ? icon.pressed : icon.normal), 0, 0);
    DrawVolume(&memory);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);

    memory.SelectObject(old);
}

CSize CTaskBar::DrawTransparentBitmap(CDC* dc, LPCTSTR path, int x, int y)
{
    const HBITMAP picture = SHLoadDIBitmap(path);
    if (!picture) return CSize(0, 0);
    BITMAP info{};
    ::GetObject(picture, sizeof info, &info);
    const int width = info.bmWidth;
    // A top-down DIB reports a negative height, so the size used is its absolute value.
    const int height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    TransparentImage(dc->GetSafeHdc(), x, y, width, height, picture, 0, 0, width, height, KEY);
    ::DeleteObject(picture);
    return CSize(width, height);
}

void CTaskBar::DrawBitmapCell(CDC* dc, LPCTSTR path, int x, int y, int cellX, int cellY, int width, int height)
{
    const HBITMAP picture = SHLoadDIBitmap(path);
    if (!picture) return;
    TransparentImage(dc->GetSafeHdc(), x, y, width, height, picture, cellX, cellY, width, height, KEY);
    ::DeleteObject(picture);
}

void CTaskBar::DrawVolume(CDC* dc)
{
    DWORD stored = 9;
    CCommon::ReadSetting(SETTING_SETUP_VOLUME, 4, &stored);
    // Stored 9 gives level 9, figure 81 and two digits: 8 at x 96 and 1 at x 109. Level 11 or more
    // shows 100 as three digits.
    const TaskBarFigureLayout layout = TaskBarFigureDigits(TaskBarVolumeFigure(TaskBarVolumeLevel(stored)));
    for (int i = 0; i < layout.count; ++i) {
        const TaskBarFigureDigit& d = layout.digits[i];
        // The source x is the digit times the cell width, so the digits picture holds its cells
        // side by side starting from 0.
        DrawBitmapCell(dc, DIGITS_PICTURE, d.x, TASKBAR_DIGIT_Y, TASKBAR_DIGIT_WIDTH * d.digit, 0, TASKBAR_DIGIT_WIDTH,
                       TASKBAR_DIGIT_HEIGHT);
    }
}
