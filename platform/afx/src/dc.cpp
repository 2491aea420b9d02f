// Device contexts: CDC over a drawing-layer DC, the window DCs, and temporary DC objects.
#include "oz/afx/dc.h"
#include "oz/afx/wnd.h"
#include "wnd_state.h"

using namespace oz::afx;

IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

CDC::~CDC()
{
    // Only a DC this object owns is deleted; a borrowed one from FromHandle is left to its owner.
    if (m_hDC && !m_bBorrowed) ::DeleteDC(m_hDC);
}

BOOL CDC::Attach(HDC dc)
{
    // Attach refuses a null handle and refuses while one is already attached, so a held DC is
    // never silently dropped.
    if (!dc || m_hDC) return FALSE;
    m_hDC = dc;
    return TRUE;
}

// Detach hands the handle back without deleting it, leaving the object empty.
HDC CDC::Detach()
{
    HDC dc = m_hDC;
    m_hDC = nullptr;
    return dc;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC) return FALSE;
    const BOOL deleted = ::DeleteDC(m_hDC);
    m_hDC = nullptr;
    return deleted;
}

// Each thread keeps one wrapper per handle, so repeated calls with the same HDC return the same
// CDC. It is marked borrowed, so destroying it never deletes the DC.
CDC* CDC::FromHandle(HDC dc)
{
    if (!dc) return nullptr;
    auto& slot = Thread().tempDcs[dc];
    if (!slot) {
        slot = std::make_unique<CDC>();
        slot->m_hDC = dc;
        slot->m_bBorrowed = true;
    }
    return slot.get();
}

CPen* CDC::SelectObject(CPen* pen)
{
    // Each SelectObject returns a wrapper for the object that was selected before, which the
    // caller can select back later. A null argument selects a null handle.
    return CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, pen ? pen->m_hObject : nullptr)));
}
CBrush* CDC::SelectObject(CBrush* brush)
{
    return CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, brush ? brush->m_hObject : nullptr)));
}
CFont* CDC::SelectObject(CFont* font)
{
    return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, font ? font->m_hObject : nullptr)));
}
CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap ? bitmap->m_hObject : nullptr)));
}
CGdiObject* CDC::SelectObject(CGdiObject* object)
{
    return CGdiObject::FromHandle(::SelectObject(m_hDC, object ? object->m_hObject : nullptr));
}
// A region is not selected like other objects; it becomes the clip region, and the region result
// comes back.
int CDC::SelectObject(CRgn* region) { return SelectClipRgn(region); }

CGdiObject* CDC::SelectStockObject(int index)
{
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index)));
}

CPalette* CDC::SelectPalette(CPalette* palette, BOOL forceBackground)
{
    return CPalette::FromHandle(
        ::SelectPalette(m_hDC, palette ? static_cast<HPALETTE>(*palette) : nullptr, forceBackground));
}

CFont* CDC::GetCurrentFont() const
{
    return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT)));
}

int CDC::SelectClipRgn(CRgn* region) { return ::SelectClipRgn(m_hDC, region ? static_cast<HRGN>(*region) : nullptr); }

void CDC::FillSolidRect(LPCRECT rect, COLORREF colour)
{
    // The brush lives only for this fill.
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(m_hDC, rect, brush);
    ::DeleteObject(brush);
}

void CDC::FillSolidRect(int x, int y, int width, int height, COLORREF colour)
{
    // Width and height become right and bottom edges: x 10 with width 5 gives right 15.
    const RECT rect{x, y, x + width, y + height};
    FillSolidRect(&rect, colour);
}

// The previous current position is returned.
CPoint CDC::MoveTo(int x, int y)
{
    POINT previous{};
    ::MoveToEx(m_hDC, x, y, &previous);
    return CPoint(previous);
}

CSize CDC::GetTextExtent(LPCTSTR text, int count) const
{
    SIZE size{};
    ::GetTextExtentPoint32(m_hDC, text, count, &size);
    return CSize(size);
}

// BeginPaint in the constructor and EndPaint in the destructor tie the paint cycle to the object's
// scope.
CPaintDC::CPaintDC(CWnd* window) : m_hWnd(CWnd::HwndOf(window)) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }
CPaintDC::~CPaintDC()
{
    ::EndPaint(m_hWnd, &m_ps);
    // Clearing the handle stops ~CDC from calling DeleteDC on a DC that EndPaint has already
    // finished.
    m_hDC = nullptr;
}

// GetDC here pairs with ReleaseDC in the destructor, and the handle is then cleared so the base
// destructor does not delete it.
CClientDC::CClientDC(CWnd* window) : m_hWnd(CWnd::HwndOf(window)) { m_hDC = ::GetDC(m_hWnd); }
CClientDC::~CClientDC()
{
    ::ReleaseDC(m_hWnd, m_hDC);
    m_hDC = nullptr;
}

// GetWindowDC covers the whole window, non-client area included, unlike CClientDC.
CWindowDC::CWindowDC(CWnd* window) : m_hWnd(CWnd::HwndOf(window)) { m_hDC = ::GetWindowDC(m_hWnd); }
CWindowDC::~CWindowDC()
{
    ::ReleaseDC(m_hWnd, m_hDC);
    m_hDC = nullptr;
}
