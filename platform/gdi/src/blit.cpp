// Blits and single pixels.
#include <algorithm>
#include <limits>

#include "dc_internal.h"
#include "oz/gdi/gdi.h"

namespace oz::gdi {
namespace {

// Raster operations that need no source: what they write, or that they invert.
bool PatternOp(Dc& dc, DWORD rop, bool& invert, Rgb& colour)
{
    invert = false;
    // invert stays false for the three ops that write a colour; only DSTINVERT sets it, and leaves
    // colour as it was.
    switch (rop) {
    case PATCOPY:
        // With no brush selected, or a null brush, no colour is reported and PatternBlit returns
        // TRUE without drawing.
        if (!dc.brush || dc.brush->null) return false;
        colour = ToRgb(dc.brush->colour);
        return true;
    case BLACKNESS: colour = 0x000000; return true;
    case WHITENESS: colour = 0xFFFFFF; return true;
    case DSTINVERT: invert = true; return true;
    default: return false;
    }
}

// Fills or inverts a rectangle given in the DC's coordinates; the caller holds the DC's lock.
// Width and height may be negative because the corners are reordered: x 10 with width −4 covers x
// 6 to 10.
BOOL PatternBlit(Dc& dc, int x, int y, int width, int height, DWORD rop)
{
    bool invert;
    Rgb colour = 0;
    if (!PatternOp(dc, rop, invert, colour)) {
        // A null brush paints nothing and is no failure.
        return rop == PATCOPY ? TRUE : FALSE;
    }
    DrawTarget t;
    if (!AcquireTarget(dc, t)) return FALSE;
    // Corners are kept in long long so that x + width cannot overflow int, as x = INT_MAX with
    // width 1 would.
    long long x1 = x, y1 = y, x2 = static_cast<long long>(x) + width, y2 = static_cast<long long>(y) + height;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // The rectangle is converted to view coordinates and handed, with the target's clip, to the
    // fill or the inversion.
    const Area a = t.ToView(x1, y1, x2 - x1, y2 - y1);
    if (invert)
        InvertArea(t.view, t.clip, a);
    else
        FillArea(t.view, t.clip, a, colour);
    // Only the converted area is marked as damaged on the target.
    t.Damage(a);
    return TRUE;
}

// The four ops PatternOp handles; none of them reads a source DC.
bool IsPatternRop(DWORD rop) { return rop == PATCOPY || rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT; }

// Shared body of BitBlt and StretchBlt. A pattern op draws on the destination alone, so the source
// handle is not even looked up; any other op except SRCCOPY fails.
BOOL CopyBetween(HDC dstHandle, int x, int y, int width, int height, HDC srcHandle, int srcX, int srcY, int srcWidth,
                 int srcHeight, DWORD rop)
{
    std::shared_ptr<Dc> dst = Find<Dc>(dstHandle);
    if (!dst) return FALSE;
    if (IsPatternRop(rop)) {
        DcLock lock(*dst);
        return PatternBlit(*dst, x, y, width, height, rop);
    }
    if (rop != SRCCOPY) return FALSE;
    std::shared_ptr<Dc> src = Find<Dc>(srcHandle);
    if (!src || width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0) return FALSE;
    // An empty destination succeeds before the source size is checked, so BitBlt with width 0
    // returns TRUE while a zero-sized source with a real destination fails.
    if (width == 0 || height == 0) return TRUE;
    if (srcWidth == 0 || srcHeight == 0) return FALSE;
    // Both DCs stay locked for the whole copy, from acquiring their targets to marking the damage.
    DcLock lock(*dst, *src);
    DrawTarget d, s;
    if (!AcquireTarget(*dst, d) || !AcquireTarget(*src, s)) return FALSE;
    Blit blit;
    blit.dst = d.ToView(x, y, width, height);
    // The source rectangle goes through the source DC's own mapping, and its size may differ from
    // the destination's, as StretchBlt passes them.
    blit.src = s.ToView(srcX, srcY, srcWidth, srcHeight);
    BlitArea(d.view, d.clip, s.view, blit);
    d.Damage(blit.dst);
    return TRUE;
}

}  // namespace

// Draws a whole PixelView into a logical rectangle of the DC in the given mode. An empty or
// inverted rectangle returns true with nothing drawn; width and height are worked out in long long
// so right − left cannot overflow.
bool StretchToDc(HDC handle, const RECT& dst, const PixelView& src, BlitMode mode)
{
    std::shared_ptr<Dc> dc = Find<Dc>(handle);
    if (!dc) return false;
    DcLock lock(*dc);
    DrawTarget t;
    if (!AcquireTarget(*dc, t)) return false;
    const long long w = static_cast<long long>(dst.right) - dst.left;
    const long long h = static_cast<long long>(dst.bottom) - dst.top;
    if (w <= 0 || h <= 0) return true;
    Blit blit;
    blit.dst = t.ToView(dst.left, dst.top, w, h);
    blit.src = Area{0, 0, src.width, src.height};
    blit.mode = mode;
    BlitArea(t.view, t.clip, src, blit);
    t.Damage(blit.dst);
    return true;
}

}  // namespace oz::gdi

