// Lines, pens and rectangles.
#include <gtest/gtest.h>

#include <climits>

#include "support.h"

using namespace gdi_test;

namespace {

// Each thin LineTo stops one pixel short of its end. (0,0)→(6,0) fills x 0..5, (0,1)→(4,3) sets
// (0,1),(1,2),(2,2),(3,3), and (6,4)→(6,1) covers rows 4 down to 2, leaving (6,1) dark.
TEST(GdiLines, ThinLinesLeaveOutTheirLastPixel)
{
    Canvas c(7, 5);
    SelectObject(c.dc(), GetStockObject(WHITE_PEN));
    POINT previous{-1, -1};
    // A new DC's current position is the origin, reported through the out point.
    MoveToEx(c.dc(), 0, 0, &previous);
    EXPECT_EQ(previous.x, 0);
    LineTo(c.dc(), 6, 0);
    MoveToEx(c.dc(), 0, 1, nullptr);
    LineTo(c.dc(), 4, 3);
    MoveToEx(c.dc(), 6, 4, nullptr);
    LineTo(c.dc(), 6, 1);
    // The position reported is where the last LineTo ended.
    MoveToEx(c.dc(), 3, 3, &previous);
    EXPECT_EQ(previous.x, 6);
    EXPECT_EQ(previous.y, 1) << "LineTo moves the current position";
    EXPECT_EQ(c.Picture(0xFFFF),
              "######.\n"
              "#......\n"
              ".##...#\n"
              "...#..#\n"
              "......#\n");
}

TEST(GdiLines, TheDefaultPenIsBlackAndOnePixelWide)
{
    Canvas c(4, 3, 0xFFFF);
    MoveToEx(c.dc(), 0, 1, nullptr);
    // The line ends at x 4, past the last column, so the whole row turns black on white.
    LineTo(c.dc(), 4, 1);
    EXPECT_EQ(c.Picture(0),
              "....\n"
              "####\n"
              "....\n");
}

// A wide pen ends each line with a round cap of half its width. A zero-length line of width 3 at
// (2,2) fills the square 1..3, and width 5 at (3,2) fills 5×5 minus its corners. At width 3,
// (1,2)→(5,2) reaches one pixel past both ends, unlike a thin line.
TEST(GdiLines, WidePensDrawRoundEnds)
{
    struct Case {
        int width;
        POINT from;
        POINT to;
        const char* picture;
    } cases[] = {
        {3,
         {2, 2},
         {2, 2},
         ".......\n"
         ".###...\n"
         ".###...\n"
         ".###...\n"
         ".......\n"},
        {5,
         {3, 2},
         {3, 2},
         "..###..\n"
         ".#####.\n"
         ".#####.\n"
         ".#####.\n"
         "..###..\n"},
        {3,
         {1, 2},
         {5, 2},
         ".......\n"
         "#######\n"
         "#######\n"
         "#######\n"
         ".......\n"},
    };
    for (const Case& k : cases) {
        Canvas c(7, 5);
        HPEN pen = CreatePen(PS_SOLID, k.width, RGB(255, 255, 255));
        SelectObject(c.dc(), pen);
        MoveToEx(c.dc(), k.from.x, k.from.y, nullptr);
        LineTo(c.dc(), k.to.x, k.to.y);
        EXPECT_EQ(c.Picture(0xFFFF), k.picture) << "width " << k.width;
        // The pen is swapped out before DeleteObject so the DC never holds a deleted pen.
        SelectObject(c.dc(), GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
}

TEST(GdiLines, NullPenAndPolylineAndFarAwayEnds)
{
    Canvas c(5, 3);
    SelectObject(c.dc(), GetStockObject(NULL_PEN));
    MoveToEx(c.dc(), 0, 0, nullptr);
    // A null pen still reports success; Ink's all-zero box shows nothing was drawn.
    EXPECT_TRUE(LineTo(c.dc(), 4, 0));
    EXPECT_EQ(c.Ink(0).right, 0);

    SelectObject(c.dc(), GetStockObject(WHITE_PEN));
    const POINT points[] = {{0, 2}, {2, 2}, {2, 0}};
    // For (0,2)→(2,2)→(2,0), the first segment sets (0,2),(1,2) and the second sets (2,2),(2,1).
    // Its end (2,0) stays dark.
    EXPECT_TRUE(Polyline(c.dc(), points, 3));
    EXPECT_EQ(c.Picture(0xFFFF),
              ".....\n"
              "..#..\n"
              "###..\n");
    // A single point is refused.
    EXPECT_FALSE(Polyline(c.dc(), points, 1));

    // A line from far outside is walked only where it can be seen.
    c.Fill(0);
    MoveToEx(c.dc(), -1000000000, 1, nullptr);
    // Only x 0..4 of row 1 lies on the canvas, and all of it is set.
    EXPECT_TRUE(LineTo(c.dc(), INT_MAX, 1));
    EXPECT_EQ(c.Picture(0xFFFF),
              ".....\n"
              "#####\n"
              ".....\n");
    c.Fill(0);
    MoveToEx(c.dc(), -2000000000, -2000000000, nullptr);
    // The span of 4,000,000,000 in each direction is beyond INT_MAX, yet the visible part lands on
    // the diagonal (0,0),(1,1),(2,2).
    EXPECT_TRUE(LineTo(c.dc(), 2000000000, 2000000000));
    EXPECT_EQ(c.Picture(0xFFFF),
              "#....\n"
              ".#...\n"
              "..#..\n");
}

TEST(GdiRectangles, FillFrameInvertAndOutline)
{
    Canvas c(6, 5);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    const RECT r{1, 1, 5, 4};
    // FrameRect draws a one-pixel border inside (1,1,5,4): columns 1..4 and rows 1..3.
    EXPECT_TRUE(FrameRect(c.dc(), &r, white));
    EXPECT_EQ(c.Picture(0xFFFF),
              "......\n"
              ".####.\n"
              ".#..#.\n"
              ".####.\n"
              "......\n");
    // Inverting the whole rectangle turns the white frame black and the black inside, (2..3, 2),
    // white.
    EXPECT_TRUE(InvertRect(c.dc(), &r));
    EXPECT_EQ(c.Picture(0xFFFF),
              "......\n"
              "......\n"
              "..##..\n"
              "......\n"
              "......\n");
    const RECT inverted{5, 4, 1, 1};
    c.Fill(0);
    // The corners (5,4,1,1) are put in order, so the fill covers (1,1,5,4).
    EXPECT_TRUE(FillRect(c.dc(), &inverted, white));
    EXPECT_EQ(c.Ink(0).left, 1);
    EXPECT_EQ(c.Ink(0).bottom, 4);
    c.Fill(0);
    const RECT huge{INT_MIN, INT_MIN, 3, 2};
    // A left and top of INT_MIN still fill up to right 3 and bottom 2, both exclusive.
    EXPECT_TRUE(FillRect(c.dc(), &huge, white));
    EXPECT_EQ(c.Ink(0).right, 3) << "a rectangle from far away reaches its right edge";
    EXPECT_EQ(c.Ink(0).bottom, 2);

    // Rectangle: outline with the pen, inside with the brush; without a pen one pixel smaller.
    c.Fill(0);
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    SelectObject(c.dc(), grey);
    SelectObject(c.dc(), GetStockObject(WHITE_PEN));
    // The pen outlines columns 0..4 and rows 0..3, and the grey brush fills the inside; (2,2)
    // checks the fill colour.
    EXPECT_TRUE(Rectangle(c.dc(), 0, 0, 5, 4));
    EXPECT_EQ(c.Picture(0xFFFF),
              "#####.\n"
              "#...#.\n"
              "#...#.\n"
              "#####.\n"
              "......\n");
    EXPECT_EQ(c.At(2, 2), To565(128, 128, 128));
    c.Fill(0);
    SelectObject(c.dc(), GetStockObject(NULL_PEN));
    // With NULL_PEN only the brush fills, over columns 0..3 and rows 0..2, one pixel short at the
    // right and bottom.
    Rectangle(c.dc(), 0, 0, 5, 4);
    EXPECT_EQ(c.Picture(To565(128, 128, 128)),
              "####..\n"
              "####..\n"
              "####..\n"
              "......\n"
              "......\n");
    // The stock brush goes back into the DC before the grey brush is deleted.
    SelectObject(c.dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(grey);
    DeleteObject(white);
}

}  // namespace
