/*
 * Wraps a 32-bit pixman region so that each Region owns its storage: every constructor initialises
 * m_region and the destructor finalises it. Rectangles enter through the clamping RECT
 * constructor, which turns an empty or inverted RECT into an empty region. Set operations work in
 * place, with the region itself as pixman's destination. Bounds and Rects turn pixman boxes back
 * into RECTs.
 */
#include "region.h"

#include <algorithm>
#include <utility>

namespace oz::user {

namespace {

// Keeps every width and height that pixman computes inside 32 bits.
constexpr long kLimit = 1L << 28;
// For example, a left of -2^30 becomes -2^28, so right minus left is at most 2^29 and fits the
// unsigned width passed below.
int Clamp(long v) { return static_cast<int>(std::clamp(v, -kLimit, kLimit)); }

}  // namespace

Region::Region(const RECT& r)
{
    const int left = Clamp(r.left), top = Clamp(r.top), right = Clamp(r.right), bottom = Clamp(r.bottom);
    // A RECT such as {10, 10, 10, 20}, with no width, or one whose right lies left of its left,
    // gives the empty region rather than a zero- or negative-sized box.
    if (right > left && bottom > top) {
        pixman_region32_init_rect(&m_region, left, top, static_cast<unsigned>(right - left),
                                  static_cast<unsigned>(bottom - top));
    } else {
        pixman_region32_init(&m_region);
    }
}

Region::Region(const Region& other)
{
    pixman_region32_init(&m_region);
    pixman_region32_copy(&m_region, other.Mut());
}

Region& Region::operator=(const Region& other)
{
    if (this != &other) pixman_region32_copy(&m_region, other.Mut());
    return *this;
}

// The move copies rather than steals: `other` keeps its boxes and is finalised by its own
// destructor as usual.
Region::Region(Region&& other) noexcept : Region() { pixman_region32_copy(&m_region, &other.m_region); }

Region& Region::operator=(Region&& other) noexcept
{
    if (this != &other) pixman_region32_copy(&m_region, &other.m_region);
    return *this;
}

Region Region::FromRects(const std::vector<RECT>& rects)
{
    Region r;
    // Each RECT goes through the clamping constructor, so empty rectangles in the list add
    // nothing.
    for (const RECT& rect : rects) r.Unite(rect);
    return r;
}

void Region::Clear() { pixman_region32_clear(&m_region); }

void Region::Unite(const Region& other) { pixman_region32_union(&m_region, &m_region, other.Mut()); }
void Region::Unite(const RECT& r) { Unite(Region(r)); }
void Region::Intersect(const Region& other) { pixman_region32_intersect(&m_region, &m_region, other.Mut()); }
void Region::Intersect(const RECT& r) { Intersect(Region(r)); }
void Region::Subtract(const Region& other) { pixman_region32_subtract(&m_region, &m_region, other.Mut()); }
void Region::Subtract(const RECT& r) { Subtract(Region(r)); }
void Region::Translate(int dx, int dy) { pixman_region32_translate(&m_region, dx, dy); }

bool Region::Empty() const { return !pixman_region32_not_empty(Mut()); }

bool Region::Contains(int x, int y) const { return pixman_region32_contains_point(Mut(), x, y, nullptr); }

RECT Region::Bounds() const
{
    // An empty region gives {0, 0, 0, 0}, which callers such as BeginPaint and GetUpdateRect hand
    // out as an empty rectangle.
    if (Empty()) return RECT{0, 0, 0, 0};
    const pixman_box32_t* box = pixman_region32_extents(Mut());
    return RECT{box->x1, box->y1, box->x2, box->y2};
}

std::vector<RECT> Region::Rects() const
{
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(Mut(), &count);
    std::vector<RECT> rects;
    rects.reserve(static_cast<size_t>(count));
    // pixman boxes use the same left, top, right-exclusive and bottom-exclusive layout as RECT, so
    // each is copied field by field.
    for (int i = 0; i < count; ++i) rects.push_back(RECT{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
    return rects;
}

}  // namespace oz::user
