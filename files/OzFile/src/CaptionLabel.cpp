/*
 * Draws a caption window as yellow text in a bold font over a bitmap copy of the parent's pixels,
 * which CaptureBackground takes from the parent's DC at the given rectangle. Each paint composes
 * the background and text in an off-screen bitmap, then copies it to the screen in one BitBlt.
 * When the text is wider than the client area and scrolling is on, the paint arms a timer and
 * advances m_nOffset by NextScrollOffset. Each tick only invalidates, so the next paint moves the
 * text again. SetText and a disabling EnableScroll put the offset back at zero.
 */
#include "CaptionLabel.h"

#include "ScrollStep.h"

namespace {

constexpr UINT_PTR kScrollTimer = 1;
constexpr COLORREF kYellow = 0x00FFFF;

}  // namespace

BEGIN_MESSAGE_MAP(CCaptionLabel, CWnd)
    ON_WM_PAINT()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CCaptionLabel::~CCaptionLabel() { FreeBackground(); }

BOOL CCaptionLabel::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                           LPVOID param)
{
    // A re-created window starts its text at the left edge rather than at the old window's scroll
    // position.
    m_nOffset = 0;
    return CWnd::Create(className, windowName, style, rect, parent, id, param);
}

BOOL CCaptionLabel::DestroyWindow()
{
    FreeBackground();
    return CWnd::DestroyWindow();
}

// The old bitmap is selected back before DeleteDC, so m_bmBackground is no longer in a DC when
// DeleteObject runs. The destructor, DestroyWindow and every new capture call this, so repeated
// captures free the previous copy first.
void CCaptionLabel::FreeBackground()
{
    if (m_dcBackground.m_hDC) {
        if (m_hOldBitmap) ::SelectObject(m_dcBackground.m_hDC, m_hOldBitmap);
        m_dcBackground.DeleteDC();
    }
    m_hOldBitmap = nullptr;
    m_bmBackground.DeleteObject();
}

void CCaptionLabel::SetText(const CString& text)
{
    m_nOffset = 0;
    m_strText = text;
    if (m_hWnd) {
        // The window's text is the caption's, for whoever reads it from outside.
        SetWindowText(text);
        Invalidate(FALSE);
    }
}

void CCaptionLabel::EnableScroll(int value)
{
    m_bScroll = value != 0;
    // Enabling only repaints. Disabling just zeroes the offset; the next paint then draws at 0 and
    // kills the timer.
    if (value) {
        if (m_hWnd) Invalidate(FALSE);
    } else {
        m_nOffset = 0;
    }
}

void CCaptionLabel::CaptureBackground(CDC* parentDC, const CRect& rect)
{
    FreeBackground();
    if (!m_dcBackground.CreateCompatibleDC(parentDC)) return;
    m_bmBackground.CreateCompatibleBitmap(parentDC, rect.Width(), rect.Height());
    m_hOldBitmap = ::SelectObject(m_dcBackground.m_hDC, m_bmBackground.m_hObject);
    m_dcBackground.BitBlt(0, 0, rect.Width(), rect.Height(), parentDC, rect.left, rect.top, SRCCOPY);
}

void CCaptionLabel::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    const int w = client.Width();
    const int h = client.Height();
    // Empty text shows the captured background alone, and nothing at all if none was captured.
    if (m_strText.IsEmpty()) {
        if (m_dcBackground.m_hDC) dc.BitBlt(0, 0, w, h, &m_dcBackground, 0, 0, SRCCOPY);
        return;
    }
    CDC memory;
    if (!memory.CreateCompatibleDC(&dc)) return;
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, w, h);
    CBitmap* oldBitmap = memory.SelectObject(&bitmap);
    if (m_dcBackground.m_hDC) memory.BitBlt(0, 0, w, h, &m_dcBackground, 0, 0, SRCCOPY);
    // The font is made once, on the first paint that has text, and kept for later paints.
    if (!m_Font.m_hObject) m_Font.CreateFont(20, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0x20, _T("굴림"));
    CFont* oldFont = memory.SelectObject(&m_Font);
    memory.SetBkMode(TRANSPARENT);
    memory.SetTextColor(kYellow);
    const int cx = memory.GetTextExtent(m_strText).cx;
    // Calling SetTimer with the same id on every scrolling paint replaces the running timer
    // instead of adding another one.
    if (w < cx && m_bScroll) {
        SetTimer(kScrollTimer, oz::browsing::kScrollMs, nullptr);
        m_nOffset = oz::browsing::NextScrollOffset(m_nOffset, cx, w);
        memory.TextOut(-m_nOffset, 0, m_strText);
    } else {
        KillTimer(kScrollTimer);
        memory.TextOut(0, 0, m_strText);
    }
    dc.BitBlt(0, 0, w, h, &memory, 0, 0, SRCCOPY);
    // The old font and bitmap go back into the memory DC before it and the bitmap are destroyed at
    // the end of the scope.
    memory.SelectObject(oldFont);
    memory.SelectObject(oldBitmap);
}

void CCaptionLabel::OnTimer(UINT_PTR id)
{
    Invalidate(FALSE);
    CWnd::OnTimer(id);
}
