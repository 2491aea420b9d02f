// CPoint, CSize and CRect: the plain POINT, SIZE and RECT with their operations. They keep the
// layout of their base, so a CRect goes wherever a RECT* is asked for.
//
// A rectangle holds the points with left <= x < right and top <= y < bottom; it is empty when
// it has no width or no height. As for the window layer's rectangle functions, an intersection
// that finds no overlap gives the empty rectangle (0, 0, 0, 0), and an empty rectangle adds
// nothing to a union.
#pragma once

#include <algorithm>

#include "oz/base/types.h"

// CPoint's operators return CSize and CRect, so both are declared here and those operators are
// defined after CRect is complete.
class CSize;
class CRect;

class CPoint : public POINT {
public:
    constexpr CPoint() : POINT{0, 0} {}
    constexpr CPoint(int x0, int y0) : POINT{x0, y0} {}
    constexpr CPoint(POINT point) : POINT(point) {}  // NOLINT: implicit, as in the framework
    // Explicit, so a SIZE never turns into a point without the caller asking for it; the implicit
    // POINT form lets plain POINT values go wherever a CPoint is taken.
    constexpr explicit CPoint(SIZE size) : POINT{size.cx, size.cy} {}
    // The packed form of mouse messages: x in the low word, y in the high word, both signed.
    constexpr explicit CPoint(DWORD packed)
        : POINT{static_cast<SHORT>(LOWORD(packed)), static_cast<SHORT>(HIWORD(packed))}
    {}

    constexpr void SetPoint(int x0, int y0)
    {
        x = x0;
        y = y0;
    }
    // Moves both coordinates in place; the POINT and SIZE overloads below only unpack their fields
    // into this one.
    constexpr void Offset(int dx, int dy)
    {
        x += dx;
        y += dy;
    }
    constexpr void Offset(POINT point) { Offset(point.x, point.y); }
    constexpr void Offset(SIZE size) { Offset(size.cx, size.cy); }

    // The same-type forms keep C++20's reversed comparisons from being ambiguous.
    constexpr bool operator==(const CPoint& other) const { return x == other.x && y == other.y; }
    // Compares against a plain POINT field by field, so a CPoint and a POINT with the same x and y
    // are equal.
    constexpr bool operator==(POINT other) const { return x == other.x && y == other.y; }
    constexpr bool operator!=(const CPoint& other) const { return !(*this == other); }
    constexpr bool operator!=(POINT other) const { return !(*this == other); }
    constexpr CPoint& operator+=(SIZE size)
    {
        Offset(size);
        return *this;
    }
    // Subtracting goes through Offset with both components negated, so (5, 5) -= (2, 3) gives (3,
    // 2).
    constexpr CPoint& operator-=(SIZE size)
    {
        Offset(-size.cx, -size.cy);
        return *this;
    }
    constexpr CPoint& operator+=(POINT point)
    {
        Offset(point);
        return *this;
    }
    constexpr CPoint& operator-=(POINT point)
    {
        Offset(-point.x, -point.y);
        return *this;
    }
    constexpr CPoint operator+(SIZE size) const { return CPoint(x + size.cx, y + size.cy); }
    constexpr CPoint operator-(SIZE size) const { return CPoint(x - size.cx, y - size.cy); }
    constexpr CPoint operator+(POINT point) const { return CPoint(x + point.x, y + point.y); }
    // Negates both coordinates, e.g. (3, -4) becomes (-3, 4).
    constexpr CPoint operator-() const { return CPoint(-x, -y); }
    // The distance between two points.
    constexpr CSize operator-(POINT point) const;
    // A rectangle moved by this point.
    constexpr CRect operator+(const RECT& rect) const;
    // Moves the rectangle by minus this point, not the point by the rectangle: point (2, 3) minus
    // rect (10, 10, 20, 20) gives (8, 7, 18, 17).
    constexpr CRect operator-(const RECT& rect) const;
};

