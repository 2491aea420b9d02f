// Anti-aliased shapes by supersampling on an integer grid, so that every machine draws the
// same pixels. Geometry is in sixteenths of a pixel; each pixel is sampled 8 × 8 times.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "canvas.h"

namespace oz::skins {

constexpr int64_t kSub = 16;  // geometry units per pixel

struct PixelBox {
    int x0, y0, x1, y1;  // half-open
};

class Shape {
public:
    virtual ~Shape() = default;
    virtual PixelBox Bounds() const = 0;
    // Whether the sample point (in geometry units) lies inside.
    virtual bool Contains(int64_t x, int64_t y) const = 0;
};

struct Point {
    int64_t x, y;
};

class RoundRect final : public Shape {
public:
    RoundRect(int64_t x, int64_t y, int64_t w, int64_t h, int64_t radius);
    PixelBox Bounds() const override;
    bool Contains(int64_t x, int64_t y) const override;

private:
    int64_t m_x0, m_y0, m_x1, m_y1, m_r;
};

// The band between a rounded rectangle and the same one shrunk by `width` on every side.
class RoundFrame final : public Shape {
public:
    RoundFrame(int64_t x, int64_t y, int64_t w, int64_t h, int64_t radius, int64_t width);
    PixelBox Bounds() const override { return m_outer.Bounds(); }
    bool Contains(int64_t x, int64_t y) const override { return m_outer.Contains(x, y) && !m_inner.Contains(x, y); }

private:
    RoundRect m_outer;
    RoundRect m_inner;
};

enum class Facing { Whole, Right, Left, Up, Down };

// A disc (inner 0), ring, or the part of a ring within 45° of a direction (Right, Left, Down,
// Up: a quarter turn in all) or, with `half`, the half towards it.
class Annulus final : public Shape {
public:
    Annulus(Point centre, int64_t outer, int64_t inner, Facing facing = Facing::Whole, bool half = false);
    PixelBox Bounds() const override;
    bool Contains(int64_t x, int64_t y) const override;

private:
    Point m_c;
    int64_t m_outer, m_inner;
    Facing m_facing;
    bool m_half;
};

class Polygon final : public Shape {
public:
    explicit Polygon(std::vector<Point> points);
    PixelBox Bounds() const override;
    bool Contains(int64_t x, int64_t y) const override;

private:
    std::vector<Point> m_points;
};

// A stroke from a to b with round ends.
class Capsule final : public Shape {
public:
    Capsule(Point a, Point b, int64_t width);
    PixelBox Bounds() const override;
    bool Contains(int64_t x, int64_t y) const override;

private:
    Point m_a, m_b;
    int64_t m_half;
};

using ColourAt = std::function<Rgb(int x, int y)>;

void FillShape(Canvas& canvas, const Shape& shape, const ColourAt& colour);

}  // namespace oz::skins
