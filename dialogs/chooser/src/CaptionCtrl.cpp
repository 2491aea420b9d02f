/*
 * Implements the caption control, which draws a file name in white over a background picture
 * loaded from a file. SetPath measures the name with the control's font and decides whether it
 * scrolls. The timer then steps m_nOffset, which OnPaint uses to place the text. OnCreate must run
 * first, since it creates the font and reads the client size that SetPath and OnPaint rely on.
 */
#include "CaptionCtrl.h"

#include <string>
#include <utility>

#include "FileFinder.h"
#include "ImageLoader.h"
#include "common.h"

BEGIN_MESSAGE_MAP(CCaptionCtrl, CSkinCustom)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CCaptionCtrl::CCaptionCtrl(CString background) : m_strBackground(std::move(background)) {}

CCaptionCtrl::~CCaptionCtrl()
{
    // Destroys a window that is still open, so no message reaches a half-destroyed object.
    if (m_hWnd) DestroyWindow();
}

void CCaptionCtrl::Init(CVelvix* manager, CWnd* host, unsigned int id, CRect& rect)
{
    CSkinCustom::Init(manager, host, id, rect);
    // The child window is created over m_rcCustom, which the base Init has set by this point.
    CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, m_rcCustom, host, id);
}

int CCaptionCtrl::OnCreate(LPCREATESTRUCT create)
{
    if (CSkinCustom::OnCreate(create) == -1) return -1;
    LOGFONT description{};
    description.lfHeight = 18;
    description.lfWeight = FW_BOLD;
    description.lfCharSet = ANSI_CHARSET;
    description.lfPitchAndFamily = 0x20;
    // Copies two characters and the terminating zero of the face name.
    std::char_traits<char16_t>::copy(description.lfFaceName, u"굴림", 3);
    m_Font.CreateFontIndirect(&description);
    GetClientRect(&m_rcClient);
    // The timer runs from creation, but OnTimer does nothing until SetPath turns scrolling on.
    m_nTimerID = SetTimer(kScrollTimer, kScrollInterval, nullptr);
    return 0;
}

void CCaptionCtrl::SetPath(const CString& path)
{
    m_strPath = path;
    CString folder, extension;
    SplitPath(path, folder, m_strName, extension);
    // A path without "\" is taken whole as the name.
    if (path.Find(u'\\') < 0) m_strName = path;

    {
        CClientDC dc(this);
        CFont* old = dc.SelectObject(&m_Font);
        m_szText = dc.GetTextExtent(m_strName);
        dc.SelectObject(old);
    }
    KillTimer(kScrollTimer);
    // The name scrolls only when it is wider than the control; otherwise the timer stays stopped.
    m_bScroll = m_rcClient.Width() < m_szText.cx;
    if (m_bScroll) m_nTimerID = SetTimer(kScrollTimer, kScrollInterval, nullptr);
    m_nOffset = 0;
    Invalidate(FALSE);
}

void CCaptionCtrl::RestartScroll()
{
    KillTimer(m_nTimerID);
    m_nTimerID = SetTimer(kScrollTimer, kScrollInterval, nullptr);
}

void CCaptionCtrl::OnTimer(UINT_PTR id)
{
    if (id != kScrollTimer || !m_bScroll) return;
    m_nOffset += kScrollStep;
    // Past its end the name comes in again from the right edge.
    if (m_nOffset > m_szText.cx) m_nOffset = -m_rcClient.Width();
    Invalidate(FALSE);
}

// Erasing is skipped because OnPaint covers the whole client area from the memory bitmap.
BOOL CCaptionCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CCaptionCtrl::OnPaint()
{
    CPaintDC dc(this);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap canvas;
    canvas.CreateCompatibleBitmap(&dc, m_rcClient.Width(), m_rcClient.Height());
    CBitmap* oldBitmap = memory.SelectObject(&canvas);

    CImageLoader background;
    background.Init(m_hWnd);
    // The background is loaded from its file on every paint; if loading fails, only the text is
    // drawn.
    if (background.LoadFile(m_strBackground)) background.Draw(memory.m_hDC, 0, 0);

    memory.SetBkMode(TRANSPARENT);
    CFont* oldFont = memory.SelectObject(&m_Font);
    memory.SetTextColor(RGB(255, 255, 255));
    if (m_bScroll)
        memory.ExtTextOut(-m_nOffset, 0, 0x1000, nullptr, m_strName, static_cast<UINT>(m_strName.GetLength()), nullptr);
    else
        memory.DrawText(m_strName, &m_rcClient, 0);
    dc.BitBlt(0, 0, m_rcClient.Width(), m_rcClient.Height(), &memory, 0, 0, SRCCOPY);
    memory.SelectObject(oldFont);
    memory.SelectObject(oldBitmap);
}

void CCaptionCtrl::OnDestroy()
{
    // The font is deleted before the base destruction, once no more paints can use it.
    m_Font.DeleteObject();
    CSkinCustom::OnDestroy();
}

void CCaptionCtrl::OnLButtonDown(UINT flags, CPoint point)
{
    CCommon::PlayClickSound();
    if (m_onTap) m_onTap();
    CSkinCustom::OnLButtonDown(flags, point);
}