class CSize : public SIZE {
public:
    constexpr CSize() : SIZE{0, 0} {}
    constexpr CSize(int cx0, int cy0) : SIZE{cx0, cy0} {}
    constexpr CSize(SIZE size) : SIZE(size) {}  // NOLINT: implicit, as in the framework
    // Explicit, so a POINT becomes a size only on request; x goes to cx and y to cy.
    constexpr explicit CSize(POINT point) : SIZE{point.x, point.y} {}
    // The same packed form as CPoint's: the SHORT casts sign-extend each word, so a high word of
    // 0xFFFF gives cy = -1, not 65535.
    constexpr explicit CSize(DWORD packed)
        : SIZE{static_cast<SHORT>(LOWORD(packed)), static_cast<SHORT>(HIWORD(packed))}
    {}

    constexpr void SetSize(int cx0, int cy0)
    {
        cx = cx0;
        cy = cy0;
    }
    constexpr bool operator==(const CSize& other) const { return cx == other.cx && cy == other.cy; }
    constexpr bool operator==(SIZE other) const { return cx == other.cx && cy == other.cy; }
    constexpr bool operator!=(const CSize& other) const { return !(*this == other); }
    constexpr bool operator!=(SIZE other) const { return !(*this == other); }
    constexpr CSize& operator+=(SIZE size)
    {
        cx += size.cx;
        cy += size.cy;
        return *this;
    }
    constexpr CSize& operator-=(SIZE size)
    {
        cx -= size.cx;
        cy -= size.cy;
        return *this;
    }
    constexpr CSize operator+(SIZE size) const { return CSize(cx + size.cx, cy + size.cy); }
    constexpr CSize operator-(SIZE size) const { return CSize(cx - size.cx, cy - size.cy); }
    constexpr CSize operator-() const { return CSize(-cx, -cy); }
    // A size plus a point gives a point, e.g. (3, 4) + (10, 20) is (13, 24).
    constexpr CPoint operator+(POINT point) const { return CPoint(cx + point.x, cy + point.y); }
    // Gives a point whose fields are cx - x and cy - y, so (3, 4) - (1, 1) is the point (2, 3).
    constexpr CPoint operator-(POINT point) const { return CPoint(cx - point.x, cy - point.y); }
};

class CRect : public RECT {
public:
    constexpr CRect() : RECT{0, 0, 0, 0} {}
    constexpr CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    constexpr CRect(const RECT& rect) : RECT(rect) {}  // NOLINT: implicit, as in the framework
    // A null pointer gives the empty rectangle (0, 0, 0, 0) instead of being dereferenced.
    constexpr explicit CRect(LPCRECT rect) : RECT(rect ? *rect : RECT{0, 0, 0, 0}) {}
    // The far edges are the corner plus the size: corner (10, 20) with size (30, 40) gives (10,
    // 20, 40, 60).
    constexpr CRect(POINT topLeft, SIZE size) : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
    constexpr CRect(POINT topLeft, POINT bottomRight) : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    // ---- Measures -------------------------------------------------------------------------------
    constexpr int Width() const { return right - left; }
    // Width and height are signed differences, so a rectangle given the wrong way round measures
    // negative until NormalizeRect swaps its edges.
    constexpr int Height() const { return bottom - top; }
    constexpr CSize Size() const { return CSize(Width(), Height()); }
    // The corners and the centre, as values: writing to a corner goes through SetRect.
    constexpr CPoint TopLeft() const { return CPoint(left, top); }
    constexpr CPoint BottomRight() const { return CPoint(right, bottom); }
    // Integer division truncates toward zero: (0, 0, 5, 5) has centre (2, 2), and edges -3 and 0
    // give -1.
    constexpr CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

    // Lets a CRect be passed straight to functions that take LPRECT; only a non-const CRect gives
    // the writable pointer.
    operator LPRECT() { return this; }         // NOLINT: implicit, as in the framework
    operator LPCRECT() const { return this; }  // NOLINT: implicit, as in the framework

