// Device contexts: creation, capabilities, object selection and deletion, attributes.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "dc_internal.h"
#include "oz/gdi/gdi.h"

namespace oz::gdi {

Dc::~Dc() = default;

}  // namespace oz::gdi

using namespace oz::gdi;

namespace {

// Moves one selection count from the held object to `next`, which must not be null; reselecting
// the same object takes one and gives one back, so its count stays the same.
template <typename T>
void Swap(std::shared_ptr<T>& held, void*& heldHandle, std::shared_ptr<T> next, void* nextHandle)
{
    // SelectionLock() is held.
    if (held) --held->selections;
    ++next->selections;
    held = std::move(next);
    heldHandle = nextHandle;
}

}  // namespace

HDC CreateCompatibleDC(HDC dc)
{
    // A null DC is accepted; a non-null one must name a live DC, yet the new memory DC takes
    // nothing from it.
    if (dc != nullptr && !Find<Dc>(dc)) return nullptr;
    return AddDc(std::make_shared<Dc>(Dc::Type::Memory));
}

// Takes the DC lock, then the selection lock. Removing the handle first makes later lookups fail;
// then the bitmap is released only if it still names this DC, and the pen, brush, font and palette
// lose their selection counts so DeleteObject can delete them afterwards.
BOOL DeleteDC(HDC handle)
{
    std::shared_ptr<Dc> dc = Find<Dc>(handle);
    if (!dc) return FALSE;
    DcLock lock(*dc);
    {
        std::lock_guard guard(SelectionLock());
        if (!RemoveHandle(handle)) return FALSE;
        if (dc->bitmap && dc->bitmap->selectedIn == handle) dc->bitmap->selectedIn = nullptr;
        for (GdiObject* o : {static_cast<GdiObject*>(dc->pen.get()), static_cast<GdiObject*>(dc->brush.get()),
                             static_cast<GdiObject*>(dc->font.get()), static_cast<GdiObject*>(dc->palette.get())})
            if (o) --o->selections;
        dc->bitmap.reset();
        dc->pen.reset();
        dc->brush.reset();
        dc->font.reset();
        dc->palette.reset();
    }
    return TRUE;
}

int GetDeviceCaps(HDC handle, int index)
{
    if (!Find<Dc>(handle)) return 0;
    switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    // A 7-inch 800 × 480 panel.
    case HORZSIZE: return 152;
    case VERTSIZE: return 91;
    case HORZRES: return 800;
    case VERTRES: return 480;
    case BITSPIXEL: return 16;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return 0;
    // An unknown index and an invalid DC both give 0.
    default: return 0;
    }
}

HGDIOBJ GetStockObject(int index) { return StockObject(index); }

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object)
{
    std::shared_ptr<Dc> dc = Find<Dc>(handle);
    std::shared_ptr<GdiObject> o = FindHandle(object);
    if (!dc || !o) return nullptr;
    DcLock lock(*dc);
    // Regions are not held as selections: they set the clip, and the region kind goes back cast to
    // a handle, with RGN_ERROR returned as -1.
    if (o->kind() == Kind::Region) {
        const int kind = SelectClipRgn(handle, static_cast<HRGN>(object));
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(kind == RGN_ERROR ? -1 : kind));
    }
    std::lock_guard guard(SelectionLock());
    void* previous = nullptr;
    switch (o->kind()) {
    case Kind::Bitmap: {
        // Bitmaps go only into memory DCs. A non-stock bitmap belongs to one DC at a time through
        // selectedIn rather than a selection count; selecting it again into the same DC is
        // allowed.
        if (dc->type != Dc::Type::Memory) return nullptr;
        auto bitmap = std::static_pointer_cast<Bitmap>(o);
        if (!bitmap->stock && bitmap->selectedIn != nullptr && bitmap->selectedIn != handle) return nullptr;
        previous = dc->bitmapHandle;
        // The old bitmap is released before the new one is claimed, so reselecting the same bitmap
        // leaves it owned by this DC.
        if (dc->bitmap && dc->bitmap->selectedIn == handle) dc->bitmap->selectedIn = nullptr;
        if (!bitmap->stock) bitmap->selectedIn = handle;
        dc->bitmap = std::move(bitmap);
        dc->bitmapHandle = static_cast<HBITMAP>(object);
        break;
    }
    case Kind::Pen: {
        previous = dc->penHandle;
        // Swap writes the handle through void*&, so the typed handle field is updated through a
        // temporary.
        void* h = dc->penHandle;
        Swap(dc->pen, h, std::static_pointer_cast<Pen>(o), object);
        dc->penHandle = static_cast<HPEN>(h);
        break;
    }
    case Kind::Brush: {
        previous = dc->brushHandle;
        void* h = dc->brushHandle;
        Swap(dc->brush, h, std::static_pointer_cast<Brush>(o), object);
        dc->brushHandle = static_cast<HBRUSH>(h);
        break;
    }
    case Kind::Font: {
        previous = dc->fontHandle;
        void* h = dc->fontHandle;
        Swap(dc->font, h, std::static_pointer_cast<Font>(o), object);
        dc->fontHandle = static_cast<HFONT>(h);
        break;
    }
    default: return nullptr;  // palettes go through SelectPalette; DCs are not selectable
    }
    // The handle that was selected before, null when none was.
    return previous;
}

