// CSkinListBox: the system list keeps the strings, colours and heights; this class paints and
// selects. Its own LBN_SELCHANGE comes back to it by reflection and stops here, and so does every
// other code-1 notice its host is sent about it.
#include "velvix/SkinListBox.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "SkinControlSupport.h"
#include "Velvix.h"

namespace {

// A selected text wider than the list moves left by this much at every tick.
constexpr UINT_PTR kScrollTimer = 100;
constexpr UINT kScrollPeriodMs = 300;
constexpr int kScrollStep = 5;
// What a template height of 0 or less becomes.
constexpr int kDefaultFontHeight = 12;

int ClampToInt(int64_t value)
{
    return static_cast<int>(
        std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

IMPLEMENT_DYNCREATE(CSkinListBox, CListBox)

BEGIN_MESSAGE_MAP(CSkinListBox, CListBox)
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_MESSAGE(LB_RESETCONTENT, OnResetContent)
    ON_CONTROL_REFLECT(LBN_SELCHANGE, OnSelchangeReflect)
END_MESSAGE_MAP()

CSkinListBox::CSkinListBox() = default;

CSkinListBox::~CSkinListBox() { *m_pAlive = false; }

void CSkinListBox::Init(CVelvix* manager, CString& folder, CString& title, CRect& rect, CString& normal,
                        CString& selected, CString& faceName, int height, COLORREF text, COLORREF back,
                        COLORREF selText, COLORREF selBack, unsigned int id)
{
    m_pManager = manager;
    m_strFolder = folder;
    m_strTitle = title;
    m_rcList = rect;
    m_strNormal = normal;
    m_strSelected = selected;
    m_nID = id;
    SetColor(text, back, selText, selBack);

    m_logFont = LOGFONT{};
    m_logFont.lfHeight = height > 0 ? height : kDefaultFontHeight;
    const int length = std::min(faceName.GetLength(), LF_FACESIZE - 1);
    for (int i = 0; i < length; ++i) m_logFont.lfFaceName[i] = faceName.GetAt(i);
}

void CSkinListBox::SetColor(COLORREF text, COLORREF back, COLORREF selText, COLORREF selBack)
{
    m_crText = text;
    m_crBack = back;
    m_crSelText = selText;
    m_crSelBack = selBack;
}

void CSkinListBox::SetItemColor(int index, COLORREF colour) { SetItemData(index, colour); }

void CSkinListBox::SetMargin(int extraHeight, int textIndent)
{
    m_nExtraHeight = extraHeight;
    m_nTextIndent = textIndent;
}

int CSkinListBox::GetItemHeight(int index) const
{
    return ClampToInt(static_cast<int64_t>(CListBox::GetItemHeight(index)) + m_nExtraHeight);
}

void CSkinListBox::DrawItem(LPDRAWITEMSTRUCT) {}

void CSkinListBox::MeasureItem(LPMEASUREITEMSTRUCT item)
{
    if (item) item->itemHeight = static_cast<UINT>(std::abs(static_cast<int64_t>(m_logFont.lfHeight)));
}

void CSkinListBox::LoadNormalBmp()
{
    velvix::LoadSkinPicture(this, m_strFolder, m_strNormal, m_bmpNormal, m_nNormalWidth, m_nNormalHeight);
}

void CSkinListBox::LoadSelBmp()
{
    velvix::LoadSkinPicture(this, m_strFolder, m_strSelected, m_bmpSelected, m_nSelWidth, m_nSelHeight);
}

int CSkinListBox::OnCreate(LPCREATESTRUCT create)
{
    if (CListBox::OnCreate(create) == -1) return -1;
    LoadNormalBmp();
    LoadSelBmp();
    CVelvix::CreateFont(m_font, m_logFont);
    SetFont(static_cast<HFONT>(m_font), TRUE);
    return 0;
}

BOOL CSkinListBox::OnEraseBkgnd(CDC*) { return TRUE; }

// ---- Painting -----------------------------------------------------------------------------------

void CSkinListBox::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    velvix::SkinBackBuffer buffer(paint, client.Width(), client.Height());
    if (!buffer.Ready()) return;
    CDC& dc = buffer.DC();
    const HGDIOBJ previousFont = m_font.GetSafeHandle() ? dc.SelectObject(m_font.GetSafeHandle()) : nullptr;
    dc.SetBkMode(TRANSPARENT);

    if (m_bmpNormal.GetSafeHandle())
        velvix::StretchSkinPicture(dc, client, m_bmpNormal, m_nNormalWidth, m_nNormalHeight);
    else
        dc.FillSolidRect(&client, m_crBack);

    // A top index outside the items (-1 after the selection was cleared) draws no item.
    const int count = GetCount();
    if (m_nTopIndex >= 0 && m_nTopIndex < count) {
        int64_t y = 0;
        for (int i = m_nTopIndex; i < count && y < client.Height(); ++i) {
            const int height = GetItemHeight(i);
            DrawItemRow(dc, i, client, static_cast<int>(y), height);
            y += height;
        }
    }

    if (previousFont) dc.SelectObject(previousFont);
    buffer.CopyTo(paint, 0, 0);
}

void CSkinListBox::DrawItemRow(CDC& dc, int index, const CRect& client, int top, int height)
{
    const CRect item(m_nTextIndent, top, client.Width() - m_nTextIndent,
                     ClampToInt(static_cast<int64_t>(top) + height));
    CString text;
    GetText(index, text);
    const CSize extent = dc.GetTextExtent(text);
    const DWORD_PTR data = GetItemData(index);
    COLORREF colour = data != 0 ? static_cast<COLORREF>(data) : m_crText;
    int x = m_nTextIndent;

    if (GetSel(index)) {
        colour = m_crSelText;
        const CRect row(0, item.top, client.Width(), item.bottom);
        if (m_bmpSelected.GetSafeHandle())
            velvix::StretchSkinPicture(dc, row, m_bmpSelected, m_nSelWidth, m_nSelHeight);
        else
            dc.FillSolidRect(&row, m_crSelBack);

        // The scrolling starts over for another item or after the items changed.
        const int count = GetCount();
        if (count != m_nCountSnapshot || index != m_nScrollItem) {
            m_nScrollOffset = 0;
            m_nScrollItem = index;
            m_nCountSnapshot = count;
        }
        KillTimer(kScrollTimer);
        if (extent.cx > client.Width()) {
            SetTimer(kScrollTimer, kScrollPeriodMs);
            // Past its own end the text comes in again from the right edge.
            if (m_nScrollOffset > extent.cx) m_nScrollOffset = m_nScrollOffset - client.Width() - extent.cx;
            x = m_nTextIndent - m_nScrollOffset;
        }
    }

    dc.SetTextColor(colour);
    const int y = item.top + height / 2 - extent.cy / 2;
    dc.ExtTextOut(x, y, ETO_CLIPPED | ETO_IGNORELANGUAGE, &item, text, static_cast<UINT>(text.GetLength()), nullptr);
}

void CSkinListBox::OnTimer(UINT_PTR id)
{
    if (id != kScrollTimer) return;
    m_nScrollOffset += kScrollStep;
    Invalidate(FALSE);
}

// ---- Selection and top item ---------------------------------------------------------------------

int CSkinListBox::GetCurSel() { return m_nCurSel; }

int CSkinListBox::SetCurSel(int index)
{
    SetSel(index, TRUE);
    CRect client;
    if (GetSafeHwnd()) GetClientRect(&client);
    // Whole rows that fit; at least one, so that rows of no height or a list lower than one row
    // still bring the item to the top instead of past it.
    const int rowHeight = GetItemHeight(0);
    const int rows = rowHeight > 0 ? std::max(1, client.Height() / rowHeight) : 1;
    // Selecting an item brings back a list that showed nothing since its selection was cleared.
    int top = m_nTopIndex;
    if (index >= 0 && top < 0) top = 0;
    if (static_cast<int64_t>(index) >= static_cast<int64_t>(top) + rows)
        top = index - rows + 1;
    else if (index < top)
        top = index;
    m_nTopIndex = top;
    velvix::RedrawSkinControl(*this);
    return index;
}

int CSkinListBox::GetSel(int index) { return index == m_nCurSel ? 1 : 0; }

int CSkinListBox::SetSel(int index, int select)
{
    m_nCurSel = select ? index : -1;
    return m_nCurSel;
}

int CSkinListBox::GetTopIndex() { return m_nTopIndex; }

int CSkinListBox::SetTopIndex(int index)
{
    m_nTopIndex = index;
    return 0;
}

// ---- Touches ------------------------------------------------------------------------------------

int CSkinListBox::ItemFromPoint2(CPoint& point)
{
    if (!GetSafeHwnd()) return -1;
    CRect client;
    GetClientRect(&client);
    const int count = GetCount();
    int64_t top = 0;
    for (int row = 0; row < count && top < client.bottom; ++row) {
        const int height = GetItemHeight(row);
        if (point.x >= 0 && point.x < client.right && point.y >= top && point.y < top + height) return row;
        top += height;
    }
    return -1;
}

int CSkinListBox::LbnSelchange(CPoint& point, bool tap)
{
    const int row = ItemFromPoint2(point);
    if (row == -1) return 0;
    const int64_t index = static_cast<int64_t>(row) + m_nTopIndex;
    if (index < 0 || index > GetCount() - 1) return 0;
    const int item = static_cast<int>(index);
    if (item != m_nCurSel) {
        SetSel(item, TRUE);
        const std::shared_ptr<bool> alive = m_pAlive;
        velvix::NotifySkinHost(*this, SKN_LIST_SELECT);
        if (*alive) velvix::RedrawSkinControl(*this);
    } else if (tap) {
        velvix::NotifySkinHost(*this, SKN_LIST_SELECT);
    }
    return 1;
}

CPoint CSkinListBox::PointerPoint(CPoint fallback) const
{
    POINT cursor{};
    if (!::GetCursorPos(&cursor)) return fallback;
    ::ScreenToClient(m_hWnd, &cursor);
    return CPoint(cursor);
}

void CSkinListBox::OnLButtonDown(UINT flags, CPoint point)
{
    const std::shared_ptr<bool> alive = m_pAlive;
    m_bTracking = TRUE;
    CPoint pointer = PointerPoint(point);
    LbnSelchange(pointer, true);
    // Freed when the host destroyed its window on the notification (its skin with it).
    if (*alive) CListBox::OnLButtonDown(flags, point);
}

void CSkinListBox::OnMouseMove(UINT, CPoint point)
{
    if (!m_bTracking) return;
    CPoint pointer = PointerPoint(point);
    LbnSelchange(pointer, false);
}

void CSkinListBox::OnLButtonUp(UINT flags, CPoint point)
{
    const std::shared_ptr<bool> alive = m_pAlive;
    if (m_bTracking) {
        m_bTracking = FALSE;
        CPoint pointer = PointerPoint(point);
        LbnSelchange(pointer, false);
    }
    if (*alive) CListBox::OnLButtonUp(flags, point);
}

LRESULT CSkinListBox::OnResetContent(WPARAM, LPARAM)
{
    // A press that empties the list (a tap that enters a folder refills it) belonged to the old
    // rows: neither its moves nor its lift select among the new ones, or the row that comes to
    // lie under the finger would be selected, and the next single tap would open it.
    m_bTracking = FALSE;
    return Default();
}

void CSkinListBox::OnLButtonDblClk(UINT, CPoint point)
{
    const std::shared_ptr<bool> alive = m_pAlive;
    velvix::NotifySkinHost(*this, SKN_LIST_DBLCLK);
    if (!*alive) return;
    // The list box's double-click notice, for the row under the finger as this list lays its
    // rows out: the list box's own rows lack the margin and the scrolled top, so on a short list
    // it would find no row under a double tap on the lower ones.
    CPoint pointer = PointerPoint(point);
    const int row = ItemFromPoint2(pointer);
    const int64_t index = static_cast<int64_t>(row) + m_nTopIndex;
    if (row == -1 || index < 0 || index > GetCount() - 1) return;
    SetSel(static_cast<int>(index), TRUE);
    velvix::NotifySkinHost(*this, LBN_DBLCLK);
}

BOOL CSkinListBox::OnSelchangeReflect() { return TRUE; }
