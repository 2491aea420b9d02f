// Regions: combination, point tests, region data blocks checked against their size, clip
// regions of DCs and the window layer's access to the rectangles.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "support.h"

using namespace gdi_test;

namespace {

// A region data block in a buffer of exactly `size` bytes (so that a read past it is caught).
std::vector<uint8_t> RegionBlock(DWORD headerSize, DWORD type, DWORD count, const std::vector<RECT>& rects,
                                 std::size_t size)
{
    // The buffer is exactly `size` bytes and zeroed. The header is copied only up to `size`, so a
    // 31-byte block is still built, with its header cut short.
    std::vector<uint8_t> block(size, 0);
    // nRgnSize is 16 bytes per rectangle actually given, independent of `count`, so a test can
    // make the count disagree with the data; rcBound stays all zero.
    RGNDATAHEADER h{headerSize, type, count, static_cast<DWORD>(16 * rects.size()), {0, 0, 0, 0}};
    std::memcpy(block.data(), &h, std::min(size, sizeof(h)));
    // Rectangles follow the 32-byte header at 16 bytes each, and one that would end past `size` is
    // left out, so a 48-byte block holds only the first rectangle.
    for (std::size_t i = 0; i < rects.size() && 32 + 16 * (i + 1) <= size; ++i)
        std::memcpy(block.data() + 32 + 16 * i, &rects[i], 16);
    return block;
}

// The size is passed apart from the buffer so a test can claim fewer bytes than the block has; no
// transform is given.
HRGN Create(const std::vector<uint8_t>& block, DWORD size)
{
    return ExtCreateRegion(nullptr, size, reinterpret_cast<const RGNDATA*>(block.data()));
}

// Every mode combines a = (0,0,10,10) with b = (5,5,15,15). AND leaves the 5×5 overlap. OR and XOR
// span 0..15 but miss (12,2), which lies in neither, and XOR also drops the shared (7,7). DIFF
// cuts b's corner out of a while its box stays 0..10. Right and bottom edges are exclusive, so
// (10,10) is never inside.
TEST(GdiRegions, CombineInEveryMode)
{
    struct Case {
        int mode;
        int kind;
        RECT box;
        std::vector<POINT> inside;
        std::vector<POINT> outside;
    } cases[] = {
        {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, {{5, 5}, {9, 9}}, {{4, 4}, {10, 10}}},
        {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, {{0, 0}, {14, 14}}, {{12, 2}, {2, 12}}},
        {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, {{2, 2}, {12, 12}}, {{7, 7}, {12, 2}}},
        {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, {{2, 2}, {9, 4}}, {{7, 7}, {12, 12}}},
        {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, {{9, 9}}, {{10, 10}}},
    };
    for (const Case& c : cases) {
        HRGN a = CreateRectRgn(0, 0, 10, 10);
        HRGN b = CreateRectRgn(15, 15, 5, 5);  // corners given the other way round
        HRGN out = CreateRectRgn(0, 0, 0, 0);
        // The kind follows the result's shape: one rectangle gives SIMPLEREGION, while an L shape
        // or two separate pieces give COMPLEXREGION.
        EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.kind) << c.mode;
        RECT box;
        EXPECT_EQ(GetRgnBox(out, &box), c.kind);
        EXPECT_EQ(box.left, c.box.left);
        EXPECT_EQ(box.top, c.box.top);
        EXPECT_EQ(box.right, c.box.right);
        EXPECT_EQ(box.bottom, c.box.bottom);
        for (POINT p : c.inside) EXPECT_TRUE(PtInRegion(out, p.x, p.y)) << c.mode << " " << p.x << "," << p.y;
        for (POINT p : c.outside) EXPECT_FALSE(PtInRegion(out, p.x, p.y)) << c.mode << " " << p.x << "," << p.y;
        DeleteObject(a);
        DeleteObject(b);
        DeleteObject(out);
    }
    HRGN a = CreateRectRgn(0, 0, 1, 1);
    // A null second source is an error for AND, and 9 is not a combine mode.
    EXPECT_EQ(CombineRgn(a, a, nullptr, RGN_AND), RGN_ERROR);
    EXPECT_EQ(CombineRgn(a, a, a, 9), RGN_ERROR);
    // A region minus itself is empty, reported as NULLREGION rather than an error even with all
    // three handles the same.
    EXPECT_EQ(CombineRgn(a, a, a, RGN_DIFF), NULLREGION);
    RECT box{1, 1, 1, 1};
    // For an empty region GetRgnBox overwrites the box with zeros, so the 1 put in right
    // beforehand becomes 0.
    EXPECT_EQ(GetRgnBox(a, &box), NULLREGION);
    EXPECT_EQ(box.right, 0);
    DeleteObject(a);
}