HGDIOBJ GetCurrentObject(HDC handle, UINT type)
{
    std::shared_ptr<Dc> dc = Find<Dc>(handle);
    if (!dc) return nullptr;
    DcLock lock(*dc);
    switch (type) {
    case OBJ_PEN: return dc->penHandle;
    case OBJ_BRUSH: return dc->brushHandle;
    case OBJ_FONT: return dc->fontHandle;
    case OBJ_PAL: return dc->paletteHandle;
    case OBJ_BITMAP: return dc->bitmapHandle;
    default: return nullptr;
    }
}

BOOL DeleteObject(HGDIOBJ object)
{
    std::shared_ptr<GdiObject> o = FindHandle(object);
    // DC handles are refused here; they go through DeleteDC.
    if (!o || o->kind() == Kind::Dc) return FALSE;
    std::lock_guard guard(SelectionLock());
    // Stock objects report success but stay. Any pen, brush, font or palette still selected, or a
    // bitmap owned by a DC, cannot be deleted; the checks and the removal happen under the
    // selection lock that SelectObject also holds.
    if (o->stock) return TRUE;
    if (o->selections > 0) return FALSE;
    if (o->kind() == Kind::Bitmap && std::static_pointer_cast<Bitmap>(o)->selectedIn != nullptr) return FALSE;
    return RemoveHandle(object) ? TRUE : FALSE;
}

