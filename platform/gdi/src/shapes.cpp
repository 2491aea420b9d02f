// Brushes, pens, lines and rectangles.
#include <algorithm>
#include <cstdlib>

#include "dc_internal.h"
#include "oz/gdi/gdi.h"

namespace oz::gdi {
namespace {

// A 128-bit integer for products of 64-bit coordinates that could overflow long long.
// __extension__ keeps pedantic builds quiet about the compiler extension.
__extension__ typedef __int128 Wide;

void Plot(const DrawTarget& t, int x, int y, uint32_t raw)
{
    // The callers only cut work to the clip's extents, so this is the exact per-pixel test against
    // the region.
    if (t.clip.Contains(x, y)) t.view.Write(x, y, raw);
}

// A one-pixel line from a to b, b itself left out. The minor coordinate is the one nearest the
// ideal line (halves away from the start). Only the steps inside the clip's extents are walked.
void ThinLine(const DrawTarget& t, long long ax, long long ay, long long bx, long long by, uint32_t raw)
{
    const long long dx = bx - ax, dy = by - ay;
    const long long adx = std::llabs(dx), ady = std::llabs(dy);
    const long long sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    // A zero-length line draws nothing, which also keeps major nonzero in the division below.
    if (adx == 0 && ady == 0) return;
    const pixman_box32_t e = t.clip.Extents();
    const bool xMajor = adx >= ady;
    const long long steps = xMajor ? adx : ady;
    const long long start = xMajor ? ax : ay;
    const long long s = xMajor ? sx : sy;
    const long long lo = xMajor ? e.x1 : e.y1, hi = xMajor ? e.x2 : e.y2;
    // Steps k with start + s × k inside [lo, hi).
    long long k1 = 0, k2 = steps;
    // Example: s = 1, start = 5, clip range [0,10), steps = 20 gives k in [0,5), covering
    // coordinates 5 to 9. Example: s = -1, start = 15 gives k1 = 15 - 9 = 6 and k2 = 16, covering
    // coordinates 9 down to 0, though k2 is also capped at steps.
    if (s > 0) {
        k1 = std::max(k1, lo - start);
        k2 = std::min(k2, hi - start);
    } else {
        k1 = std::max(k1, start - (hi - 1));
        k2 = std::min(k2, start - lo + 1);
    }
    const long long major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
    for (long long k = k1; k < k2; ++k) {
        // The minor offset is k·minor/major rounded, with halves rounding up. Example: major 4,
        // minor 1 gives m = 0, 0, 1, 1 for k = 0 to 3. Wide keeps 2·k·minor from overflowing.
        const auto m =
            static_cast<long long>((2 * static_cast<Wide>(k) * minor + major) / (2 * static_cast<Wide>(major)));
        const long long px = xMajor ? ax + sx * k : ax + sx * m;
        const long long py = xMajor ? ay + sy * m : ay + sy * k;
        // The minor coordinate can still leave the extents. The int conversions happen only after
        // this check, which keeps both values in range.
        if (px >= e.x1 && px < e.x2 && py >= e.y1 && py < e.y2)
            Plot(t, static_cast<int>(px), static_cast<int>(py), raw);
    }
}

// A line of the pen's width with round ends: every pixel whose point lies within width ÷ 2 of
// the segment.
void WideLine(const DrawTarget& t, long long ax, long long ay, long long bx, long long by, int width, uint32_t raw)
{
    const pixman_box32_t e = t.clip.Extents();
    // Example: width 5 gives r = 3. The bounding box is the segment's box widened by r and cut to
    // the clip extents.
    const long long r = width / 2 + 1;
    const long long x1 = std::max<long long>(std::min(ax, bx) - r, e.x1);
    const long long x2 = std::min<long long>(std::max(ax, bx) + r + 1, e.x2);
    const long long y1 = std::max<long long>(std::min(ay, by) - r, e.y1);
    const long long y2 = std::min<long long>(std::max(ay, by) + r + 1, e.y2);
    const Wide abx = bx - ax, aby = by - ay;
    const Wide len2 = abx * abx + aby * aby;
    const Wide w2 = static_cast<Wide>(width) * width;
    for (long long y = y1; y < y2; ++y) {
        for (long long x = x1; x < x2; ++x) {
            const Wide apx = x - ax, apy = y - ay;
            const Wide dot = apx * abx + apy * aby;
            bool inside;
            // Pixels before A (or any pixel when the segment has zero length) measure to A, pixels
            // past B measure to B, and all others measure to the line. Here 4·d² ≤ width² means d
            // ≤ width / 2. Example: width 3 keeps d = 1 (4 ≤ 9) but not d = 2 (16 > 9).
            if (len2 == 0 || dot <= 0) {
                inside = 4 * (apx * apx + apy * apy) <= w2;
            } else if (dot >= len2) {
                const Wide bpx = x - bx, bpy = y - by;
                inside = 4 * (bpx * bpx + bpy * bpy) <= w2;
            } else {
                // distance² × len2 = |AP|² × len2 − dot²
                inside = 4 * ((apx * apx + apy * apy) * len2 - dot * dot) <= w2 * len2;
            }
            if (inside) Plot(t, static_cast<int>(x), static_cast<int>(y), raw);
        }
    }
}

void StrokeLine(const DrawTarget& t, const Pen& pen, long long ax, long long ay, long long bx, long long by)
{
    // Endpoints arrive in DC coordinates and are shifted by the target origin into view
    // coordinates. The damage box is passed through ToView instead.
    const uint32_t raw = t.view.FromRgb(ToRgb(pen.colour));
    const long long vax = ax + t.origin.x, vay = ay + t.origin.y;
    const long long vbx = bx + t.origin.x, vby = by + t.origin.y;
    if (pen.width <= 1)
        ThinLine(t, vax, vay, vbx, vby, raw);
    else
        WideLine(t, vax, vay, vbx, vby, pen.width, raw);
    // Both paths report the same damage box, widened by the same r margin as WideLine.
    const long long r = pen.width / 2 + 1;
    t.Damage(t.ToView(std::min(ax, bx) - r, std::min(ay, by) - r, std::llabs(bx - ax) + 2 * r + 1,
                      std::llabs(by - ay) + 2 * r + 1));
}

// A missing pen or a PS_NULL pen means no outline is drawn.
bool Drawable(const std::shared_ptr<Pen>& pen) { return pen && pen->style != PS_NULL; }

void Fill(const DrawTarget& t, long long left, long long top, long long right, long long bottom, Rgb colour)
{
    // An empty or reversed rectangle draws nothing and reports no damage.
    if (left >= right || top >= bottom) return;
    const Area a = t.ToView(left, top, right - left, bottom - top);
    FillArea(t.view, t.clip, a, colour);
    t.Damage(a);
}

struct Normal {
    // Held as long long so that sums such as right - 1 or widths cannot overflow int.
    long long left, top, right, bottom;
};

Normal Normalise(const RECT& r)
{
    return Normal{std::min<long long>(r.left, r.right), std::min<long long>(r.top, r.bottom),
                  std::max<long long>(r.left, r.right), std::max<long long>(r.top, r.bottom)};
}

}  // namespace
}  // namespace oz::gdi

