/*
 * Three display controls that draw over a snapshot of the parent's background: a bitrate and
 * sample-rate caption, a play-time readout built from bitmap digit glyphs, and an artist/title
 * label that scrolls when too wide. The bitrate and play-time controls compose each frame into a
 * back buffer in Redraw, and their OnPaint only blits that buffer. CaptureBackground must come
 * first, and Redraw before a paint, for anything but a blank paint to appear. The scroll label
 * composes in OnPaint itself. A timer there only invalidates, and each paint advances the scroll
 * offset.
 */
#include "PlayerDisplays.h"

namespace {

LPCTSTR const kDigitStrip = _T("\\NAND Flash\\skin\\OzAudio\\img\\EQ_num.bmp");
LPCTSTR const kColon = _T("\\NAND Flash\\skin\\OzAudio\\img\\EQ_colon.bmp");
LPCTSTR const kSlash = _T("\\NAND Flash\\skin\\OzAudio\\img\\EQ_slash.bmp");
// Each digit occupies an 8 by 11 cell of the strip, digit d starting at x = 8 * d, and all time
// glyphs are drawn 10 pixels down.
constexpr int kDigitWidth = 8;
constexpr int kDigitHeight = 11;
constexpr int kTimeY = 10;
// With hours each digit is the middle of its cell, a glyph without its side bearings: h:mm:ss
// twice then fits the display as mm:ss twice does.
constexpr int kNarrowDigitWidth = 6;
// The narrow glyph is columns 1 to 6 of the cell, so digit 3 is taken from x 25 to 30.
constexpr int kNarrowDigitFrom = 1;
constexpr UINT kScrollTimer = 1;

void CreateLabelFont(CFont& font, int height)
{
    // Dropping the old font first lets SetFontHeight create a new one in a CFont that already
    // holds a font.
    font.DeleteObject();
    font.CreateFont(height, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0x20, _T("굴림"));
}

// Both displays compose into a back buffer that holds the background until Redraw.
void CaptureBoth(CCapturedBackground& background, CCapturedBackground& backBuffer, CDC* dc, const CRect& rect)
{
    // One copy stays untouched as the clean background, while the other is overwritten by every
    // Redraw.
    background.Capture(dc, rect);
    backBuffer.Capture(dc, rect);
}

void CopyBackground(CCapturedBackground& background, CCapturedBackground& backBuffer)
{
    const CSize size = backBuffer.GetSize();
    // Restores the back buffer from the clean copy at the back buffer's size, wiping the previous
    // frame's text or digits.
    backBuffer.GetDC()->BitBlt(0, 0, size.cx, size.cy, background.GetDC(), 0, 0, SRCCOPY);
}

void ShowBackBuffer(CWnd& window, CCapturedBackground& backBuffer)
{
    // The CPaintDC is built before the early return so the paint request is ended even when
    // nothing has been captured.
    CPaintDC dc(&window);
    if (!backBuffer.IsCaptured()) return;
    CRect client;
    window.GetClientRect(&client);
    dc.BitBlt(0, 0, client.Width(), client.Height(), backBuffer.GetDC(), 0, 0, SRCCOPY);
}

}  // namespace

// ---- CBitrateDisplay ----

BEGIN_MESSAGE_MAP(CBitrateDisplay, CDisplayControl)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CBitrateDisplay::CBitrateDisplay() { CreateLabelFont(m_Font, 20); }

CBitrateDisplay::~CBitrateDisplay() = default;

void CBitrateDisplay::CaptureBackground(CDC* dc, CRect rect) { CaptureBoth(m_Background, m_BackBuffer, dc, rect); }

CString CBitrateDisplay::GetText() const
{
    // Both figures: the rate no longer writes over the bitrate.
    CString text;
    // A bitrate of 64 and a rate of 44 give "064 Kbps / 44 Khz".
    text.Format(_T("%03d Kbps / %02d Khz"), m_nBitrate, m_nSampleRate);
    return text;
}

