// An owning pixman region: every region and clip of the drawing layer is one of these.
#pragma once

#include <pixman.h>

#include "oz/base/types.h"

namespace oz::gdi {

// Coordinates are kept within ±2^27 so that no width or area computed from them overflows.
constexpr int kCoordLimit = 1 << 27;
int ClampCoord(long long v);

class PixRegion {
public:
    PixRegion() { pixman_region32_init(&m_region); }
    PixRegion(long long left, long long top, long long right, long long bottom);
    explicit PixRegion(const RECT& r) : PixRegion(r.left, r.top, r.right, r.bottom) {}
    PixRegion(const PixRegion& other);
    PixRegion& operator=(const PixRegion& other);
    ~PixRegion() { pixman_region32_fini(&m_region); }

    pixman_region32_t* get() { return &m_region; }
    const pixman_region32_t* get() const { return &m_region; }
    pixman_region32_t* mut() const { return const_cast<pixman_region32_t*>(&m_region); }

    void SetRect(long long left, long long top, long long right, long long bottom);
    void Intersect(const PixRegion& other);
    void IntersectRect(long long left, long long top, long long right, long long bottom);
    void Unite(const PixRegion& other);
    void Subtract(const PixRegion& other);
    void Translate(long long dx, long long dy);

    bool Empty() const { return !pixman_region32_not_empty(mut()); }
    bool Contains(int x, int y) const;
    pixman_box32_t Extents() const { return *pixman_region32_extents(mut()); }
    const pixman_box32_t* Boxes(int& count) const { return pixman_region32_rectangles(mut(), &count); }
    bool Equal(const PixRegion& other) const { return pixman_region32_equal(mut(), other.mut()); }
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int Kind() const;

private:
    pixman_region32_t m_region;
};

}  // namespace oz::gdi