TEST(GdiRegions, MoveAndKeepTheirCoordinatesSane)
{
    HRGN r = CreateRectRgn(0, 0, 4, 2);
    // Moving (0,0,4,2) by (10,-1) gives (10,-1,14,1), so the new top-left corner is inside and the
    // old origin is not.
    EXPECT_EQ(OffsetRgn(r, 10, -1), SIMPLEREGION);
    EXPECT_TRUE(PtInRegion(r, 10, -1));
    EXPECT_FALSE(PtInRegion(r, 0, 0));

    // The widest possible rectangle; points far from the origin in both directions are inside.
    HRGN huge = CreateRectRgn(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_TRUE(PtInRegion(huge, 0, 0));
    EXPECT_TRUE(PtInRegion(huge, 100000000, -100000000));
    // An offset that takes the coordinates past INT_MAX must not fail, and afterwards the origin
    // is no longer covered.
    EXPECT_NE(OffsetRgn(huge, INT_MAX, INT_MAX), RGN_ERROR);
    EXPECT_FALSE(PtInRegion(huge, 0, 0));
    DeleteObject(r);
    DeleteObject(huge);
}

TEST(GdiRegionData, BuildsTheRegionFromItsRectangles)
{
    // Two rectangles, one given with its corners swapped, and one empty rectangle.
    const std::vector<RECT> rects{{0, 0, 4, 2}, {10, 6, 6, 3}, {20, 20, 20, 30}};
    // Three rectangles of 16 bytes after the 32-byte header make 80 bytes.
    const auto block = RegionBlock(32, RDH_RECTANGLES, 3, rects, 32 + 48);
    HRGN r = Create(block, static_cast<DWORD>(block.size()));
    ASSERT_NE(r, nullptr);
    RECT box;
    // The swapped rectangle becomes (6,3,10,6), so the box reaches right 10 and bottom 6. (5,1)
    // lies in the gap between the two, and (20,25) lies in the zero-width rectangle, which adds
    // nothing.
    EXPECT_EQ(GetRgnBox(r, &box), COMPLEXREGION);
    EXPECT_EQ(box.right, 10);
    EXPECT_EQ(box.bottom, 6);
    EXPECT_TRUE(PtInRegion(r, 3, 1));
    EXPECT_TRUE(PtInRegion(r, 9, 5));
    EXPECT_FALSE(PtInRegion(r, 5, 1));
    EXPECT_FALSE(PtInRegion(r, 20, 25));
    // Only the two non-empty rectangles come back; the zero-width one leaves no trace.
    const std::vector<RECT> parts = oz::gdi::RegionRects(r);
    EXPECT_EQ(parts.size(), 2u);
    DeleteObject(r);

    // No rectangles: an empty region.
    const auto none = RegionBlock(32, RDH_RECTANGLES, 0, {}, 32);
    // A count of zero with only the header is accepted and gives an empty region rather than null.
    HRGN empty = Create(none, 32);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
    DeleteObject(empty);
}

TEST(GdiRegionData, RefusesABlockThatLiesAboutItsSize)
{
    const std::vector<RECT> one{{0, 0, 5, 5}};
    struct Case {
        const char* why;
        std::vector<uint8_t> block;
        DWORD size;
    } cases[] = {
        {"count larger than the block", RegionBlock(32, RDH_RECTANGLES, 2, one, 48), 48},
        {"count that overflows", RegionBlock(32, RDH_RECTANGLES, 0xFFFFFFFF, one, 48), 48},
        {"shorter than the header", RegionBlock(32, RDH_RECTANGLES, 0, {}, 31), 31},
        {"size says less than the data", RegionBlock(32, RDH_RECTANGLES, 1, one, 48), 47},
        {"wrong header size", RegionBlock(24, RDH_RECTANGLES, 1, one, 48), 48},
        {"not rectangles", RegionBlock(32, 2, 1, one, 48), 48},
    };
    // Each block is wrong in one way only, and each must make ExtCreateRegion return null. Neither
    // 2 nor 0xFFFFFFFF rectangles fit in 48 bytes, 31 bytes cannot hold the header, and 47 bytes
    // cannot hold one rectangle. A header size of 24 or a type other than RDH_RECTANGLES is also
    // refused.
    for (const Case& c : cases) EXPECT_EQ(Create(c.block, c.size), nullptr) << c.why;
    const auto good = RegionBlock(32, RDH_RECTANGLES, 1, one, 48);
    const XFORM identity{1, 0, 0, 1, 0, 0};
    // A block that is accepted with no transform is still refused once any transform is passed,
    // identity included.
    EXPECT_EQ(ExtCreateRegion(&identity, 48, reinterpret_cast<const RGNDATA*>(good.data())), nullptr);
    // Null region data fails as well.
    EXPECT_EQ(ExtCreateRegion(nullptr, 48, nullptr), nullptr);
}

TEST(GdiRegionAccess, TheWindowLayerReadsAndMakesRegions)
{
    HRGN r = CreateRectRgn(1, 2, 3, 4);
    pixman_region32_t copy;
    pixman_region32_init(&copy);
    // CopyRegion fills a pixman region that the caller initialised and must fini.
    ASSERT_TRUE(oz::gdi::CopyRegion(r, &copy));
    EXPECT_TRUE(pixman_region32_contains_point(&copy, 2, 3, nullptr));
    // Moving the copy by 10 leaves r where it was, and CreateRegionFrom builds a new HRGN from the
    // moved copy.
    pixman_region32_translate(&copy, 10, 0);
    HRGN made = oz::gdi::CreateRegionFrom(&copy);
    EXPECT_TRUE(PtInRegion(made, 12, 3));
    EXPECT_FALSE(PtInRegion(r, 12, 3)) << "a copy, not the region itself";
    pixman_region32_fini(&copy);
    // A brush handle is not a region, so CopyRegion reports failure.
    EXPECT_FALSE(oz::gdi::CopyRegion(reinterpret_cast<HRGN>(CreateSolidBrush(0)), nullptr));
    // A null region gives no rectangles rather than an error.
    EXPECT_TRUE(oz::gdi::RegionRects(nullptr).empty());
    DeleteObject(r);
    DeleteObject(made);
}

TEST(GdiClipRegions, SelectCopiesIntersectNarrowsNullRemoves)
{
    Canvas c(10, 10);
    RECT box;
    // With no clip region selected, the clip box is the whole 10×10 bitmap.
    EXPECT_EQ(GetClipBox(c.dc(), &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 10);

    HRGN r = CreateRectRgn(2, 2, 8, 8);
    EXPECT_EQ(SelectClipRgn(c.dc(), r), SIMPLEREGION);
    OffsetRgn(r, 100, 100);  // the DC keeps the region as it was selected
    GetClipBox(c.dc(), &box);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.right, 8);
    // (2,2,8,8) cut by (5,0,20,6) leaves (5,2,8,6).
    EXPECT_EQ(IntersectClipRect(c.dc(), 5, 0, 20, 6), SIMPLEREGION);
    GetClipBox(c.dc(), &box);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.top, 2);
    EXPECT_EQ(box.right, 8);
    EXPECT_EQ(box.bottom, 6);
    // (0,0,1,1) does not meet (5,2,8,6), so the clip becomes empty, and GetClipBox reports that
    // too.
    EXPECT_EQ(IntersectClipRect(c.dc(), 0, 0, 1, 1), NULLREGION);
    EXPECT_EQ(GetClipBox(c.dc(), &box), NULLREGION);
    // A null region removes the clip, so the box is the full bitmap again.
    EXPECT_EQ(SelectClipRgn(c.dc(), nullptr), SIMPLEREGION);
    GetClipBox(c.dc(), &box);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.bottom, 10);

    // A region selected with SelectObject clips the same way.
    HRGN small = CreateRectRgn(0, 0, 1, 1);
    // SelectObject on a region returns the region's kind cast to a pointer, not a previous handle.
    EXPECT_EQ(reinterpret_cast<intptr_t>(SelectObject(c.dc(), small)), SIMPLEREGION);
    // (2,2) lies outside the 1×1 clip, so SetPixel fails with CLR_INVALID.
    EXPECT_EQ(SetPixel(c.dc(), 2, 2, 0), CLR_INVALID);
    DeleteObject(r);
    DeleteObject(small);
}

}  // namespace