void CBitrateDisplay::Redraw()
{
    // Redraw before CaptureBackground does nothing. Redraw only updates the buffer and does not
    // invalidate, so the change shows at the next paint.
    if (!m_BackBuffer.IsCaptured()) return;
    CopyBackground(m_Background, m_BackBuffer);
    CDC* dc = m_BackBuffer.GetDC();
    CFont* old = dc->SelectObject(&m_Font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(255, 255, 255));
    CRect area(CPoint(0, 0), m_BackBuffer.GetSize());
    dc->DrawText(GetText(), &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The previous font is put back so the buffer's DC does not keep a reference to m_Font.
    dc->SelectObject(old);
}

void CBitrateDisplay::OnPaint() { ShowBackBuffer(*this, m_BackBuffer); }

BOOL CBitrateDisplay::DestroyWindow()
{
    m_Background.Free();
    m_BackBuffer.Free();
    return CWnd::DestroyWindow();
}

// ---- CPlayTimeDisplay ----

BEGIN_MESSAGE_MAP(CPlayTimeDisplay, CDisplayControl)
    ON_WM_PAINT()
    ON_WM_CREATE()
    ON_WM_LBUTTONDOWN()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CPlayTimeDisplay::CPlayTimeDisplay()
{
    // The glyph pictures are loaded at construction, before any window exists.
    m_Digits.Init(nullptr);
    m_Digits.LoadFile(kDigitStrip);
    m_Colon.Init(nullptr);
    m_Colon.LoadFile(kColon);
    m_Slash.Init(nullptr);
    m_Slash.LoadFile(kSlash);
}

CPlayTimeDisplay::~CPlayTimeDisplay() = default;

int CPlayTimeDisplay::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1) return -1;
    // A new window starts at 00:00 / 00:00.
    m_CurrentTime = m_TotalTime = CTimeSpan(0);
    return 0;
}

BOOL CPlayTimeDisplay::OnEraseBkgnd(CDC* dc) { return CWnd::OnEraseBkgnd(dc); }

void CPlayTimeDisplay::OnLButtonDown(UINT flags, CPoint point) { CWnd::OnLButtonDown(flags, point); }

void CPlayTimeDisplay::CaptureBackground(CDC* dc, CRect rect) { CaptureBoth(m_Background, m_BackBuffer, dc, rect); }

void CPlayTimeDisplay::DrawNumber(HDC dc, int x, int value)
{
    // Only the last two digits are drawn, tens first: 7 draws 0 then 7, and 123 draws 2 then 3.
    for (const int digit : {(value / 10) % 10, value % 10}) {
        m_Digits.StretchDrawTransparent(dc, x, kTimeY, kDigitWidth, kDigitHeight, kDigitWidth * digit, 0, kDigitWidth,
                                        kDigitHeight);
        x += kDigitWidth;
    }
}

void CPlayTimeDisplay::DrawNarrowDigit(HDC dc, int x, int digit)
{
    m_Digits.StretchDrawTransparent(dc, x, kTimeY, kNarrowDigitWidth, kDigitHeight,
                                    kDigitWidth * digit + kNarrowDigitFrom, 0, kNarrowDigitWidth, kDigitHeight);
}

// h:mm:ss in 36 pixels from x.
void CPlayTimeDisplay::DrawHours(HDC dc, int x, CTimeSpan time)
{
    // For 3725 s (1:02:05) the five glyphs are 1, 0, 2, 0, 5. Only the units of the hours are
    // kept, so 10 hours shows as 0.
    const int64_t s = time.GetTotalSeconds();
    const int digits[5] = {static_cast<int>(s / 3600 % 10), static_cast<int>(s / 600 % 6),
                           static_cast<int>(s / 60 % 10), static_cast<int>(s % 60 / 10), static_cast<int>(s % 10)};
    // Glyph offsets leave the colons at 7 and 22, and the last glyph ends at 36.
    const int at[5] = {0, 9, 15, 24, 30};
    for (int i = 0; i < 5; ++i) DrawNarrowDigit(dc, x + at[i], digits[i]);
    m_Colon.DrawTransparent(dc, x + 7, kTimeY);
    m_Colon.DrawTransparent(dc, x + 22, kTimeY);
}

void CPlayTimeDisplay::Redraw()
{
    if (!m_BackBuffer.IsCaptured()) return;
    CopyBackground(m_Background, m_BackBuffer);
    const HDC dc = m_BackBuffer.GetDC()->GetSafeHdc();
    // Either time reaching 3600 s switches both halves to h:mm:ss, so current and total always
    // share a format. The current time fills 0 to 36, the slash sits at 36, and the total starts
    // at 41.
    if (m_TotalTime.GetTotalSeconds() >= 3600 || m_CurrentTime.GetTotalSeconds() >= 3600) {
        DrawHours(dc, 0, m_CurrentTime);
        m_Slash.DrawTransparent(dc, 36, kTimeY);
        DrawHours(dc, 41, m_TotalTime);
        return;
    }
    // Under an hour: mm:ss.
    const auto minutes = [](CTimeSpan t) {
        const int64_t s = t.GetTotalSeconds();
        // Minutes within the hour: 1999 s gives 33 - 0 = 33, drawn with seconds 19 as 33:19.
        return static_cast<int>(s / 60 - (s / 3600) * 60);
    };
    const auto seconds = [](CTimeSpan t) { return static_cast<int>(t.GetTotalSeconds() % 60); };
    DrawNumber(dc, 0, minutes(m_CurrentTime));
    m_Colon.DrawTransparent(dc, 18, kTimeY);
    DrawNumber(dc, 19, seconds(m_CurrentTime));
    m_Slash.DrawTransparent(dc, 35, kTimeY);
    DrawNumber(dc, 40, minutes(m_TotalTime));
    m_Colon.DrawTransparent(dc, 58, kTimeY);
    DrawNumber(dc, 60, seconds(m_TotalTime));
}