    // ---- Tests ----------------------------------------------------------------------------------
    constexpr BOOL IsRectEmpty() const { return right <= left || bottom <= top; }
    // Stricter than IsRectEmpty: (5, 5, 5, 5) is empty but not null, while only (0, 0, 0, 0) is
    // both.
    constexpr BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // The right and bottom edges are outside: (0, 0, 10, 10) holds (9, 9) but not (10, 0) or (0,
    // 10).
    constexpr BOOL PtInRect(POINT point) const
    {
        return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
    }
    // A null pointer compares unequal, so the result is FALSE rather than a crash.
    constexpr BOOL EqualRect(LPCRECT rect) const
    {
        return rect && left == rect->left && top == rect->top && right == rect->right && bottom == rect->bottom;
    }

    // ---- Setting --------------------------------------------------------------------------------
    constexpr void SetRect(int l, int t, int r, int b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    constexpr void SetRect(POINT topLeft, POINT bottomRight)
    {
        SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    }
    constexpr void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    // A null source leaves this rectangle unchanged.
    constexpr void CopyRect(LPCRECT rect)
    {
        if (rect) SetRect(rect->left, rect->top, rect->right, rect->bottom);
    }
    // Swaps the edges of a rectangle given the wrong way round.
    constexpr void NormalizeRect()
    {
        // Each axis is swapped on its own: (10, 0, 0, 5) becomes (0, 0, 10, 5).
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
    }

    // ---- Moving and resizing --------------------------------------------------------------------
    constexpr void OffsetRect(int dx, int dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    constexpr void OffsetRect(POINT point) { OffsetRect(point.x, point.y); }
    constexpr void OffsetRect(SIZE size) { OffsetRect(size.cx, size.cy); }
    // Pushes each edge outward by its own amount, left and top by subtracting: (10, 10, 20, 20)
    // inflated by (1, 2, 3, 4) gives (9, 8, 23, 24); negative amounts shrink it.
    constexpr void InflateRect(int l, int t, int r, int b)
    {
        left -= l;
        top -= t;
        right += r;
        bottom += b;
    }
    constexpr void InflateRect(int dx, int dy) { InflateRect(dx, dy, dx, dy); }
    constexpr void InflateRect(SIZE size) { InflateRect(size.cx, size.cy); }
    // The four fields of rect are read as per-edge amounts, not as coordinates; a null pointer
    // does nothing.
    constexpr void InflateRect(LPCRECT rect)
    {
        if (rect) InflateRect(rect->left, rect->top, rect->right, rect->bottom);
    }
    // Deflating is inflating by the negated amounts, so every form below goes through InflateRect.
    constexpr void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
    constexpr void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    constexpr void DeflateRect(SIZE size) { InflateRect(-size.cx, -size.cy); }
    constexpr void DeflateRect(LPCRECT rect)
    {
        if (rect) DeflateRect(rect->left, rect->top, rect->right, rect->bottom);
    }

    // ---- Combining ------------------------------------------------------------------------------
    // FALSE, and the empty rectangle, when the two do not overlap.
    constexpr BOOL IntersectRect(LPCRECT a, LPCRECT b)
    {
        // With a null operand this rectangle is left as it was, unlike the no-overlap case, which
        // clears it.
        if (!a || !b) return FALSE;
        // The overlap takes the larger near edges and the smaller far edges: (0, 0, 10, 10) and
        // (5, 5, 15, 15) give (5, 5, 10, 10).
        const CRect overlap(std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                            std::min(a->bottom, b->bottom));
        // Rectangles that only touch give a zero-width overlap, e.g. (0, 0, 5, 5) and (5, 0, 10,
        // 5) give (5, 0, 5, 5), which is reset to (0, 0, 0, 0).
        if (overlap.IsRectEmpty()) {
            SetRectEmpty();
            return FALSE;
        }
        *this = overlap;
        return TRUE;
    }
    // FALSE, and the empty rectangle, when both are empty.
    constexpr BOOL UnionRect(LPCRECT a, LPCRECT b)
    {
        // A null operand returns FALSE and leaves this rectangle as it was.
        if (!a || !b) return FALSE;
        // The operands are plain RECTs, so each is wrapped in a CRect to use IsRectEmpty.
        const bool aEmpty = CRect(*a).IsRectEmpty();
        const bool bEmpty = CRect(*b).IsRectEmpty();
        if (aEmpty && bEmpty) {
            SetRectEmpty();
            return FALSE;
        }
        // An empty operand is skipped entirely, so (0, 0, 0, 0) joined with (5, 5, 10, 10) stays
        // (5, 5, 10, 10) instead of stretching to the origin.
        if (aEmpty) {
            *this = *b;
        } else if (bEmpty) {
            *this = *a;
        } else {
            // Two non-empty rectangles give their bounding box: (0, 0, 2, 2) and (5, 5, 6, 6) give
            // (0, 0, 6, 6).
            SetRect(std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom));
        }
        return TRUE;
    }

    // ---- Operators ------------------------------------------------------------------------------
    constexpr CRect& operator=(const RECT& rect)
    {
        SetRect(rect.left, rect.top, rect.right, rect.bottom);
        return *this;
    }
    constexpr bool operator==(const CRect& rect) const { return EqualRect(&rect) != FALSE; }
    constexpr bool operator==(const RECT& rect) const { return EqualRect(&rect) != FALSE; }
    constexpr bool operator!=(const CRect& rect) const { return !(*this == rect); }
    constexpr bool operator!=(const RECT& rect) const { return !(*this == rect); }
    // Adding a point or a size moves the rectangle; adding a rectangle inflates it edge by edge.
    constexpr CRect& operator+=(POINT point)
    {
        OffsetRect(point);
        return *this;
    }
    constexpr CRect& operator+=(SIZE size)
    {
        OffsetRect(size);
        return *this;
    }
    // Inflates by the four fields of rect rather than joining it; operator|= forms the union.
    constexpr CRect& operator+=(LPCRECT rect)
    {
        InflateRect(rect);
        return *this;
    }
    constexpr CRect& operator-=(POINT point)
    {
        OffsetRect(-point.x, -point.y);
        return *this;
    }
    constexpr CRect& operator-=(SIZE size)
    {
        OffsetRect(-size.cx, -size.cy);
        return *this;
    }
    constexpr CRect& operator-=(LPCRECT rect)
    {
        DeflateRect(rect);
        return *this;
    }
    // The return value of IntersectRect is dropped, so with no overlap this rectangle becomes (0,
    // 0, 0, 0).
    constexpr CRect& operator&=(const RECT& rect)
    {
        const CRect a(*this);
        IntersectRect(&a, &rect);
        return *this;
    }
    // Joins with rect through UnionRect, so an empty rect leaves this one unchanged.
    constexpr CRect& operator|=(const RECT& rect)
    {
        const CRect a(*this);
        UnionRect(&a, &rect);
        return *this;
    }
    // Each binary operator applies the compound form to a copy, so the left operand is unchanged.
    constexpr CRect operator+(POINT point) const { return CRect(*this) += point; }
    constexpr CRect operator+(SIZE size) const { return CRect(*this) += size; }
    constexpr CRect operator+(LPCRECT rect) const { return CRect(*this) += rect; }
    constexpr CRect operator-(POINT point) const { return CRect(*this) -= point; }
    constexpr CRect operator-(SIZE size) const { return CRect(*this) -= size; }
    constexpr CRect operator-(LPCRECT rect) const { return CRect(*this) -= rect; }
    constexpr CRect operator&(const RECT& rect) const { return CRect(*this) &= rect; }
    constexpr CRect operator|(const RECT& rect) const { return CRect(*this) |= rect; }
};

// The difference of two points is a size: (5, 7) - (2, 3) gives (3, 4).
constexpr CSize CPoint::operator-(POINT point) const { return CSize(x - point.x, y - point.y); }

// Moves a copy of the rectangle by this point: point (2, 3) plus rect (0, 0, 10, 10) gives (2, 3,
// 12, 13).
constexpr CRect CPoint::operator+(const RECT& rect) const
{
    CRect result(rect);
    result.OffsetRect(x, y);
    return result;
}

constexpr CRect CPoint::operator-(const RECT& rect) const
{
    CRect result(rect);
    result.OffsetRect(-x, -y);
    return result;
}
