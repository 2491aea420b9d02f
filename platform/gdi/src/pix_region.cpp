/*
 * Wraps a pixman 32-bit region: constructors initialise it, SetRect and the destructor release it.
 * Coordinates are clamped to ±2^27 on the way in and Translate trims what would cross that limit,
 * so widths and shifted values stay within int.
 */
#include "pix_region.h"

#include <algorithm>

#include "oz/gdi/gdi_types.h"

namespace oz::gdi {

// 1 << 30 becomes 2^27 = 134217728.
int ClampCoord(long long v) { return static_cast<int>(std::clamp<long long>(v, -kCoordLimit, kCoordLimit)); }

PixRegion::PixRegion(long long left, long long top, long long right, long long bottom)
{
    pixman_region32_init(&m_region);
    SetRect(left, top, right, bottom);
}

PixRegion::PixRegion(const PixRegion& other)
{
    // pixman copies only into an initialised region.
    pixman_region32_init(&m_region);
    pixman_region32_copy(&m_region, other.mut());
}

PixRegion& PixRegion::operator=(const PixRegion& other)
{
    if (this != &other) pixman_region32_copy(&m_region, other.mut());
    return *this;
}

void PixRegion::SetRect(long long left, long long top, long long right, long long bottom)
{
    const int l = ClampCoord(left), t = ClampCoord(top), r = ClampCoord(right), b = ClampCoord(bottom);
    pixman_region32_fini(&m_region);
    // An empty or inverted rectangle, clamped or not, gives the empty region; otherwise r − l is
    // at most 2^28.
    if (l >= r || t >= b) {
        pixman_region32_init(&m_region);
        return;
    }
    pixman_region32_init_rect(&m_region, l, t, static_cast<unsigned>(r - l), static_cast<unsigned>(b - t));
}

void PixRegion::Intersect(const PixRegion& other) { pixman_region32_intersect(&m_region, &m_region, other.mut()); }

void PixRegion::IntersectRect(long long left, long long top, long long right, long long bottom)
{
    Intersect(PixRegion(left, top, right, bottom));
}

void PixRegion::Unite(const PixRegion& other) { pixman_region32_union(&m_region, &m_region, other.mut()); }

void PixRegion::Subtract(const PixRegion& other) { pixman_region32_subtract(&m_region, &m_region, other.mut()); }

void PixRegion::Translate(long long dx, long long dy)
{
    // Past ±2^28 the region would be emptied anyway, and clamping keeps the int casts exact.
    dx = std::clamp<long long>(dx, -2LL * kCoordLimit, 2LL * kCoordLimit);
    dy = std::clamp<long long>(dy, -2LL * kCoordLimit, 2LL * kCoordLimit);
    if (Empty() || (dx == 0 && dy == 0)) return;
    // What would leave the coordinate limit is cut off first.
    IntersectRect(-kCoordLimit - dx, -kCoordLimit - dy, kCoordLimit - dx, kCoordLimit - dy);
    // A box from x 0 to 100 moved by 2^27 is first cut to x below 0, so it ends empty.
    pixman_region32_translate(&m_region, static_cast<int>(dx), static_cast<int>(dy));
}

bool PixRegion::Contains(int x, int y) const { return pixman_region32_contains_point(mut(), x, y, nullptr); }

int PixRegion::Kind() const
{
    const int n = pixman_region32_n_rects(mut());
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace oz::gdi
