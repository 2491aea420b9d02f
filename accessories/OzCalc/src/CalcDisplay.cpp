/*
 * Shows one line of bold yellow text, right-aligned and vertically centred, over a copy of the
 * parent's pixels taken by CaptureBackground. Until CaptureBackground has made a background DC,
 * OnPaint validates the window and draws nothing, so the owner must capture before the text can
 * appear. SetText and SetFontHeight store their value and invalidate, so each change is drawn on
 * the next WM_PAINT. The background DC keeps its bitmap selected for the window's life, and
 * FreeBackground undoes this on recapture, on DestroyWindow and on destruction.
 */
#include "CalcDisplay.h"

BEGIN_MESSAGE_MAP(CCalcDisplay, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CCalcDisplay::~CCalcDisplay() { FreeBackground(); }

void CCalcDisplay::MakeFont(int height)
{
    // The old font is released first so that each call replaces it. On the first call there is no
    // font yet and nothing is deleted.
    m_font.DeleteObject();
    // A positive height asks for the cell height in logical units, and width 0 lets the font
    // mapper choose a matching width.
    m_font.CreateFont(height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, 32, _T("system"));
}

BOOL CCalcDisplay::Create(LPCTSTR className, LPCTSTR title, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                          LPVOID param)
{
    MakeFont(40);
    // WS_CHILD is forced so the window always sits inside the parent, over the area whose pixels
    // it copied.
    return CWnd::Create(className, title, style | WS_CHILD, rect, parent, id, param);
}

void CCalcDisplay::FreeBackground()
{
    // The DC's original bitmap is selected back before DeleteDC, so the background bitmap is no
    // longer selected anywhere when it is deleted below. With no DC, only the bitmap and the saved
    // handle are cleared.
    if (m_dcBackground.GetSafeHdc()) {
        ::SelectObject(m_dcBackground.GetSafeHdc(), m_hOldBitmap);
        m_dcBackground.DeleteDC();
    }
    m_hbmBackground.DeleteObject();
    m_hOldBitmap = nullptr;
}

BOOL CCalcDisplay::DestroyWindow()
{
    FreeBackground();
    m_font.DeleteObject();
    return CWnd::DestroyWindow();
}

void CCalcDisplay::SetText(const CString& text)
{
    m_strText = text;
    if (m_hWnd) Invalidate(TRUE);
}

void CCalcDisplay::SetFontHeight(int height)
{
    MakeFont(height);
    if (m_hWnd) Invalidate(TRUE);
}

void CCalcDisplay::CaptureBackground(CDC* dc, const CRect& rect)
{
    FreeBackground();
    // Any earlier background is freed first. An empty rectangle or a failed DC therefore leaves no
    // background, and OnPaint then draws nothing.
    if (!dc || rect.Width() <= 0 || rect.Height() <= 0 || !m_dcBackground.CreateCompatibleDC(dc)) return;
    m_hbmBackground.CreateCompatibleBitmap(dc, rect.Width(), rect.Height());
    m_hOldBitmap = ::SelectObject(m_dcBackground.GetSafeHdc(), m_hbmBackground.GetSafeHandle());
    // Copies the parent's pixels starting at rect's top-left to the bitmap's origin, so bitmap
    // (0,0) matches the child's client origin once the child is moved onto rect.
    m_dcBackground.BitBlt(0, 0, rect.Width(), rect.Height(), dc, rect.left, rect.top, SRCCOPY);
}

void CCalcDisplay::OnPaint()
{
    // The CPaintDC is built before the early return so the update region is validated even when
    // nothing is drawn; otherwise WM_PAINT would keep coming.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (!m_dcBackground.GetSafeHdc()) return;
    if (m_strText.IsEmpty()) {
        // Empty text just puts the captured pixels back.
        dc.BitBlt(0, 0, client.Width(), client.Height(), &m_dcBackground, 0, 0, SRCCOPY);
        return;
    }
    // Text is drawn into an off-screen copy of the background and shown with a single blit, so the
    // window never shows the background without its text.
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
    CBitmap* oldBitmap = memory.SelectObject(&bitmap);
    memory.BitBlt(0, 0, client.Width(), client.Height(), &m_dcBackground, 0, 0, SRCCOPY);
    CFont* oldFont = memory.SelectObject(&m_font);
    memory.SetBkMode(TRANSPARENT);
    memory.SetTextColor(RGB(255, 255, 0));
    memory.DrawText(m_strText, &client, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    // The font and bitmap are selected out before the locals go out of scope, so neither is still
    // selected when it is deleted.
    memory.SelectObject(oldFont);
    memory.SelectObject(oldBitmap);
}
