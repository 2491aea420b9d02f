// Drawing objects: ownership of drawing-layer handles, and temporary objects for handles the
// framework does not own.
#include "oz/afx/dc.h"
#include "wnd_state.h"

using namespace oz::afx;

IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)

namespace {

// The thread's temporary object of the given kind for a handle; replaced when an earlier one was
// of another kind.
template <class T>
T* Temporary(HGDIOBJ handle)
{
    if (!handle) return nullptr;
    // There is one slot per handle on each thread; an entry that is missing is made empty here and
    // filled below.
    auto& slot = Thread().tempObjects[handle];
    // CGdiObject accepts a slot of any kind, so the base FromHandle returns whatever kind was made
    // first. A narrower request replaces the slot and destroys the earlier object.
    if (!slot || !dynamic_cast<T*>(slot.get())) {
        auto object = std::make_unique<T>();
        object->m_hObject = handle;
        // A borrowed object's destructor leaves the handle to its owner.
        object->m_bBorrowed = true;
        slot = std::move(object);
    }
    return static_cast<T*>(slot.get());
}

}  // namespace

CGdiObject::~CGdiObject()
{
    if (!m_bBorrowed) DeleteObject();
}

BOOL CGdiObject::Attach(HGDIOBJ object)
{
    if (!object) return FALSE;
    // Any handle held is deleted before the new one is taken; a null handle leaves the object
    // unchanged.
    DeleteObject();
    m_hObject = object;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ object = m_hObject;
    // The caller now owns the handle, and the destructor leaves it alone.
    m_hObject = nullptr;
    return object;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject) return FALSE;
    const BOOL deleted = ::DeleteObject(m_hObject);
    // The handle is cleared even when the kernel call fails.
    m_hObject = nullptr;
    return deleted;
}

BOOL CGdiObject::CreateStockObject(int index)
{
    m_hObject = ::GetStockObject(index);
    return m_hObject != nullptr;
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ object) { return Temporary<CGdiObject>(object); }
CPen* CPen::FromHandle(HPEN pen) { return Temporary<CPen>(pen); }
CBrush* CBrush::FromHandle(HBRUSH brush) { return Temporary<CBrush>(brush); }
CFont* CFont::FromHandle(HFONT font) { return Temporary<CFont>(font); }
CBitmap* CBitmap::FromHandle(HBITMAP bitmap) { return Temporary<CBitmap>(bitmap); }
CRgn* CRgn::FromHandle(HRGN region) { return Temporary<CRgn>(region); }
CPalette* CPalette::FromHandle(HPALETTE palette) { return Temporary<CPalette>(palette); }

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                       BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                       BYTE pitchAndFamily, LPCTSTR faceName)
{
    return Attach(::CreateFont(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                               outPrecision, clipPrecision, quality, pitchAndFamily, faceName));
}

BOOL CFont::CreatePointFont(int pointSizeTenths, LPCTSTR faceName)
{
    // Converts tenths of a point to pixels at 96 per inch, rounded: 120 gives (11520 + 360) / 720
    // = 16. The negative height asks for that character height.
    const int pixels = (pointSizeTenths * 96 + 360) / 720;
    return Attach(
        ::CreateFont(-pixels, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, DEFAULT_QUALITY, 0, faceName));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode)
{
    // The result goes into this region; a null source is passed on as a null handle.
    return ::CombineRgn(static_cast<HRGN>(m_hObject), a ? static_cast<HRGN>(*a) : nullptr,
                        b ? static_cast<HRGN>(*b) : nullptr, mode);
}

BOOL CPalette::CreateHalftonePalette(CDC* dc) { return Attach(::CreateHalftonePalette(dc ? dc->m_hDC : nullptr)); }
