/*
 * Region keeps a pixman_region32_t, a set of pixels held as boxes, and applies every operation to
 * that region in place. Pixman's failures, which are only allocation failures, become
 * std::bad_alloc. Empty rectangles are never handed to pixman; they either leave the region as it
 * is or, for Intersect, clear it.
 */
#include "region.h"

#include <new>

namespace oz::display {

namespace {

void Check(pixman_bool_t ok)
{
    // pixman reports only allocation failures.
    if (!ok) throw std::bad_alloc();
}

}  // namespace

Region::Region(const Rect& r)
{
    // An empty rectangle gives an empty region, so only positive sizes are cast to unsigned.
    if (r.Empty())
        pixman_region32_init(&m_region);
    else
        pixman_region32_init_rect(&m_region, r.x, r.y, static_cast<unsigned>(r.width), static_cast<unsigned>(r.height));
}

Region::Region(std::span<const Rect> rects)
{
    std::vector<pixman_box32_t> boxes;
    boxes.reserve(rects.size());
    for (const Rect& r : rects) {
        // Pixman boxes hold corners, with x2 and y2 exclusive, so a 10×5 rectangle at (2,3)
        // becomes the box (2,3) to (12,8).
        if (!r.Empty()) boxes.push_back({r.x, r.y, r.x + r.width, r.y + r.height});
    }
    // A constructor that throws gets no destructor call, so the half-made region is released here.
    if (!pixman_region32_init_rects(&m_region, boxes.data(), static_cast<int>(boxes.size()))) {
        pixman_region32_fini(&m_region);
        throw std::bad_alloc();
    }
}

Region::Region(const Region& other)
{
    // pixman_region32_copy needs an initialised destination, so the region is initialised first.
    pixman_region32_init(&m_region);
    Check(pixman_region32_copy(&m_region, &other.m_region));
}

Region& Region::operator=(const Region& other)
{
    // Self-assignment is skipped, and the copy otherwise replaces what m_region held.
    if (this != &other) Check(pixman_region32_copy(&m_region, &other.m_region));
    return *this;
}

void Region::Unite(const Rect& r)
{
    if (!r.Empty())
        Check(pixman_region32_union_rect(&m_region, &m_region, r.x, r.y, static_cast<unsigned>(r.width),
                                         static_cast<unsigned>(r.height)));
}

void Region::Unite(const Region& other) { Check(pixman_region32_union(&m_region, &m_region, &other.m_region)); }

void Region::Intersect(const Region& other) { Check(pixman_region32_intersect(&m_region, &m_region, &other.m_region)); }

void Region::Intersect(const Rect& r)
{
    // Intersecting with an empty rectangle leaves nothing, so the region is cleared without
    // calling pixman.
    if (r.Empty()) {
        pixman_region32_clear(&m_region);
        return;
    }
    Check(pixman_region32_intersect_rect(&m_region, &m_region, r.x, r.y, static_cast<unsigned>(r.width),
                                         static_cast<unsigned>(r.height)));
}

void Region::Subtract(const Region& other) { Check(pixman_region32_subtract(&m_region, &m_region, &other.m_region)); }

bool Region::Empty() const { return !pixman_region32_not_empty(&m_region); }

}  // namespace oz::display
