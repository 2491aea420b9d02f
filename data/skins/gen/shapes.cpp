/*
 * Defines the shapes that drawing steps fill, as exact inside tests on fixed-point coordinates
 * (kSub units to a pixel) using integer arithmetic only. FillShape takes a shape's pixel box,
 * clipped to the canvas, then tests 8×8 sample points in each pixel. The share of samples inside
 * becomes the coverage that Canvas::Cover blends with. Bounds only limits which pixels are
 * sampled; Contains decides what is painted.
 */
#include "shapes.h"

#include <algorithm>

namespace oz::skins {
namespace {

// Rounds toward minus infinity for positive b: FloorDiv(-1, 16) is -1, where -1 / 16 gives 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// CeilDiv(17, 16) is 2.
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// The end is exclusive and rounded up, so a pixel only partly covered on the right or bottom is
// still sampled.
PixelBox BoxOf(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    return {static_cast<int>(FloorDiv(x0, kSub)), static_cast<int>(FloorDiv(y0, kSub)),
            static_cast<int>(CeilDiv(x1, kSub)), static_cast<int>(CeilDiv(y1, kSub))};
}

// Products of squared lengths outgrow 64 bits for far-away corners.
__extension__ using Wide = __int128;

int64_t Abs(int64_t v) { return v < 0 ? -v : v; }

}  // namespace

// A negative size gives an empty box. The radius is clamped to half the shorter side, so w 10, h 4
// and radius 9 give radius 2.
RoundRect::RoundRect(int64_t x, int64_t y, int64_t w, int64_t h, int64_t radius)
    : m_x0(x),
      m_y0(y),
      m_x1(x + std::max<int64_t>(w, 0)),
      m_y1(y + std::max<int64_t>(h, 0)),
      m_r(std::clamp<int64_t>(radius, 0, std::min(std::max<int64_t>(w, 0), std::max<int64_t>(h, 0)) / 2))
{}

PixelBox RoundRect::Bounds() const { return BoxOf(m_x0, m_y0, m_x1, m_y1); }

bool RoundRect::Contains(int64_t x, int64_t y) const
{
    // Half-open: the right and bottom edges lie outside.
    if (x < m_x0 || x >= m_x1 || y < m_y0 || y >= m_y1) return false;
    if (m_r == 0) return true;
    // The nearest point of the inner box, inset by r, is the centre of the corner circle. Inside
    // that box the distance is 0.
    const int64_t cx = std::clamp(x, m_x0 + m_r, m_x1 - m_r);
    const int64_t cy = std::clamp(y, m_y0 + m_r, m_y1 - m_r);
    const int64_t dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= m_r * m_r;
}

RoundFrame::RoundFrame(int64_t x, int64_t y, int64_t w, int64_t h, int64_t radius, int64_t width)
    : m_outer(x, y, w, h, radius),
      m_inner(x + width, y + width, w - 2 * width, h - 2 * width, std::max<int64_t>(radius - width, 0))
{}

Annulus::Annulus(Point centre, int64_t outer, int64_t inner, Facing facing, bool half)
    : m_c(centre),
      m_outer(std::max<int64_t>(outer, 0)),
      m_inner(std::clamp<int64_t>(inner, 0, outer)),
      m_facing(facing),
      m_half(half)
{}

PixelBox Annulus::Bounds() const { return BoxOf(m_c.x - m_outer, m_c.y - m_outer, m_c.x + m_outer, m_c.y + m_outer); }

bool Annulus::Contains(int64_t x, int64_t y) const
{
    const int64_t dx = x - m_c.x, dy = y - m_c.y;
    const int64_t d2 = dx * dx + dy * dy;
    if (d2 > m_outer * m_outer) return false;
    // Points on the inner circle count as outside the ring.
    if (m_inner > 0 && d2 <= m_inner * m_inner) return false;
    switch (m_facing) {
    case Facing::Whole: return true;
    // A quarter is the 90° wedge around the axis, |dy| <= dx. A half keeps only the side test. The
    // strict test leaves out the centre's own column or row.
    case Facing::Right: return dx > 0 && (m_half || Abs(dy) <= dx);
    case Facing::Left: return dx < 0 && (m_half || Abs(dy) <= -dx);
    case Facing::Down: return dy > 0 && (m_half || Abs(dx) <= dy);
    case Facing::Up: return dy < 0 && (m_half || Abs(dx) <= -dy);
    }
    return false;
}

Polygon::Polygon(std::vector<Point> points) : m_points(std::move(points)) {}

PixelBox Polygon::Bounds() const
{
    // An empty polygon has an empty box; Contains then runs no edges and finds nothing inside.
    if (m_points.empty()) return {0, 0, 0, 0};
    int64_t x0 = m_points[0].x, x1 = x0, y0 = m_points[0].y, y1 = y0;
    for (const Point& p : m_points) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return BoxOf(x0, y0, x1, y1);
}

bool Polygon::Contains(int64_t x, int64_t y) const
{
    bool inside = false;
    const std::size_t n = m_points.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point& a = m_points[j];
        const Point& b = m_points[i];
        // The even-odd rule: edges that do not cross the sample's row are skipped, horizontal ones
        // included. Comparing y with `>` counts a vertex on the row once.
        if ((a.y > y) == (b.y > y)) continue;
        // Is the sample left of the edge's crossing of its row? Compared without division.
        const int64_t dy = b.y - a.y;
        const int64_t lhs = (x - a.x) * dy;
        const int64_t rhs = (y - a.y) * (b.x - a.x);
        // x < a.x + (y - a.y)(b.x - a.x)/dy is multiplied out by dy, and a negative dy reverses
        // the comparison.
        if (dy > 0 ? lhs < rhs : lhs > rhs) inside = !inside;
    }
    return inside;
}

