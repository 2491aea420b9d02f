// CTextView: the page view. Widths for the layout come from a new device context's own font
// (fixed by the platform), so the index does not depend on the font the page is drawn in.
#include "OzTextWnd.h"
#include "common.h"

// Page turns come from the host's keys and from taps handled here, and every shown page is
// reported back through PageShown.
BEGIN_MESSAGE_MAP(CTextView, CSkinCustom)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CTextView::CTextView() : m_CharWidth([this](char16_t unit) { return static_cast<int>(Measure(CString(&unit, 1)).cx); })
{}

CTextView::~CTextView()
{
    // The measuring device context exists only once Measure has run, so it may still be null here.
    if (m_hMeasureDC) ::DeleteDC(m_hMeasureDC);
    if (m_hWnd) DestroyWindow();
}

void CTextView::Init(CVelvix* manager, CWnd* host, unsigned int id, CRect& rect)
{
    CSkinCustom::Init(manager, host, id, rect);
    // Uses the rectangle the base Init stored in m_rcCustom; OnCreate then replaces it with the
    // real client rectangle.
    CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, m_rcCustom, host, id);
}

int CTextView::OnCreate(LPCREATESTRUCT create)
{
    if (CSkinCustom::OnCreate(create) == -1) return -1;
    GetClientRect(&m_rcView);
    m_rcCustom = m_rcView;
    CClientDC dc(this);
    // The off-screen bitmap keeps the client size from creation; OnPaint draws the whole page into
    // it and copies it out in one step.
    m_Bitmap.CreateCompatibleBitmap(&dc, m_rcView.Width(), m_rcView.Height());
    // This font is only for drawing; the line and width counts come from Measure's device context.
    CVelvix::CreateFont(m_Font, u"Arial", 20);
    return 0;
}

COzTextWnd* CTextView::Host() const { return static_cast<COzTextWnd*>(m_pHost); }

CSize CTextView::Measure(const CString& text)
{
    // The lock lets the indexing worker and the window thread share the one lazily made device
    // context.
    std::lock_guard lock(m_measureLock);
    // If the context cannot be made, the size stays 0 and callers fall back to their minimum of 1.
    if (!m_hMeasureDC) m_hMeasureDC = ::CreateCompatibleDC(nullptr);
    SIZE size{0, 0};
    if (m_hMeasureDC) ::GetTextExtentPoint32(m_hMeasureDC, text, text.GetLength(), &size);
    return CSize(size.cx, size.cy);
}

int CTextView::GetLinesPerPage()
{
    // Line pitch is the sample's height plus 6 pixels: a height of 18 gives 24, so a 300-pixel
    // margin area holds 12 lines.
    const int pitch = static_cast<int>(Measure(u"TEST 테스트").cy) + 6;
    // At least one line, however narrow the margins leave the page.
    m_nLinesPerPage = std::max(1, pitch > 0 ? m_rcMargin.Height() / pitch : 1);
    return m_nLinesPerPage;
}

int CTextView::GetCharsPerLine()
{
    const int width = static_cast<int>(Measure(u"T").cx);
    // A 14-pixel "T" in a 700-pixel margin width gives 50 characters a line.
    return std::max(1, width > 0 ? m_rcMargin.Width() / width : 1);
}

void CTextView::GotoPage(int page)
{
    COzTextWnd* host = Host();
    // A negative last page is clamped as 0, so the page always lands in 0 to the last page.
    page = std::clamp(page, 0, std::max(0, host->GetLastPage()));
    if (page == m_nCurPage) {
        // Already shown (a file opens at its first page): still the place to store.
        host->PageShown(page);
        return;
    }
    m_nCurPage = page;
    // The page is repainted even when the read fails; the host is told only when it succeeds.
    if (host->ReadPage(page, m_strPage)) host->PageShown(page);
    Invalidate(FALSE);
}

void CTextView::PrevPage()
{
    if (m_nCurPage < 1) return;
    GotoPage(m_nCurPage - 1);
}

void CTextView::NextPage()
{
    COzTextWnd* host = Host();
    // Unlike GotoPage, at the last page this reads and reports that page again.
    if (host->GetLastPage() == 0) return;
    m_nCurPage = std::min(m_nCurPage + 1, host->GetLastPage());
    if (host->ReadPage(m_nCurPage, m_strPage)) host->PageShown(m_nCurPage);
    Invalidate(FALSE);
}

void CTextView::Clear()
{
    m_nLinesPerPage = 0;
    // Setting -1 makes the next GotoPage(0) differ from the current page, so it reads the text.
    m_nCurPage = -1;
    m_strPage.Empty();
    Invalidate(TRUE);
}

// Nothing is erased because OnPaint fills the whole view, so the page does not flicker.
BOOL CTextView::OnEraseBkgnd(CDC*) { return TRUE; }

void CTextView::OnPaint()
{
    CPaintDC paint(this);
    CDC memory;
    memory.CreateCompatibleDC(&paint);
    CBitmap* oldBitmap = memory.SelectObject(&m_Bitmap);
    memory.FillSolidRect(&m_rcView, m_crBack);
    memory.SetBkMode(TRANSPARENT);
    memory.SetTextColor(m_crText);
    CFont* oldFont = memory.SelectObject(&m_Font);
    DrawPage(memory);
    paint.BitBlt(0, 0, m_rcView.Width(), m_rcView.Height(), &memory, 0, 0, SRCCOPY);
    memory.SelectObject(oldFont);
    memory.SelectObject(oldBitmap);
}

void CTextView::DrawPage(CDC& dc)
{
    const std::u16string_view text(static_cast<LPCTSTR>(m_strPage), static_cast<size_t>(m_strPage.GetLength()));
    int y = 0;
    for (const std::u16string& line : oz::text::LayLines(text, m_nLinesPerPage, m_CharWidth)) {
        if (line.empty()) {
            // An empty line takes the height of "1", since an empty string measures zero high.
            y += dc.GetTextExtent(u"1", 1).cy;
            continue;
        }
        dc.ExtTextOut(m_rcMargin.left, m_rcMargin.top + y, ETO_CLIPPED, &m_rcView, line.c_str(),
                      static_cast<UINT>(line.size()), nullptr);
        y += dc.GetTextExtent(line.c_str(), static_cast<int>(line.size())).cy;
    }
}

LRESULT CTextView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CSkinCustom::WindowProc(SkinHostMessage(message), wParam, lParam);
}

void CTextView::OnLButtonDown(UINT flags, CPoint point)
{
    CSkinCustom::OnLButtonDown(flags, point);
    COzTextWnd* host = Host();
    // Taps do nothing while the file is being indexed.
    if (host->IsIndexing()) return;
    // The upper half goes back, the lower half on; a tap that cannot turn the page is silent.
    if (point.y < m_rcView.Height() / 2) {
        if (m_nCurPage > 0) {
            CCommon::PlayClickSound();
            GotoPage(m_nCurPage - 1);
        }
    } else if (m_nCurPage < host->GetLastPage()) {
        CCommon::PlayClickSound();
        GotoPage(m_nCurPage + 1);
    }
}

CSkinCustom* CAppSkin::CreateCustom(UINT type)
{
    if (type == kCustomTextView) return new CTextView;
    if (type == kCustomCaption) return new CCaptionCtrl;
    return CVelvix::CreateCustom(type);
}
