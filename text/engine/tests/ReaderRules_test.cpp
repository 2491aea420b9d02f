// The slider, margin and colour rules of the reader and its dialogs.
#include <gtest/gtest.h>

#include "ReaderRules.h"

using namespace oz::text;

namespace {

// Maps between a page number and a slider value from 0 to 100, given the last page.
TEST(Position, SliderRules)
{
    // Last page 200: the slider's right end reports 99 → page 198; release snaps to 99.
    EXPECT_EQ(SliderPage(99, 200), 198);
    // For example, page 198 of 200 snaps back to slider 99, and the last page snaps to 100.
    EXPECT_EQ(SliderSnap(198, 200), 99);
    EXPECT_EQ(SliderSnap(200, 200), 100);
    EXPECT_EQ(SliderSnap(0, 200), 0);
    EXPECT_EQ(SliderPosition(100, 200), 50);
    // One page: nothing moves.
    EXPECT_EQ(SliderPage(70, 0), 0);
    EXPECT_EQ(SliderSnap(0, 0), 0);
    EXPECT_EQ(SliderPosition(0, 0), 0);
    // Huge files: no overflow in the products.
    EXPECT_EQ(SliderPage(99, 40'000'000), 39'600'000);
    EXPECT_EQ(SliderPosition(39'999'999, 40'000'000), 99);
}

TEST(Dialogs, OptionAndColourEdgeCases)
{
    struct Case {
        const char* name;
        int got, want;
    };
    const Case cases[] = {
        {"4003 at 0 gives 10", MarginDown(0), 10},
        {"4003 at 5 gives 4", MarginDown(5), 4},
        {"4004 at 10 gives 0", MarginUp(10), 0},
        {"4004 at 3 gives 4", MarginUp(3), 4},
        {"slider 55 gives 5", MarginFromSlider(55), 5},
        {"slider 99 gives 10", MarginFromSlider(99), 10},
        {"slider 0 gives 0", MarginFromSlider(0), 0},
        {"blue 0 and 3006 gives 255", ChannelDown(0), 255},
        {"255 and + gives 0", ChannelUp(255), 0},
        {"current colour in slot 3", PresetSlot(kDefaultPresets, 0x808080), 3},
        {"a colour that is no preset opens on slot 0", PresetSlot(kDefaultPresets, 0x123456), 0},
    };
    // Each case is reported by its name.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(Dialogs, StoredMarginsOutsideTheirRangeLoadAsTheDefault)
{
    const MarginRect fallback = DefaultMargins(722, 356);
    // The default margins leave 5 px on each side of the view: 722 - 5 = 717 and 356 - 5 = 351.
    EXPECT_EQ(fallback, (MarginRect{5, 5, 717, 351}));
    struct Case {
        const char* name;
        MarginRect stored;
        MarginRect want;
    };
    const Case cases[] = {
        {"both 0", {5, 5, 717, 351}, {5, 5, 717, 351}},
        {"both 20", {25, 25, 697, 331}, {25, 25, 697, 331}},
        {"left 21", {26, 5, 696, 351}, fallback},
        {"negative top", {5, 2, 717, 354}, fallback},
        {"right beyond the view", {5, 5, 900, 351}, fallback},
        {"huge", {5, 5, 717, INT32_MIN}, fallback},
    };
    for (const Case& c : cases) EXPECT_EQ(LoadedMargins(c.stored, 722, 356), c.want) << c.name;
}

}  // namespace