// The half width is rounded down.
Capsule::Capsule(Point a, Point b, int64_t width) : m_a(a), m_b(b), m_half(std::max<int64_t>(width, 0) / 2) {}

PixelBox Capsule::Bounds() const
{
    return BoxOf(std::min(m_a.x, m_b.x) - m_half, std::min(m_a.y, m_b.y) - m_half, std::max(m_a.x, m_b.x) + m_half,
                 std::max(m_a.y, m_b.y) + m_half);
}

bool Capsule::Contains(int64_t x, int64_t y) const
{
    const int64_t abx = m_b.x - m_a.x, aby = m_b.y - m_a.y;
    const int64_t apx = x - m_a.x, apy = y - m_a.y;
    const int64_t h2 = m_half * m_half;
    const int64_t len2 = abx * abx + aby * aby;
    const int64_t t = apx * abx + apy * aby;
    // Projecting onto the segment: before a, or a segment of zero length, tests the distance to a;
    // beyond b tests the distance to b.
    if (len2 == 0 || t <= 0) return apx * apx + apy * apy <= h2;
    if (t >= len2) {
        const int64_t bpx = x - m_b.x, bpy = y - m_b.y;
        return bpx * bpx + bpy * bpy <= h2;
    }
    const Wide cross = static_cast<Wide>(apx) * aby - static_cast<Wide>(apy) * abx;
    // Between the ends, the squared distance is cross² / len2. It is compared multiplied out, in
    // 128 bits.
    return cross * cross <= static_cast<Wide>(h2) * len2;
}

void FillShape(Canvas& canvas, const Shape& shape, const ColourAt& colour)
{
    const PixelBox box = shape.Bounds();
    const int x0 = std::max(box.x0, 0), y0 = std::max(box.y0, 0);
    const int x1 = std::min(box.x1, canvas.Width()), y1 = std::min(box.y1, canvas.Height());
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            int hits = 0;
            // The samples lie 1, 3, ..., 15 units from the pixel's corner, so no sample falls on a
            // pixel edge.
            for (int sy = 0; sy < 8; ++sy)
                for (int sx = 0; sx < 8; ++sx)
                    if (shape.Contains(x * kSub + 2 * sx + 1, y * kSub + 2 * sy + 1)) ++hits;
            // A pixel with no hits is left untouched. 64 hits give (16320 + 32) / 64 = 255 and 32
            // give 128. The colour is taken once per pixel, not per sample.
            if (hits > 0) canvas.Cover(x, y, colour(x, y), (hits * 255 + 32) / 64);
        }
    }
}

}  // namespace oz::skins