void CPlayTimeDisplay::OnPaint() { ShowBackBuffer(*this, m_BackBuffer); }

BOOL CPlayTimeDisplay::DestroyWindow()
{
    m_Background.Free();
    m_BackBuffer.Free();
    return CWnd::DestroyWindow();
}

// ---- CScrollLabel ----

BEGIN_MESSAGE_MAP(CScrollLabel, CDisplayControl)
    ON_WM_PAINT()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CScrollLabel::CScrollLabel() { CreateLabelFont(m_Font, 25); }

CScrollLabel::~CScrollLabel() = default;

BOOL CScrollLabel::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                          LPVOID param)
{
    m_nOffset = 0;
    m_nAlign = DT_CENTER;
    return CWnd::Create(className, windowName, style, rect, parent, id, param);
}

BOOL CScrollLabel::DestroyWindow()
{
    // The timer is stopped before the window goes, so no tick arrives for a destroyed window.
    if (m_nTimer) {
        KillTimer(m_nTimer);
        m_nTimer = 0;
    }
    m_Background.Free();
    return CWnd::DestroyWindow();
}

void CScrollLabel::SetTitle(const CString& title)
{
    m_strTitle = title;
    // Compose resets the offset, so a new title starts from the left edge. The window check lets
    // SetTitle be called before Create.
    Compose();
    if (GetSafeHwnd()) Invalidate(TRUE);
}

void CScrollLabel::SetFontHeight(int height) { CreateLabelFont(m_Font, height); }

void CScrollLabel::EnableScroll(BOOL enable)
{
    m_bScroll = enable;
    // Enabling invalidates so the next paint measures the text and starts the timer if needed.
    // Disabling resets the offset, so the timer, stopped at the next paint, leaves the text
    // aligned.
    if (enable) {
        if (GetSafeHwnd()) Invalidate(TRUE);
    } else {
        m_nOffset = 0;
    }
}

void CScrollLabel::CaptureBackground(CDC* dc, CRect rect) { m_Background.Capture(dc, rect); }

void CScrollLabel::Compose()
{
    m_nOffset = 0;
    // The separator appears only when both parts are present: an artist with no title shows the
    // artist alone.
    if (!m_strArtist.IsEmpty() && !m_strTitle.IsEmpty())
        m_strText = m_strArtist + _T(" - ") + m_strTitle;
    else
        m_strText = m_strArtist + m_strTitle;
}

void CScrollLabel::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (!m_Background.IsCaptured()) return;
    // With no text the background alone is shown and no timer is restarted.
    if (m_strText.IsEmpty()) {
        dc.BitBlt(0, 0, client.Width(), client.Height(), m_Background.GetDC(), 0, 0, SRCCOPY);
        return;
    }
    CDC memory;
    // Background and text are composed off-screen and reach the window in one blit.
    if (!memory.CreateCompatibleDC(&dc)) return;
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
    CBitmap* oldBitmap = memory.SelectObject(&bitmap);
    memory.BitBlt(0, 0, client.Width(), client.Height(), m_Background.GetDC(), 0, 0, SRCCOPY);
    CFont* oldFont = memory.SelectObject(&m_Font);
    // Measured with the label font selected, so the width matches what is drawn.
    const int textWidth = memory.GetTextExtent(m_strText).cx;
    memory.SetBkMode(TRANSPARENT);
    memory.SetTextColor(m_TextColor);
    // Every paint stops the timer and restarts it only while scrolling is still needed. Shorter
    // text or disabled scrolling therefore ends the ticks, and at most one timer runs.
    if (m_nTimer) {
        KillTimer(m_nTimer);
        m_nTimer = 0;
    }
    if (textWidth > client.Width() && m_bScroll) {
        // Every paint while scrolling moves the text on; the timer asks for the next one.
        m_nTimer = SetTimer(kScrollTimer, kScrollMs);
        m_nOffset = oz::browsing::NextScrollOffset(m_nOffset, textWidth, client.Width());
        // Drawing at minus the offset slides the text left by that many pixels.
        memory.ExtTextOut(-m_nOffset, 0, 0x1000, &client, m_strText, static_cast<UINT>(m_strText.GetLength()), nullptr);
    } else {
        memory.DrawText(m_strText, &client, m_nAlign | DT_SINGLELINE);
    }
    dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    // Font and bitmap are deselected before the CBitmap and memory CDC go out of scope.
    memory.SelectObject(oldFont);
    memory.SelectObject(oldBitmap);
}

void CScrollLabel::OnTimer(UINT_PTR id)
{
    // The tick only invalidates. The offset moves on in OnPaint.
    Invalidate(TRUE);
    CWnd::OnTimer(id);
}