using namespace oz::gdi;

HBRUSH CreateSolidBrush(COLORREF colour)
{
    // Only the low 24 bits of the COLORREF are kept.
    return AddHandleAs<HBRUSH>(std::make_shared<Brush>(false, colour & 0xFFFFFFu));
}

HPEN CreatePen(int style, int width, COLORREF colour)
{
    if (style != PS_SOLID && style != PS_NULL) return nullptr;
    // Only solid and null pens are accepted. The width is clamped to 1–1024, so 0 or a negative
    // width draws one pixel wide.
    return AddHandleAs<HPEN>(std::make_shared<Pen>(style, std::clamp(width, 1, 1024), colour & 0xFFFFFFu));
}

BOOL MoveToEx(HDC handle, int x, int y, LPPOINT previous)
{
    std::shared_ptr<Dc> dc = Find<Dc>(handle);
    if (!dc) return FALSE;
    DcLock lock(*dc);
    if (previous != nullptr) *previous = dc->position;
    dc->position = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC handle, int x, int y)
{
    std::shared_ptr<Dc> dc = Find<Dc>(handle);
    if (!dc) return FALSE;
    DcLock lock(*dc);
    const POINT from = dc->position;
    // The position moves even when nothing is drawn or the target cannot be acquired.
    dc->position = POINT{x, y};
    if (!Drawable(dc->pen)) return TRUE;
    DrawTarget t;
    if (!AcquireTarget(*dc, t)) return FALSE;
    StrokeLine(t, *dc->pen, from.x, from.y, x, y);
    return TRUE;
}

