// Screen size and the rectangle type every part of the display works in.
#pragma once

#include <algorithm>
#include <cstdint>

namespace oz::display {

inline constexpr int kScreenWidth = 800;
inline constexpr int kScreenHeight = 480;

// Half-open: covers x .. x + width - 1 and y .. y + height - 1. A rectangle with a width or a
// height of zero or less is empty. Coordinates may lie anywhere (windows can be off the screen),
// so every computation of an edge is done in 64 bits.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool Empty() const { return width <= 0 || height <= 0; }
    int64_t Right() const { return int64_t{x} + width; }
    int64_t Bottom() const { return int64_t{y} + height; }
    int64_t Area() const { return Empty() ? 0 : int64_t{width} * height; }
    bool Contains(int px, int py) const { return !Empty() && px >= x && py >= y && px < Right() && py < Bottom(); }
    bool Contains(const Rect& r) const
    {
        return r.Empty() || (!Empty() && r.x >= x && r.y >= y && r.Right() <= Right() && r.Bottom() <= Bottom());
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

inline constexpr Rect kScreenRect{0, 0, kScreenWidth, kScreenHeight};

// The common part of two rectangles; empty (all zero) when they do not meet.
inline Rect Intersect(const Rect& a, const Rect& b)
{
    if (a.Empty() || b.Empty()) return {};
    const int64_t left = std::max<int64_t>(a.x, b.x);
    const int64_t top = std::max<int64_t>(a.y, b.y);
    const int64_t right = std::min(a.Right(), b.Right());
    const int64_t bottom = std::min(a.Bottom(), b.Bottom());
    if (right <= left || bottom <= top) return {};
    // Both edges lie inside both rectangles, so the sizes fit in an int.
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
            static_cast<int>(bottom - top)};
}

// The smallest rectangle holding both; an empty operand is ignored. Only for rectangles on the
// screen, whose bounding box always fits in an int.
inline Rect Bounds(const Rect& a, const Rect& b)
{
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    const int64_t left = std::min<int64_t>(a.x, b.x);
    const int64_t top = std::min<int64_t>(a.y, b.y);
    const int64_t right = std::max(a.Right(), b.Right());
    const int64_t bottom = std::max(a.Bottom(), b.Bottom());
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
            static_cast<int>(bottom - top)};
}

}  // namespace oz::display
