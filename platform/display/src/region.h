// An owned pixman region: the set algebra that composing and hit testing need.
#pragma once

#include <pixman.h>

#include <span>
#include <vector>

#include "oz/display/geometry.h"

namespace oz::display {

class Region {
public:
    Region() { pixman_region32_init(&m_region); }
    // Only for rectangles already clipped to a sane range (the screen or a window's size), so
    // that pixman's 32-bit boxes never overflow.
    explicit Region(const Rect& r);
    // Of many rectangles at once, which may overlap: far cheaper than uniting them one by one,
    // which costs n² for n of them. The same range rule holds.
    explicit Region(std::span<const Rect> rects);
    Region(const Region& other);
    Region& operator=(const Region& other);
    ~Region() { pixman_region32_fini(&m_region); }

    void Unite(const Rect& r);
    void Unite(const Region& other);
    void Intersect(const Region& other);
    void Intersect(const Rect& r);
    void Subtract(const Region& other);

    bool Empty() const;

    // Visits the region as non-overlapping rectangles, top to bottom.
    template <typename F>
    void ForEach(F&& f) const
    {
        int count = 0;
        const pixman_box32_t* boxes = pixman_region32_rectangles(&m_region, &count);
        for (int i = 0; i < count; ++i)
            f(Rect{boxes[i].x1, boxes[i].y1, boxes[i].x2 - boxes[i].x1, boxes[i].y2 - boxes[i].y1});
    }

private:
    pixman_region32_t m_region;
};

}  // namespace oz::display