BOOL Polyline(HDC handle, const POINT* points, int count)
{
    if (points == nullptr || count < 2) return FALSE;
    std::shared_ptr<Dc> dc = Find<Dc>(handle);
    if (!dc) return FALSE;
    DcLock lock(*dc);
    if (!Drawable(dc->pen)) return TRUE;
    DrawTarget t;
    if (!AcquireTarget(*dc, t)) return FALSE;
    // Each segment leaves out its end point, and the next segment starts there, so joints are
    // plotted once. With thin pens, the last point is never drawn. The DC's current position is
    // not used or changed.
    for (int i = 1; i < count; ++i) StrokeLine(t, *dc->pen, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    return TRUE;
}

BOOL Rectangle(HDC handle, int left, int top, int right, int bottom)
{
    std::shared_ptr<Dc> dc = Find<Dc>(handle);
    if (!dc) return FALSE;
    DcLock lock(*dc);
    DrawTarget t;
    if (!AcquireTarget(*dc, t)) return FALSE;
    const Normal r = Normalise(RECT{left, top, right, bottom});
    const bool outline = Drawable(dc->pen);
    // Without a pen the figure is one pixel smaller to the right and bottom, as on the device.
    if (dc->brush && !dc->brush->null) {
        const Rgb c = ToRgb(dc->brush->colour);
        if (outline)
            Fill(t, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, c);
        else
            Fill(t, r.left, r.top, r.right - 1, r.bottom - 1, c);
    }
    if (outline && r.right - r.left >= 1 && r.bottom - r.top >= 1) {
        const Pen& pen = *dc->pen;
        const long long l = r.left, tp = r.top, rt = r.right - 1, bt = r.bottom - 1;
        if (pen.width <= 1) {
            const Rgb c = ToRgb(pen.colour);
            // A one-pixel pen is drawn as four one-pixel fills along the top row, bottom row, left
            // column and right column.
            Fill(t, l, tp, rt + 1, tp + 1, c);
            Fill(t, l, bt, rt + 1, bt + 1, c);
            Fill(t, l, tp, l + 1, bt + 1, c);
            Fill(t, rt, tp, rt + 1, bt + 1, c);
        } else {
            // Wider pens stroke the four edges centred on the outermost pixels, with round ends
            // that cover the corners.
            StrokeLine(t, pen, l, tp, rt, tp);
            StrokeLine(t, pen, rt, tp, rt, bt);
            StrokeLine(t, pen, rt, bt, l, bt);
            StrokeLine(t, pen, l, bt, l, tp);
        }
    }
    return TRUE;
}

int FillRect(HDC handle, const RECT* rect, HBRUSH brushHandle)
{
    if (rect == nullptr) return 0;
    std::shared_ptr<Dc> dc = Find<Dc>(handle);
    std::shared_ptr<Brush> brush = Find<Brush>(brushHandle);
    if (!dc || !brush) return 0;
    DcLock lock(*dc);
    // A null brush succeeds without drawing and without acquiring a target.
    if (brush->null) return 1;
    DrawTarget t;
    if (!AcquireTarget(*dc, t)) return 0;
    const Normal r = Normalise(*rect);
    Fill(t, r.left, r.top, r.right, r.bottom, ToRgb(brush->colour));
    return 1;
}

int FrameRect(HDC handle, const RECT* rect, HBRUSH brushHandle)
{
    if (rect == nullptr) return 0;
    std::shared_ptr<Dc> dc = Find<Dc>(handle);
    std::shared_ptr<Brush> brush = Find<Brush>(brushHandle);
    if (!dc || !brush) return 0;
    DcLock lock(*dc);
    if (brush->null) return 1;
    DrawTarget t;
    if (!AcquireTarget(*dc, t)) return 0;
    const Normal r = Normalise(*rect);
    if (r.left >= r.right || r.top >= r.bottom) return 1;
    const Rgb c = ToRgb(brush->colour);
    // The frame is one pixel thick, lies inside the rectangle, and uses the brush colour rather
    // than the pen.
    Fill(t, r.left, r.top, r.right, r.top + 1, c);
    Fill(t, r.left, r.bottom - 1, r.right, r.bottom, c);
    Fill(t, r.left, r.top, r.left + 1, r.bottom, c);
    Fill(t, r.right - 1, r.top, r.right, r.bottom, c);
    return 1;
}

BOOL InvertRect(HDC handle, const RECT* rect)
{
    if (rect == nullptr) return FALSE;
    std::shared_ptr<Dc> dc = Find<Dc>(handle);
    if (!dc) return FALSE;
    DcLock lock(*dc);
    DrawTarget t;
    if (!AcquireTarget(*dc, t)) return FALSE;
    const Normal r = Normalise(*rect);
    // An empty rectangle still returns TRUE.
    if (r.left >= r.right || r.top >= r.bottom) return TRUE;
    const Area a = t.ToView(r.left, r.top, r.right - r.left, r.bottom - r.top);
    InvertArea(t.view, t.clip, a);
    t.Damage(a);
    return TRUE;
}