int GetObject(HGDIOBJ object, int size, LPVOID buffer)
{
    std::shared_ptr<GdiObject> o = FindHandle(object);
    if (!o) return 0;
    switch (o->kind()) {
    case Kind::Bitmap: {
        const auto& b = static_cast<const Bitmap&>(*o);
        const int needed = b.dibSection ? static_cast<int>(sizeof(DIBSECTION)) : static_cast<int>(sizeof(BITMAP));
        // A null buffer asks for the size: a DIBSECTION for DIB sections, otherwise a BITMAP.
        if (buffer == nullptr) return needed;
        if (size < static_cast<int>(sizeof(BITMAP))) return 0;
        BITMAP bm{};
        bm.bmType = 0;
        bm.bmWidth = b.width;
        bm.bmHeight = b.height;
        bm.bmWidthBytes = static_cast<LONG>(b.stride);
        bm.bmPlanes = 1;
        bm.bmBitsPixel = static_cast<WORD>(b.format.bpp);
        bm.bmBits = b.dibSection ? b.Bits() : nullptr;
        // A DIB section with a buffer too small for DIBSECTION still gets the BITMAP part, and the
        // return value tells which was written.
        if (!b.dibSection || size < static_cast<int>(sizeof(DIBSECTION))) {
            std::memcpy(buffer, &bm, sizeof(bm));
            return static_cast<int>(sizeof(BITMAP));
        }
        DIBSECTION ds{};
        ds.dsBm = bm;
        ds.dsBmih = b.header;
        ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
        // A header that left the image size at 0 gets the real byte size filled in.
        if (ds.dsBmih.biSizeImage == 0) ds.dsBmih.biSizeImage = static_cast<DWORD>(b.ByteSize());
        std::memcpy(ds.dsBitfields, b.masks, sizeof(b.masks));
        std::memcpy(buffer, &ds, sizeof(ds));
        return static_cast<int>(sizeof(DIBSECTION));
    }
    case Kind::Font: {
        const auto& f = static_cast<const Font&>(*o);
        if (buffer == nullptr) return static_cast<int>(sizeof(LOGFONTW));
        // A font buffer smaller than LOGFONTW receives only its first `size` bytes.
        if (size <= 0) return 0;
        const int n = std::min(size, static_cast<int>(sizeof(LOGFONTW)));
        std::memcpy(buffer, &f.log, static_cast<std::size_t>(n));
        return n;
    }
    case Kind::Palette: {
        const auto& p = static_cast<const Palette&>(*o);
        // For a palette only its entry count is returned, as one WORD.
        if (buffer == nullptr) return static_cast<int>(sizeof(WORD));
        if (size < static_cast<int>(sizeof(WORD))) return 0;
        const auto count = static_cast<WORD>(p.entries.size());
        std::memcpy(buffer, &count, sizeof(count));
        return static_cast<int>(sizeof(WORD));
    }
    default: return 0;
    }
}

namespace {

// Looks up and locks the DC for the lambda; an invalid handle returns `failure` without calling
// it.
template <typename T, typename Fn>
T WithDc(HDC handle, T failure, Fn fn)
{
    std::shared_ptr<Dc> dc = Find<Dc>(handle);
    if (!dc) return failure;
    DcLock lock(*dc);
    return fn(*dc);
}

}  // namespace

COLORREF SetTextColor(HDC dc, COLORREF colour)
{
    // The top byte of the colour is dropped, so 0x01FF0000 is stored as 0x00FF0000; the previous
    // colour is returned.
    return WithDc(dc, CLR_INVALID, [&](Dc& d) { return std::exchange(d.textColour, colour & 0xFFFFFFu); });
}

COLORREF GetTextColor(HDC dc)
{
    return WithDc(dc, CLR_INVALID, [](Dc& d) { return d.textColour; });
}

COLORREF SetBkColor(HDC dc, COLORREF colour)
{
    return WithDc(dc, CLR_INVALID, [&](Dc& d) { return std::exchange(d.bkColour, colour & 0xFFFFFFu); });
}

COLORREF GetBkColor(HDC dc)
{
    return WithDc(dc, CLR_INVALID, [](Dc& d) { return d.bkColour; });
}

int SetBkMode(HDC dc, int mode)
{
    // The mode is checked before the DC, so a bad mode returns 0 even for a valid DC.
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return WithDc(dc, 0, [&](Dc& d) { return std::exchange(d.bkMode, mode); });
}

int GetBkMode(HDC dc)
{
    return WithDc(dc, 0, [](Dc& d) { return d.bkMode; });
}

UINT SetTextAlign(HDC dc, UINT align)
{
    // The alignment is stored without checking its flags.
    return WithDc(dc, GDI_ERROR, [&](Dc& d) { return std::exchange(d.textAlign, align); });
}

UINT GetTextAlign(HDC dc)
{
    return WithDc(dc, GDI_ERROR, [](Dc& d) { return d.textAlign; });
}

int SetStretchBltMode(HDC dc, int mode)
{
    if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
    return WithDc(dc, 0, [&](Dc& d) { return std::exchange(d.stretchMode, mode); });
}

int GetStretchBltMode(HDC dc)
{
    return WithDc(dc, 0, [](Dc& d) { return d.stretchMode; });
}
