/*
 * Checks that DamageList keeps a short list of screen rectangles to redraw. Empty and off-screen
 * input is dropped, and input is clipped to the screen. Contained rectangles fold into their
 * container, and touching or overlapping ones join into their bounding box. A list that would grow
 * past kMaxRects becomes the whole screen. Each case adds its rectangles in order and compares the
 * result after sorting, so the list's own order does not matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "ozdisplay.h"

namespace oz::display {
namespace {

// Orders by row, then column, then size, so two lists holding the same rectangles compare equal
// whatever order DamageList keeps.
std::vector<Rect> Sorted(std::span<const Rect> rects)
{
    std::vector<Rect> v(rects.begin(), rects.end());
    std::sort(v.begin(), v.end(), [](const Rect& a, const Rect& b) {
        return std::tie(a.y, a.x, a.width, a.height) < std::tie(b.y, b.x, b.width, b.height);
    });
    return v;
}

struct DamageCase {
    const char* name;
    std::vector<Rect> added;
    std::vector<Rect> expected;  // sorted by y, x
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DisplayDamageListCases : public testing::TestWithParam<DamageCase> {};

TEST_P(DisplayDamageListCases, KeepsTheExpectedRectangles)
{
    DamageList list;
    for (const Rect& r : GetParam().added) list.Add(r);
    EXPECT_EQ(Sorted(list.Rects()), GetParam().expected);
}

// Rectangles are {x, y, width, height}. In ClippedToScreen, x from -10 to 20 clips to 0 to 20 and
// y from 470 to 510 clips to 470 to 480, giving {0, 470, 20, 10}.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayDamageListCases,
    testing::Values(
        DamageCase{"EmptyIgnored", {{5, 5, 0, 10}, {5, 5, 10, -1}}, {}},
        DamageCase{"OffScreenIgnored", {{-50, 0, 50, 10}, {800, 0, 10, 10}, {0, 480, 10, 10}}, {}},
        DamageCase{"ClippedToScreen", {{-10, 470, 30, 40}}, {{0, 470, 20, 10}}},
        DamageCase{"ContainedDropped", {{10, 10, 100, 100}, {20, 20, 5, 5}}, {{10, 10, 100, 100}}},
        DamageCase{"ContainerReplaces", {{20, 20, 5, 5}, {10, 10, 100, 100}}, {{10, 10, 100, 100}}},
        DamageCase{"AdjacentJoined", {{0, 0, 10, 10}, {10, 0, 10, 10}}, {{0, 0, 20, 10}}},
        DamageCase{"OverlappingJoined", {{0, 0, 10, 10}, {5, 2, 10, 10}}, {{0, 0, 15, 12}}},
        // The bounding box of two far-apart rectangles is mostly undamaged screen.
        DamageCase{"FarApartKept", {{0, 0, 10, 10}, {500, 300, 10, 10}}, {{0, 0, 10, 10}, {500, 300, 10, 10}}},
        DamageCase{"DiagonalNeighboursKept", {{0, 0, 10, 10}, {10, 10, 10, 10}}, {{0, 0, 10, 10}, {10, 10, 10, 10}}},
        // The joined rectangle reaches a third one, which it then takes in as well.
        DamageCase{"JoinCascades", {{0, 0, 10, 10}, {20, 0, 10, 10}, {10, 0, 10, 10}}, {{0, 0, 30, 10}}}),
    [](const testing::TestParamInfo<DamageCase>& p) { return p.param.name; });

TEST(DisplayDamageList, OverflowBecomesTheWholeScreen)
{
    DamageList list;
    // Rectangles 100 pixels apart are never joined, so each one takes a slot of its own.
    for (int i = 0; i < static_cast<int>(DamageList::kMaxRects); ++i) list.Add({(i % 8) * 100, (i / 8) * 100, 10, 10});
    ASSERT_EQ(list.Rects().size(), DamageList::kMaxRects);

    // One more than the list holds collapses it into the whole screen rather than dropping any
    // damage.
    list.Add({790, 470, 5, 5});
    ASSERT_EQ(list.Rects().size(), 1u);
    EXPECT_EQ(list.Rects()[0], kScreenRect);

    // Once the whole screen is damaged, nothing more is listed.
    list.Add({3, 3, 1, 1});
    EXPECT_EQ(list.Rects().size(), 1u);
}

TEST(DisplayDamageList, ClearForgetsEverything)
{
    DamageList list;
    list.AddScreen();
    // After Clear, a later Add is listed on its own instead of being swallowed by the earlier
    // whole-screen damage.
    list.Clear();
    EXPECT_TRUE(list.Empty());
    list.Add({1, 2, 3, 4});
    EXPECT_EQ(Sorted(list.Rects()), (std::vector<Rect>{{1, 2, 3, 4}}));
}

}  // namespace
}  // namespace oz::display
