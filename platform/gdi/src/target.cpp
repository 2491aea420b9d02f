// What one drawing call draws into: the pixels of a DC's bitmap or surface and its clip.
#include <algorithm>

#include "dc_internal.h"

namespace oz::gdi {

// Turns a DC into what one drawing call needs: a pixel view, an origin and a clip, all in view
// coordinates. AcquireTarget takes a memory DC's bitmap, or the surface's current pixels read as
// RGB565, then asks EffectiveClip for the clip and cuts it to the view. Callers move logical
// coordinates with ToView, draw inside the clip and pass what they drew to Damage, which records
// it on the surface target if there is one. For a bottom-up bitmap View starts at the last row and
// walks upward: with height 3 and stride 8, top is Bits() + 16 and pitch is -8.
PixelView Bitmap::View() const
{
    PixelView v;
    v.width = width;
    v.height = height;
    v.format = format;
    v.palette = palette.data();
    v.paletteSize = static_cast<int>(palette.size());
    const auto pitch = static_cast<std::ptrdiff_t>(stride);
    // An empty bitmap takes this branch, because height - 1 would point before the first row.
    if (topDown || height == 0) {
        v.top = Bits();
        v.pitch = pitch;
    } else {
        v.top = Bits() + pitch * (height - 1);
        v.pitch = -pitch;
    }
    return v;
}

Area DrawTarget::ToView(long long x, long long y, long long width, long long height) const
{
    // The corners are cut to the coordinate limit, not the sizes: a rectangle from far outside
    // still reaches as far as it should.
    const long long x1 = x + origin.x, y1 = y + origin.y;
    Area a;
    a.x = ClampCoord(x1);
    a.y = ClampCoord(y1);
    // The width is the distance between the two clamped corners. With origin x 10, x 5 and width
    // 20 this gives x1 15, a.x 15 and width 35 - 15 = 20.
    a.width = ClampCoord(x1 + width) - a.x;
    a.height = ClampCoord(y1 + height) - a.y;
    return a;
}

void DrawTarget::Damage(const Area& area) const
{
    // Empty areas and targets without a surface record nothing.
    if (!surface || area.width <= 0 || area.height <= 0) return;
    // Only the clip's bounding box is used, so the damage can cover a little more than was drawn.
    // An area at (10,10) of size 20×5 with extents (0,0)-(15,100) gives RECT{10,10,15,15}.
    const pixman_box32_t e = clip.Extents();
    const long long x1 = std::max<long long>(area.x, e.x1);
    const long long y1 = std::max<long long>(area.y, e.y1);
    // The right and bottom edges are summed as long long, so x + width cannot overflow int.
    const long long x2 = std::min<long long>(static_cast<long long>(area.x) + area.width, e.x2);
    const long long y2 = std::min<long long>(static_cast<long long>(area.y) + area.height, e.y2);
    if (x1 >= x2 || y1 >= y2) return;
    surface->AddDamage(
        RECT{static_cast<LONG>(x1), static_cast<LONG>(y1), static_cast<LONG>(x2), static_cast<LONG>(y2)});
}

// Returns false when a memory DC has no bitmap selected, or when the surface has no pixels or an
// empty size. The fields of out are meant to be read only after true.
bool AcquireTarget(Dc& dc, DrawTarget& out)
{
    if (dc.type == Dc::Type::Memory) {
        if (!dc.bitmap) return false;
        out.bitmap = dc.bitmap;
        out.view = dc.bitmap->View();
        out.origin = POINT{0, 0};
    } else {
        if (!dc.target) return false;
        // The surface is read once under the target's lock, so a Retarget during this draw does
        // not change its view.
        const Surface s = dc.target->Get();
        if (s.pixels == nullptr || s.width <= 0 || s.height <= 0) return false;
        out.surface = dc.target;
        out.view = PixelView{};
        out.view.top = reinterpret_cast<uint8_t*>(s.pixels);
        out.view.pitch = s.stride;
        out.view.width = s.width;
        out.view.height = s.height;
        out.view.format = Format::Rgb565();
        out.origin = dc.origin;
    }
    out.clip = EffectiveClip(dc, out.origin);
    // The clip never reaches outside the view, so drawing within it stays inside the pixels.
    out.clip.IntersectRect(0, 0, out.view.width, out.view.height);
    return true;
}

// Memory DCs start from the whole bitmap. Surface DCs start from the whole surface cut by the
// visible region that CreateSurfaceDC or SetSurfaceDCView stored. The DC's own clip region is then
// applied, and origin is written back for the caller.
PixRegion EffectiveClip(Dc& dc, POINT& origin)
{
    PixRegion clip;
    if (dc.type == Dc::Type::Memory) {
        origin = POINT{0, 0};
        if (dc.bitmap) clip.SetRect(0, 0, dc.bitmap->width, dc.bitmap->height);
    } else {
        origin = dc.origin;
        if (dc.target) {
            const Surface s = dc.target->Get();
            clip.SetRect(0, 0, s.width, s.height);
        }
        if (dc.visible) clip.Intersect(*dc.visible);
    }
    if (dc.clipRegion) {
        // The stored region is kept in DC coordinates; a copy is moved by the origin so that the
        // DC's own region stays unchanged.
        PixRegion user = *dc.clipRegion;
        user.Translate(origin.x, origin.y);
        clip.Intersect(user);
    }
    return clip;
}

}  // namespace oz::gdi
