// A home-menu tile lifted by a long press and dragged: its own picture moves with the finger over
// the wallpaper and the other tiles, which stay drawn around it; put down, it shows its normal
// picture at the new place.
#include <gtest/gtest.h>

#include "shell_unit.h"

namespace oz::test {
namespace {

// The photo tile's place, and the place it is dragged to: 100 right and 30 up, half over the
// settings tile (316, 252 - 484, 412).
constexpr RECT kOldPlace{122, 252, 290, 412};
constexpr int kDx = 100, kDy = -30;
constexpr RECT kNewPlace{kOldPlace.left + kDx, kOldPlace.top + kDy, kOldPlace.right + kDx, kOldPlace.bottom + kDy};
// The tiles' rounded corners and their edge lie within this much of the tile's border.
constexpr int kBorder = 18;

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// How many pixels of the tile's inner part (the glyph and the name, inside its border) differ
// between the place `at` on `screen` and the photo tile's old place on `before`.
int TileDiffers(const oz::unitctl::ScreenPixels& screen, const RECT& at, const oz::unitctl::ScreenPixels& before)
{
    int differ = 0;
    for (int y = kBorder; y < at.bottom - at.top - kBorder; ++y)
        for (int x = kBorder; x < at.right - at.left - kBorder; ++x)
            differ += screen.At(at.left + x, at.top + y) != before.At(kOldPlace.left + x, kOldPlace.top + y);
    return differ;
}

TEST(TileDrag, ADraggedTileShowsItsPictureOverTheOtherTilesAndKeepsItOnceDropped)
{
    ShellUnit shell;
    shell.StartShell();
    auto& control = shell.Control();
    ASSERT_TRUE(control.Idle());
    const auto before = control.Screenshot();

    const POINT from = kMenuButton[5];
    control.Press(from.x, from.y);
    ASSERT_TRUE(control.Idle());
    control.ClockAdvance(1000);
    ASSERT_TRUE(control.Idle());
    // The skin follows every third move.
    for (const int step : {1, 2, 3}) control.Move(from.x + kDx * step / 3, from.y + kDy * step / 3);
    ASSERT_TRUE(control.Idle());
    const auto during = control.Screenshot();

    // Lifted: the tile's glyph and name go with the finger, not a piece of the wallpaper.
    EXPECT_EQ(TileDiffers(during, kNewPlace, before), 0);
    // Everything away from the two places is as it was, the settings tile beside it too.
    int changed = 0;
    for (int y = 0; y < during.height; ++y)
        for (int x = 0; x < during.width; ++x)
            if (!Inside(kOldPlace, x, y) && !Inside(kNewPlace, x, y)) changed += during.At(x, y) != before.At(x, y);
    EXPECT_EQ(changed, 0) << "pixels changed away from the dragged tile";

    control.Release(from.x + kDx, from.y + kDy);
    ASSERT_TRUE(control.Idle());
    const auto after = control.Screenshot();
    // Put down: its normal picture, border included, on top of the settings tile.
    int differ = 0;
    for (int y = 0; y < kOldPlace.bottom - kOldPlace.top; ++y)
        for (int x = kBorder; x < kOldPlace.right - kOldPlace.left - kBorder; ++x)
            differ +=
                after.At(kNewPlace.left + x, kNewPlace.top + y) != before.At(kOldPlace.left + x, kOldPlace.top + y);
    EXPECT_EQ(differ, 0) << "the normal picture at the new place";
}

}  // namespace
}  // namespace oz::test
