// CRect, CPoint and CSize: the rectangle rules the window layer uses too.
#include <gtest/gtest.h>

#include "ozafx.h"

namespace {

::testing::AssertionResult Is(const RECT& r, int l, int t, int rt, int b)
{
    // Is compares all four edges. On a mismatch it prints the actual rectangle, so a failing
    // EXPECT shows what was found.
    if (r.left == l && r.top == t && r.right == rt && r.bottom == b) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom
                                         << ")";
}

TEST(CRectTest, MeasuresAndTests)
{
    // Width is 110 - 10 = 100 and height is 70 - 20 = 50. The center is ((10 + 110) / 2, (20 + 70)
    // / 2) = (60, 45).
    const CRect r(10, 20, 110, 70);
    EXPECT_EQ(r.Width(), 100);
    EXPECT_EQ(r.Height(), 50);
    EXPECT_EQ(r.Size(), CSize(100, 50));
    EXPECT_EQ(r.TopLeft(), CPoint(10, 20));
    EXPECT_EQ(r.BottomRight(), CPoint(110, 70));
    EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
    // The right and bottom edges are outside.
    EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
    // (109, 69) is the last point inside. x = 110 or y = 70 lies on the excluded right or bottom
    // edge.
    EXPECT_TRUE(r.PtInRect(CPoint(109, 69)));
    EXPECT_FALSE(r.PtInRect(CPoint(110, 40)));
    EXPECT_FALSE(r.PtInRect(CPoint(50, 70)));
    EXPECT_FALSE(r.IsRectEmpty());
    // A zero width (left equals right) or a negative width (left above right) both count as empty.
    EXPECT_TRUE(CRect(5, 5, 5, 9).IsRectEmpty());
    EXPECT_TRUE(CRect(9, 5, 5, 9).IsRectEmpty());
    EXPECT_TRUE(CRect().IsRectNull());
    // IsRectNull needs all four values to be zero, so (0, 0, 0, 1) is empty but not null.
    EXPECT_FALSE(CRect(0, 0, 0, 1).IsRectNull());
    EXPECT_TRUE(r.EqualRect(CRect(10, 20, 110, 70)));
    // A null pointer compares as unequal rather than failing.
    EXPECT_FALSE(r.EqualRect(nullptr));
}

TEST(CRectTest, MovingAndResizing)
{
    CRect r(0, 0, 800, 480);
    // OffsetRect moves all four edges, giving (0+5, 0-5, 800+5, 480-5).
    r.OffsetRect(5, -5);
    EXPECT_TRUE(Is(r, 5, -5, 805, 475));
    r.OffsetRect(CPoint(-5, 5));
    // After the move back, DeflateRect(10, 20) pulls in both sides on each axis, giving (10, 20,
    // 790, 460).
    r.DeflateRect(10, 20);
    EXPECT_TRUE(Is(r, 10, 20, 790, 460));
    // The four-value form moves left, top, right and bottom outward by 1, 2, 3 and 4. The CRect
    // form of DeflateRect then undoes it.
    r.InflateRect(1, 2, 3, 4);
    EXPECT_TRUE(Is(r, 9, 18, 793, 464));
    r.DeflateRect(CRect(1, 2, 3, 4));
    EXPECT_TRUE(Is(r, 10, 20, 790, 460));
    r.InflateRect(CSize(10, 20));
    EXPECT_TRUE(Is(r, 0, 0, 800, 480));
    r.SetRect(30, 40, 10, 20);
    // NormalizeRect swaps edges so that left is at most right and top is at most bottom.
    r.NormalizeRect();
    EXPECT_TRUE(Is(r, 10, 20, 30, 40));
    r.SetRectEmpty();
    EXPECT_TRUE(Is(r, 0, 0, 0, 0));
    r.CopyRect(CRect(1, 2, 3, 4));
    EXPECT_TRUE(Is(r, 1, 2, 3, 4));
}

TEST(CRectTest, IntersectionAndUnionFollowTheRectangleFunctions)
{
    CRect r;
    const CRect a(0, 0, 100, 100);
    // The overlap of (0, 0, 100, 100) and (50, 60, 150, 160) is (50, 60, 100, 100).
    EXPECT_TRUE(r.IntersectRect(a, CRect(50, 60, 150, 160)));
    EXPECT_TRUE(Is(r, 50, 60, 100, 100));
    // Touching edges do not overlap.
    r.SetRect(1, 1, 2, 2);
    EXPECT_FALSE(r.IntersectRect(a, CRect(100, 0, 200, 100)));
    // With no overlap, IntersectRect returns FALSE and zeroes the result, overwriting the earlier
    // (1, 1, 2, 2).
    EXPECT_TRUE(Is(r, 0, 0, 0, 0));

    // The union is the box bounding both rectangles, (0, 0, 300, 250).
    EXPECT_TRUE(r.UnionRect(a, CRect(200, 200, 300, 250)));
    EXPECT_TRUE(Is(r, 0, 0, 300, 250));
    // An empty rectangle adds nothing, wherever it lies.
    EXPECT_TRUE(r.UnionRect(CRect(-50, -50, -50, 10), a));
    EXPECT_TRUE(Is(r, 0, 0, 100, 100));
    // When both inputs are empty, UnionRect returns FALSE and zeroes the result.
    EXPECT_FALSE(r.UnionRect(CRect(), CRect(5, 5, 5, 5)));
    EXPECT_TRUE(Is(r, 0, 0, 0, 0));

    // The & and | operators give the same results as IntersectRect and UnionRect.
    EXPECT_TRUE(Is(a & CRect(90, 90, 200, 200), 90, 90, 100, 100));
    EXPECT_TRUE(Is(a | CRect(90, 90, 200, 200), 0, 0, 200, 200));
    CRect b(a);
    b &= CRect(200, 200, 300, 300);
    // &= with a disjoint rectangle leaves a null rectangle.
    EXPECT_TRUE(b.IsRectNull());
}

TEST(CRectTest, OperatorsAndConversions)
{
    CRect r(10, 10, 20, 20);
    EXPECT_TRUE(Is(r + CPoint(1, 2), 11, 12, 21, 22));
    EXPECT_TRUE(Is(r - CSize(1, 2), 9, 8, 19, 18));
    // Adding a CRect inflates by its four values instead of offsetting, giving (10-1, 10-1, 20+1,
    // 20+1).
    EXPECT_TRUE(Is(r + CRect(1, 1, 1, 1), 9, 9, 21, 21));
    EXPECT_TRUE(r == CRect(10, 10, 20, 20));
    EXPECT_TRUE(r != CRect(10, 10, 20, 21));
    EXPECT_TRUE(r == (RECT{10, 10, 20, 20}));
    EXPECT_TRUE(CPoint(1, 2) == CPoint(1, 2));
    EXPECT_TRUE(CPoint(1, 2) != (POINT{1, 3}));
    EXPECT_TRUE(CSize(1, 2) == CSize(1, 2));
    EXPECT_TRUE(CSize(1, 2) != (SIZE{2, 1}));
    // A CRect goes wherever a RECT pointer is asked for.
    LPRECT writable = r;
    writable->right = 30;
    const CRect& constant = r;
    LPCRECT readable = constant;
    EXPECT_EQ(readable->right, 30);
    // A point and a size give right = 1 + 3 and bottom = 2 + 4. Two points are taken as opposite
    // corners.
    EXPECT_TRUE(Is(CRect(CPoint(1, 2), CSize(3, 4)), 1, 2, 4, 6));
    EXPECT_TRUE(Is(CRect(CPoint(1, 2), CPoint(3, 4)), 1, 2, 3, 4));
    // A CPoint plus a RECT offsets the rectangle by the point.
    EXPECT_TRUE(Is(CPoint(5, 5) + RECT{0, 0, 1, 1}, 5, 5, 6, 6));
}

TEST(CPointTest, ArithmeticAndThePackedForm)
{
    CPoint p(3, 4);
    p += CSize(1, 1);
    p -= CPoint(2, 2);
    EXPECT_EQ(p, CPoint(2, 3));
    // The difference of two points is a CSize: (10 - 4, 10 - 3) = (6, 7).
    EXPECT_EQ(CPoint(10, 10) - CPoint(4, 3), CSize(6, 7));
    EXPECT_EQ(-p, CPoint(-2, -3));
    p.Offset(CSize(-2, -3));
    EXPECT_EQ(p, CPoint(0, 0));
    // Mouse messages carry signed 16-bit coordinates.
    EXPECT_EQ(CPoint(static_cast<DWORD>(MAKELPARAM(static_cast<WORD>(-5), 479))), CPoint(-5, 479));
    EXPECT_EQ(CSize(100, 50) + CSize(1, 2), CSize(101, 52));
    EXPECT_EQ(-CSize(1, -2), CSize(-1, 2));
}

}  // namespace