using namespace oz::gdi;

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop)
{
    // The source rectangle takes the destination's size, so nothing is stretched.
    return CopyBetween(dst, x, y, width, height, src, srcX, srcY, width, height, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight,
                DWORD rop)
{
    // SRCCOPY refuses zero or negative sizes here, whereas BitBlt returns TRUE for a zero
    // destination; pattern ops skip this check and may still use negative sizes.
    if (rop == SRCCOPY && (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0)) return FALSE;
    return CopyBetween(dst, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, rop);
}

BOOL PatBlt(HDC handle, int x, int y, int width, int height, DWORD rop)
{
    std::shared_ptr<Dc> dc = Find<Dc>(handle);
    // Ops other than the four pattern ops fail rather than being passed on.
    if (!dc || !IsPatternRop(rop)) return FALSE;
    DcLock lock(*dc);
    return PatternBlit(*dc, x, y, width, height, rop);
}

BOOL TransparentImage(HDC dstHandle, int x, int y, int width, int height, HANDLE source, int srcX, int srcY,
                      int srcWidth, int srcHeight, COLORREF key)
{
    // All four sizes must be positive; negative sizes are not taken as mirroring.
    if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return FALSE;
    std::shared_ptr<Dc> dst = Find<Dc>(dstHandle);
    std::shared_ptr<GdiObject> src = FindHandle(source);
    if (!dst || !src) return FALSE;

    Blit blit;
    blit.mode = BlitMode::Keyed;
    blit.key = ToRgb(key);
    if (src->kind() == Kind::Dc) {
        auto srcDc = std::static_pointer_cast<Dc>(src);
        DcLock lock(*dst, *srcDc);
        DrawTarget d, s;
        if (!AcquireTarget(*dst, d) || !AcquireTarget(*srcDc, s)) return FALSE;
        blit.dst = d.ToView(x, y, width, height);
        // A DC source's rectangle goes through that DC's mapping, while a bitmap's rectangle below
        // is used as raw pixel coordinates.
        blit.src = s.ToView(srcX, srcY, srcWidth, srcHeight);
        BlitArea(d.view, d.clip, s.view, blit);
        d.Damage(blit.dst);
        return TRUE;
    }
    // Any other kind of object fails.
    if (src->kind() != Kind::Bitmap) return FALSE;
    auto bitmap = std::static_pointer_cast<Bitmap>(src);
    DcLock lock(*dst);
    DrawTarget d;
    if (!AcquireTarget(*dst, d)) return FALSE;
    blit.dst = d.ToView(x, y, width, height);
    blit.src = Area{srcX, srcY, srcWidth, srcHeight};
    BlitArea(d.view, d.clip, bitmap->View(), blit);
    d.Damage(blit.dst);
    return TRUE;
}

int StretchDIBits(HDC handle, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    // Only DIB_RGB_COLORS with SRCCOPY is handled; anything else returns 0 lines.
    if (bits == nullptr || usage != DIB_RGB_COLORS || rop != SRCCOPY) return 0;
    if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return 0;
    DibLayout layout;
    if (!ParseDibHeader(reinterpret_cast<const uint8_t*>(info), std::numeric_limits<std::size_t>::max() / 2, layout))
        return 0;
    PixelView view;
    view.width = layout.width;
    view.height = layout.height;
    view.format = layout.format;
    view.palette = layout.palette.data();
    view.paletteSize = static_cast<int>(layout.palette.size());
    // The caller's pixels are only read.
    auto* base = const_cast<uint8_t*>(static_cast<const uint8_t*>(bits));
    const auto pitch = static_cast<std::ptrdiff_t>(layout.stride);
    int top = srcY;
    // Either way the view's row 0 is the picture's top row: a bottom-up DIB starts at its last
    // stored row and walks backwards with a negative pitch.
    if (layout.topDown) {
        view.top = base;
        view.pitch = pitch;
    } else {
        view.top = base + pitch * (layout.height - 1);
        view.pitch = -pitch;
        // In a bottom-up DIB srcY counts from the bottom, so it is turned into a row of the
        // top-first view: height 100, srcY 10 and srcHeight 20 give view rows 70 to 89.
        top = static_cast<int>(ClampCoord(static_cast<long long>(layout.height) - srcY - srcHeight));
    }

    std::shared_ptr<Dc> dc = Find<Dc>(handle);
    if (!dc) return 0;
    DcLock lock(*dc);
    DrawTarget t;
    if (!AcquireTarget(*dc, t)) return 0;
    Blit blit;
    blit.dst = t.ToView(x, y, width, height);
    blit.src = Area{srcX, top, srcWidth, srcHeight};
    BlitArea(t.view, t.clip, view, blit);
    t.Damage(blit.dst);
    // Success returns srcHeight, the rows asked for, not a count of rows actually drawn.
    return srcHeight;
}

COLORREF GetPixel(HDC handle, int x, int y)
{
    std::shared_ptr<Dc> dc = Find<Dc>(handle);
    if (!dc) return CLR_INVALID;
    DcLock lock(*dc);
    DrawTarget t;
    if (!AcquireTarget(*dc, t)) return CLR_INVALID;
    const Area a = t.ToView(x, y, 1, 1);
    // A point outside the clip reads as CLR_INVALID whatever the pixel holds.
    if (!t.clip.Contains(a.x, a.y)) return CLR_INVALID;
    return ToColorref(t.view.ToRgb(t.view.Read(a.x, a.y)));
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF colour)
{
    std::shared_ptr<Dc> dc = Find<Dc>(handle);
    if (!dc) return CLR_INVALID;
    DcLock lock(*dc);
    DrawTarget t;
    if (!AcquireTarget(*dc, t)) return CLR_INVALID;
    const Area a = t.ToView(x, y, 1, 1);
    if (!t.clip.Contains(a.x, a.y)) return CLR_INVALID;
    const uint32_t raw = t.view.FromRgb(ToRgb(colour));
    t.view.Write(a.x, a.y, raw);
    t.Damage(a);
    // Returns the colour as stored after conversion to the view's pixel format, which can differ
    // from the colour asked for.
    return ToColorref(t.view.ToRgb(raw));
}
