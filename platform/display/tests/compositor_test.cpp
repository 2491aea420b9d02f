/*
 * Tests the Compositor, which turns a Scene into a frame: a video plane, stacked windows, a
 * subtitle overlay and a backlight level. Most tests compare composed pixels with ReferencePixel,
 * the pixel-by-pixel rules from the scene fixture. Others check what Compose reports as changed,
 * how Damage limits recomposition, how bad planes are refused, and that LayerAt's hit test agrees
 * with the composed picture. Layer, Make and ComposeOnce build scenes tersely. RandomScene
 * generates seeded layouts whose window colours identify their windows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "ozdisplay.h"
#include "scene_fixture.h"

namespace oz::display {
namespace {

using testing_support::Marked;
using testing_support::Marker;
using testing_support::ReferencePixel;
using testing_support::Surface;

// Pure channels and all bits set, in the 5-6-5 layout the frame uses.
constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kGreen = 0x07E0;
constexpr uint16_t kBlue = 0x001F;
constexpr uint16_t kWhite = 0xFFFF;

// An empty region leaves the whole window shown. The layer only points at the surface's pixels, so
// the surface must outlive the layer.
WindowLayer Layer(const Rect& rect, const Surface& s, std::span<const Rect> region = {})
{
    return {rect, s.Image(), true, region};
}

// The scene keeps a span of the windows, so the caller's storage must outlive it.
Scene Make(std::span<const WindowLayer> windows, const VideoPlane& video = {}, const OverlayPlane& overlay = {},
           uint8_t backlight = 255)
{
    Scene s;
    s.video = video;
    s.windows = windows;
    s.overlay = overlay;
    s.backlight = backlight;
    return s;
}

// Composes the whole screen of a scene once.
Compositor ComposeOnce(const Scene& scene)
{
    // A fresh compositor starts with the whole screen damaged, so this one Compose fills every
    // pixel.
    Compositor c;
    c.Compose(scene);
    return c;
}

// Compares the whole frame with the pixel-by-pixel reference; names the first difference.
::testing::AssertionResult MatchesReference(const Compositor& c, const Scene& scene)
{
    // Scans every pixel and stops at the first difference, so a failure names only one point.
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            if (c.Pixel(x, y) != ReferencePixel(scene, x, y))
                return ::testing::AssertionFailure()
                       << "first difference at (" << x << ", " << y << "): 0x" << std::hex << c.Pixel(x, y)
                       << " instead of 0x" << ReferencePixel(scene, x, y);
    return ::testing::AssertionSuccess();
}

TEST(DisplayCompositor, FirstComposeFillsTheWholeScreen)
{
    Compositor c;
    // Nothing has been composed yet, so the whole screen counts as damaged; an empty scene then
    // composes to black.
    EXPECT_TRUE(c.HasDamage());
    const auto changed = c.Compose({});
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], kScreenRect);
    EXPECT_EQ(c.Pixel(0, 0), 0);
    // With the damage consumed, a second Compose reports no change.
    EXPECT_TRUE(c.Compose({}).empty());
}

TEST(DisplayCompositor, LaterWindowsLieAbove)
{
    const Surface red(100, 100, kRed), green(100, 100, kGreen), blue(100, 100, kBlue);
    const std::vector<WindowLayer> windows{Layer({0, 0, 100, 100}, red), Layer({50, 50, 100, 100}, green),
                                           Layer({75, 0, 100, 100}, blue)};
    struct Probe {
        int x, y;
        uint16_t colour;
    };
    // (80, 60) lies in all three windows and shows blue, the last one. (120, 120) lies only in
    // green, and (10, 160) in none, so it stays black.
    const Probe probes[] = {{10, 10, kRed},     {60, 60, kGreen}, {80, 60, kBlue},
                            {120, 120, kGreen}, {160, 10, kBlue}, {10, 160, 0}};
    const Compositor c = ComposeOnce(Make(windows));
    for (const Probe& p : probes) EXPECT_EQ(c.Pixel(p.x, p.y), p.colour) << "at " << p.x << ", " << p.y;

    // The same windows in the opposite order.
    const std::vector<WindowLayer> reversed(windows.rbegin(), windows.rend());
    const Compositor r = ComposeOnce(Make(reversed));
    // Reversed, red is now on top wherever it overlaps. At (120, 60), green lies above blue.
    EXPECT_EQ(r.Pixel(80, 60), kRed);
    EXPECT_EQ(r.Pixel(120, 60), kGreen);
    EXPECT_EQ(r.Pixel(160, 10), kBlue);
}

TEST(DisplayCompositor, HiddenWindowsAreNotDrawn)
{
    const Surface red(100, 100, kRed), green(100, 100, kGreen);
    std::vector<WindowLayer> windows{Layer({0, 0, 100, 100}, red), Layer({0, 0, 100, 100}, green)};
    windows[1].visible = false;
    EXPECT_EQ(ComposeOnce(Make(windows)).Pixel(5, 5), kRed);
}

// The name labels each instance through PrintTo and the name generator below.
struct PlacementCase {
    const char* name;
    Rect rect;
    int imageWidth, imageHeight;
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class DisplayWindowPlacement : public testing::TestWithParam<PlacementCase> {};

// The screen shows exactly the window's pixels that fall on it, from the right place of the
// surface, whatever part of the window lies off the screen; padding beyond a row never shows.
TEST_P(DisplayWindowPlacement, ShowsTheRightPartOfTheSurface)
{
    const PlacementCase& p = GetParam();
    const Surface s = Marked(p.imageWidth, p.imageHeight, 1, 3);
    const WindowLayer layer = Layer(p.rect, s);
    const Scene scene = Make({&layer, 1});
    EXPECT_TRUE(MatchesReference(ComposeOnce(scene), scene));
}

// Rectangle and image sizes differ in two cases, in both directions. FarAway puts x near INT_MAX,
// where x + width would pass the int range.
INSTANTIATE_TEST_SUITE_P(Cases, DisplayWindowPlacement,
                         testing::Values(PlacementCase{"Inside", {10, 20, 30, 40}, 30, 40},
                                         PlacementCase{"PastTopLeft", {-5, -3, 10, 10}, 10, 10},
                                         PlacementCase{"PastBottomRight", {795, 475, 10, 10}, 10, 10},
                                         PlacementCase{"LargerThanScreen", {-100, -60, 1000, 600}, 1000, 600},
                                         PlacementCase{"WhollyOff", {-20, 100, 20, 20}, 20, 20},
                                         PlacementCase{"RectWiderThanImage", {10, 10, 40, 40}, 20, 30},
                                         PlacementCase{"ImageWiderThanRect", {10, 10, 20, 30}, 40, 40},
                                         PlacementCase{"FarAway", {INT_MAX - 10, INT_MIN + 10, 50, 50}, 50, 50}),
                         [](const testing::TestParamInfo<PlacementCase>& p) { return p.param.name; });

// The window's origin is at (-100, -60), so screen (0, 0) shows surface pixel (100, 60), and (799,
// 479) shows (899, 539).
TEST(DisplayCompositor, WindowLargerThanScreenMapsCorners)
{
    const Surface s = Marked(1000, 600, 2);
    const WindowLayer layer = Layer({-100, -60, 1000, 600}, s);
    const Compositor c = ComposeOnce(Make({&layer, 1}));
    EXPECT_EQ(c.Pixel(0, 0), Marker(100, 60, 2));
    EXPECT_EQ(c.Pixel(799, 479), Marker(899, 539, 2));
}

// Region rectangles are in window coordinates. With the window at (50, 50), the hole spans screen
// 70 to 130 on both axes.
TEST(DisplayCompositor, RegionHolesShowWhatLiesBelow)
{
    const Surface below = Marked(200, 200, 3);
    const Surface above(100, 100, kWhite);
    // A frame of four bars around a hole, one of them reaching past the window's own pixels.
    const std::vector<Rect> region{{0, 0, 100, 20}, {0, 80, 100, 20}, {0, 20, 20, 60}, {80, 20, 500, 60}};
    const std::vector<WindowLayer> windows{Layer({0, 0, 200, 200}, below), Layer({50, 50, 100, 100}, above, region)};
    const Compositor c = ComposeOnce(Make(windows));

    // Screen (55, 55) is window (5, 5), inside the top bar.
    EXPECT_EQ(c.Pixel(55, 55), kWhite);
    EXPECT_EQ(c.Pixel(100, 100), Marker(100, 100, 3)) << "the hole";
    // Window (90, 50) lies in the right bar.
    EXPECT_EQ(c.Pixel(140, 100), kWhite);
    // Window (110, 50) lies inside the right bar's rectangle but beyond the window's width of 100.
    EXPECT_EQ(c.Pixel(160, 100), Marker(160, 100, 3)) << "the region stops at the window's edge";
    EXPECT_TRUE(MatchesReference(c, Make(windows)));
}

TEST(DisplayCompositor, ColourKeyShowsTheVideoPlaneNotTheWindowBelow)
{
    const Surface video = Marked(kScreenWidth, kScreenHeight, 4);
    const Surface below(200, 200, kGreen);
    Surface above(100, 100, kWhite);
    above.FillRect({10, 10, 30, 30}, kColourKey);
    // A key pixel in the window's last corner, checked only by the full comparison.
    above.Set(99, 99, kColourKey);
    const std::vector<WindowLayer> windows{Layer({0, 0, 200, 200}, below), Layer({50, 50, 100, 100}, above)};

    struct VideoCase {
        const char* name;
        VideoPlane plane;
        uint16_t expected;  // at (70, 70)
    };
    // Screen (70, 70) is window (20, 20), inside the key fill. Where no video can show, the hole
    // is black, not the green window below.
    const VideoCase cases[] = {
        {"on", {true, video.pixels.data(), kScreenWidth}, Marker(70, 70, 4)},
        {"disabled", {false, video.pixels.data(), kScreenWidth}, 0},
        {"without pixels", {true, nullptr, kScreenWidth}, 0},
    };
    for (const VideoCase& vc : cases) {
        const Scene scene = Make(windows, vc.plane);
        const Compositor c = ComposeOnce(scene);
        EXPECT_EQ(c.Pixel(70, 70), vc.expected) << vc.name;
        EXPECT_EQ(c.Pixel(55, 55), kWhite) << vc.name;
        EXPECT_EQ(c.Pixel(20, 20), kGreen) << vc.name << ": the video shows only through holes";
        EXPECT_TRUE(MatchesReference(c, scene)) << vc.name;
    }
}

TEST(DisplayCompositor, VideoStrideIsHonoured)
{
    // The video is read with the surface's own stride rather than kScreenWidth, and a full-screen
    // key window lets every video pixel show.
    const Surface video = Marked(kScreenWidth, kScreenHeight, 5, 16);
    const Surface hole(kScreenWidth, kScreenHeight, kColourKey);
    const WindowLayer layer = Layer(kScreenRect, hole);
    const Scene scene = Make({&layer, 1}, {true, video.pixels.data(), video.stride});
    EXPECT_TRUE(MatchesReference(ComposeOnce(scene), scene));
}

TEST(DisplayCompositor, OverlayPixelsConvertExactly)
{
    struct Case {
        uint16_t pixel555;
        uint16_t shown;
    };
    // Green widens by repeating its top bit; red and blue keep their five bits.
    const Case cases[] = {{0x7FFF, 0xFFFF}, {0x7C00, 0xF800}, {0x03E0, 0x07E0}, {0x001F, 0x001F},
                          {0x0021, 0x0041}, {0x0200, 0x0420}, {0x0210, 0x0430}, {0xFC00, 0xF800}};
    // The last case has the top bit set and converts like 0x7C00, so that bit is ignored.
    for (const Case& k : cases) EXPECT_EQ(Convert555To565(k.pixel555), k.shown) << std::hex << k.pixel555;

    // The same values as a one-row overlay at (100, 200) must show converted. The default full
    // backlight leaves them undimmed.
    Surface overlay(static_cast<int>(std::size(cases)), 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) overlay.Set(static_cast<int>(i), 0, cases[i].pixel555);
    const Scene scene = Make({}, {}, {true, {100, 200, overlay.width, 1}, overlay.pixels.data(), overlay.stride});
    const Compositor c = ComposeOnce(scene);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(c.Pixel(100 + static_cast<int>(i), 200), cases[i].shown);
}

TEST(DisplayCompositor, OverlayLiesAboveEverythingAndBlackIsTransparent)
{
    const Surface video = Marked(kScreenWidth, kScreenHeight, 6);
    Surface window(kScreenWidth, kScreenHeight, kGreen);
    window.FillRect({0, 400, 400, 80}, kColourKey);
    // The shell's subtitle area: 720 × 150 at (0, 330); one white line of text, the rest black,
    // with the ignored top bit set on part of the black.
    Surface overlay(720, 150, 0x0000);
    // 0x8000 is black apart from the top bit, so it must be as transparent as 0x0000.
    overlay.FillRect({0, 0, 720, 10}, 0x8000);
    overlay.FillRect({100, 100, 200, 10}, 0x7FFF);
    const WindowLayer layer = Layer(kScreenRect, window);
    const Scene scene = Make({&layer, 1}, {true, video.pixels.data(), kScreenWidth},
                             {true, {0, 330, 720, 150}, overlay.pixels.data(), overlay.stride});
    const Compositor c = ComposeOnce(scene);
    // Screen (150, 435) is overlay (150, 105), in the white line, above the window's key hole.
    EXPECT_EQ(c.Pixel(150, 435), kWhite) << "over a colour-key hole";
    // Overlay (150, 90) is black, and below it is the hole, so the video shows.
    EXPECT_EQ(c.Pixel(150, 420), Marker(150, 420, 6)) << "transparent black over a hole";
    // Overlay (500, 5) lies in the 0x8000 band; the window shows through it.
    EXPECT_EQ(c.Pixel(500, 335), kGreen) << "transparent black with the top bit";
    // x 750 is past the overlay's width of 720.
    EXPECT_EQ(c.Pixel(750, 435), kGreen) << "beside the overlay";
    EXPECT_TRUE(MatchesReference(c, scene));

    Scene off = scene;
    off.overlay.enabled = false;
    EXPECT_EQ(ComposeOnce(off).Pixel(150, 435), Marker(150, 435, 6));
}

TEST(DisplayCompositor, OverlayPartlyOffScreen)
{
    const Surface overlay = Marked(100, 100, 7);
    // The overlay reaches past both the right and the top edges.
    const Scene scene = Make({}, {}, {true, {750, -30, 100, 100}, overlay.pixels.data(), overlay.stride});
    EXPECT_TRUE(MatchesReference(ComposeOnce(scene), scene));
}

TEST(DisplayCompositor, BacklightDimsEachChannelLinearly)
{
    struct Case {
        uint16_t pixel;
        uint8_t level;
        uint16_t shown;
    };
    // The last two cases lie on either side of a rounding step: the same pixel goes fully dark at
    // 127 and stays unchanged at 128.
    const Case cases[] = {{0xFFFF, 255, 0xFFFF}, {0xFFFF, 0, 0x0000},   {0xFFFF, 128, 0x8410},
                          {0xF800, 128, 0x8000}, {0x07E0, 64, 0x0200},  {0x001F, 20, 0x0002},
                          {0x1234, 255, 0x1234}, {0x0821, 127, 0x0000}, {0x0821, 128, 0x0821}};
    for (const Case& k : cases)
        EXPECT_EQ(Dim565(k.pixel, k.level), k.shown) << std::hex << k.pixel << " at " << std::dec << int{k.level};
}

TEST(DisplayCompositor, BacklightChangeRecomposesTheScreenAlone)
{
    const Surface s = Marked(kScreenWidth, kScreenHeight, 8);
    const WindowLayer layer = Layer(kScreenRect, s);
    Scene scene = Make({&layer, 1});
    Compositor c;
    c.Compose(scene);

    scene.backlight = 80;
    // Only the backlight changed and no Damage was called, yet the whole screen is reported as
    // changed.
    const auto changed = c.Compose(scene);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], kScreenRect);
    EXPECT_TRUE(MatchesReference(c, scene));

    // Back to full brightness gives the exact picture again, not a dimmed one brightened.
    scene.backlight = 255;
    c.Compose(scene);
    EXPECT_TRUE(MatchesReference(c, scene));
}

TEST(DisplayCompositor, OnlyDamagedPixelsAreComposed)
{
    Surface s(kScreenWidth, kScreenHeight, kRed);
    const WindowLayer layer = Layer(kScreenRect, s);
    const Scene scene = Make({&layer, 1});
    Compositor c;
    c.Compose(scene);

    // The surface changes, but without Damage the compositor must keep the old red pixels.
    s.FillRect({0, 0, 800, 480}, kBlue);
    EXPECT_TRUE(c.Compose(scene).empty()) << "no damage, no work";
    EXPECT_EQ(c.Pixel(10, 10), kRed);

    c.Damage({100, 100, 10, 10});
    // This damage is clipped to x 0 to 5 and y 470 to 480, so (0, 479) turns blue while (5, 479)
    // stays red.
    c.Damage({-5, 470, 10, 50});
    c.Compose(scene);
    EXPECT_EQ(c.Pixel(100, 100), kBlue);
    EXPECT_EQ(c.Pixel(109, 109), kBlue);
    EXPECT_EQ(c.Pixel(110, 109), kRed);
    EXPECT_EQ(c.Pixel(99, 100), kRed);
    EXPECT_EQ(c.Pixel(0, 479), kBlue);
    EXPECT_EQ(c.Pixel(5, 479), kRed);
    EXPECT_EQ(c.Pixel(10, 10), kRed);
}

TEST(DisplayCompositor, DamageOverflowComposesTheWholeScreen)
{
    Surface s(kScreenWidth, kScreenHeight, kRed);
    const WindowLayer layer = Layer(kScreenRect, s);
    const Scene scene = Make({&layer, 1});
    Compositor c;
    c.Compose(scene);
    s.FillRect({0, 0, 800, 480}, kBlue);
    // i runs to kMaxRects inclusive, one rectangle more than the list holds, so the list
    // overflows.
    for (int i = 0; i <= static_cast<int>(DamageList::kMaxRects); ++i) c.Damage({(i % 8) * 100, (i / 8) * 100, 2, 2});
    const auto changed = c.Compose(scene);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], kScreenRect);
    EXPECT_EQ(c.Pixel(799, 479), kBlue);
}

TEST(DisplayCompositor, MovedWindowLeavesWhatWasBelow)
{
    const Surface below = Marked(kScreenWidth, kScreenHeight, 9);
    const Surface moving(50, 50, kWhite);
    std::vector<WindowLayer> windows{Layer(kScreenRect, below), Layer({10, 10, 50, 50}, moving)};
    Compositor c;
    c.Compose(Make(windows));
    windows[1].rect = {300, 200, 50, 50};
    // Both the old and the new place are damaged: the old one to uncover what was below, the new
    // one to draw the window.
    c.Damage({10, 10, 50, 50});
    c.Damage(windows[1].rect);
    c.Compose(Make(windows));
    EXPECT_TRUE(MatchesReference(c, Make(windows)));
}

// Switching a plane, placing the overlay or moving it changes the picture with no Damage call; the
// compositor has to notice these changes by itself.
TEST(DisplayCompositor, PlaneChangesNeedNoMarking)
{
    const Surface video = Marked(kScreenWidth, kScreenHeight, 10);
    const Surface hole(kScreenWidth, kScreenHeight, kColourKey);
    const Surface overlay(50, 50, 0x7FFF);
    const WindowLayer layer = Layer(kScreenRect, hole);
    Scene scene = Make({&layer, 1});
    Compositor c;
    c.Compose(scene);

    scene.video = {true, video.pixels.data(), kScreenWidth};
    c.Compose(scene);
    EXPECT_TRUE(MatchesReference(c, scene)) << "video switched on";

    scene.overlay = {true, {20, 20, 50, 50}, overlay.pixels.data(), overlay.stride};
    c.Compose(scene);
    EXPECT_TRUE(MatchesReference(c, scene)) << "overlay placed";

    scene.overlay.rect = {600, 400, 50, 50};
    c.Compose(scene);
    EXPECT_TRUE(MatchesReference(c, scene)) << "overlay moved";

    scene.video.enabled = false;
    c.Compose(scene);
    EXPECT_TRUE(MatchesReference(c, scene)) << "video switched off";
}

TEST(DisplayCompositor, BadPlanesAreRefusedAndChangeNothing)
{
    const Surface s(100, 100, kRed);
    const Surface video(kScreenWidth, kScreenHeight, kBlue);
    struct Case {
        const char* name;
        Scene scene;
        WindowLayer layer;
    };
    // Each bad field is set on a copy of a good layer: a stride of 99 below the width of 100, no
    // pixels, or a negative height. The video's stride of 640 and the overlay's stride of 40 are
    // likewise below their widths.
    WindowLayer narrow = Layer({0, 0, 100, 100}, s);
    narrow.image.stride = 99;
    WindowLayer noPixels = Layer({0, 0, 100, 100}, s);
    noPixels.image.pixels = nullptr;
    WindowLayer negative = Layer({0, 0, 100, 100}, s);
    negative.image.height = -1;
    const WindowLayer fine = Layer({0, 0, 100, 100}, s);
    const Case cases[] = {
        {"narrow stride", {}, narrow},
        {"no pixels", {}, noPixels},
        {"negative size", {}, negative},
        {"narrow video", Make({}, {true, video.pixels.data(), 640}), fine},
        {"narrow overlay", Make({}, {}, {true, {0, 0, 50, 50}, s.pixels.data(), 40}), fine},
    };
    // A refused Compose must keep the first-compose damage and leave the frame black.
    for (const Case& k : cases) {
        Compositor c;
        Scene scene = k.scene;
        // The window points into the case array, which lives through the loop.
        scene.windows = {&k.layer, 1};
        EXPECT_THROW(c.Compose(scene), std::invalid_argument) << k.name;
        EXPECT_TRUE(c.HasDamage()) << k.name;
        EXPECT_EQ(c.Pixel(5, 5), 0) << k.name;
    }

    // A hidden window is not looked at.
    WindowLayer hidden = noPixels;
    hidden.visible = false;
    Compositor c;
    EXPECT_NO_THROW(c.Compose(Make({&hidden, 1})));
    // x 800 is one past the last column.
    EXPECT_THROW(static_cast<void>(c.Pixel(800, 0)), std::out_of_range);
}

TEST(DisplayCompositor, LayerAtFollowsRegionsAndOrder)
{
    const Surface a(100, 100), b(100, 100, kColourKey);
    const std::vector<Rect> region{{0, 0, 50, 100}};
    // The upper window spans x 20 to 120, but its region limits it to x 20 to 70 on screen.
    std::vector<WindowLayer> windows{Layer({0, 0, 100, 100}, a), Layer({20, 0, 100, 100}, b, region)};
    EXPECT_EQ(LayerAt(windows, 30, 10), std::optional<std::size_t>{1})
        << "colour-key pixels still belong to the window";
    EXPECT_EQ(LayerAt(windows, 80, 10), std::optional<std::size_t>{0}) << "outside the region of the upper window";
    // x 110 is inside the upper window's rectangle but outside its region, and past the lower
    // window's edge.
    EXPECT_EQ(LayerAt(windows, 110, 10), std::nullopt);
    EXPECT_EQ(LayerAt(windows, -1, 10), std::nullopt);
    windows[1].visible = false;
    EXPECT_EQ(LayerAt(windows, 30, 10), std::optional<std::size_t>{0});
}

// Random layouts: windows on and off the screen, larger than it, with regions, colour keys,
// padded rows and images of another size than their rectangles; the video and the overlay on or
// off; any backlight. The optimised compositor must give the reference's every pixel, the hit
// test must name the window whose colour shows, and recomposing after random damage must change
// exactly the damaged pixels.
class RandomScene {
public:
    explicit RandomScene(unsigned seed)
        : m_random(seed), m_video(Marked(kScreenWidth, kScreenHeight, 11)), m_overlay(300, 120)
    {
        // Int's bounds are inclusive, so there are one to six windows.
        const int count = Int(1, 6);
        // The reserve keeps push_back from reallocating, so the surfaces that the windows' images
        // were taken from stay in place.
        m_surfaces.reserve(static_cast<std::size_t>(count));
        // Sized up front, so the inner vectors never move while the windows hold spans into them.
        m_regions.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const Rect rect{Int(-300, 850), Int(-300, 500), Int(1, 900), Int(1, 600)};
            // About one window in four gets an image of another size than its rectangle.
            const int w = Int(0, 3) == 0 ? Int(1, 900) : rect.width;
            const int h = Int(0, 3) == 0 ? Int(1, 600) : rect.height;
            // Each window's colours are its own, so that the hit test can be checked by colour.
            Surface s(w, h, static_cast<uint16_t>(0x1000 * (i + 1)), Int(0, 2));
            for (int k = Int(0, 3); k > 0; --k)
                s.FillRect(Intersect({Int(0, w), Int(0, h), Int(1, 200), Int(1, 200)}, {0, 0, w, h}), kColourKey);
            m_surfaces.push_back(std::move(s));
            // One window in three gets one to three region rectangles, which may start above or
            // left of the window and reach past it.
            for (int k = Int(0, 2) == 0 ? Int(1, 3) : 0; k > 0; --k)
                m_regions[static_cast<std::size_t>(i)].push_back({Int(-20, w), Int(-20, h), Int(1, 400), Int(1, 300)});
            m_windows.push_back(
                {rect, m_surfaces.back().Image(), Int(0, 5) != 0, m_regions[static_cast<std::size_t>(i)]});
        }
        // A pattern of white blocks with both kinds of transparent black, 0x8000 and 0, between
        // them.
        for (int y = 0; y < m_overlay.height; ++y)
            for (int x = 0; x < m_overlay.width; ++x)
                m_overlay.Set(x, y,
                              static_cast<uint16_t>((x / 7 + y / 5) % 3 == 0 ? 0x7FFF
                                                    : (x + y) % 2            ? 0x8000
                                                                             : 0));
        // 255 appears twice, so full brightness is drawn twice as often as each other level.
        const uint8_t levels[] = {255, 255, 200, 77, 0};
        // Half the scenes enable the video, and one in five gives it no pixels.
        m_scene.video = {Int(0, 1) == 1, Int(0, 4) == 0 ? nullptr : m_video.pixels.data(), kScreenWidth};
        m_scene.windows = m_windows;
        m_scene.overlay = {Int(0, 1) == 1,
                           {Int(-100, 700), Int(-50, 450), m_overlay.width, m_overlay.height},
                           m_overlay.pixels.data(),
                           m_overlay.stride};
        m_scene.backlight = levels[Int(0, 4)];
    }

    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_random); }
    const Scene& Get() const { return m_scene; }
    const std::vector<WindowLayer>& Windows() const { return m_windows; }
    // New contents for every window, as if they had all drawn.
    void Repaint()
    {
        // XOR with a nonzero constant changes every non-key pixel, so a recomposed pixel can be
        // told from a stale one.
        for (Surface& s : m_surfaces)
            for (uint16_t& p : s.pixels)
                if (p != kColourKey) p = static_cast<uint16_t>(p ^ 0x0841);
    }

private:
    std::mt19937 m_random;
    Surface m_video;
    Surface m_overlay;
    std::vector<Surface> m_surfaces;
    std::vector<std::vector<Rect>> m_regions;
    std::vector<WindowLayer> m_windows;
    Scene m_scene;
};

TEST(DisplayCompositor, RandomScenesMatchTheReference)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        RandomScene random(seed);
        const Compositor c = ComposeOnce(random.Get());
        ASSERT_TRUE(MatchesReference(c, random.Get())) << "seed " << seed;
    }
}

TEST(DisplayCompositor, HitTestAgreesWithTheComposedPicture)
{
    for (unsigned seed = 100; seed < 110; ++seed) {
        RandomScene random(seed);
        Scene scene = random.Get();
        // Planes off and full backlight leave only the windows' own colours on screen, so each
        // colour names its window.
        scene.video.enabled = false;
        scene.overlay.enabled = false;
        scene.backlight = 255;
        const Compositor c = ComposeOnce(scene);
        // Every third pixel on both axes keeps the run short.
        for (int y = 0; y < kScreenHeight; y += 3)
            for (int x = 0; x < kScreenWidth; x += 3) {
                const auto hit = LayerAt(random.Windows(), x, y);
                uint16_t expected = 0;
                if (hit) {
                    const WindowLayer& w = random.Windows()[*hit];
                    const uint16_t own =
                        w.image.pixels[static_cast<std::ptrdiff_t>(y - w.rect.y) * w.image.stride + (x - w.rect.x)];
                    // Each window has one colour of its own; a colour-key pixel shows black here.
                    expected = own == kColourKey ? uint16_t{0} : static_cast<uint16_t>(0x1000 * (*hit + 1));
                }
                ASSERT_EQ(c.Pixel(x, y), expected) << "seed " << seed << " at " << x << ", " << y;
            }
    }
}

TEST(DisplayCompositor, RandomDamageChangesExactlyTheDamagedPixels)
{
    for (unsigned seed = 200; seed < 215; ++seed) {
        RandomScene random(seed);
        Compositor c;
        c.Compose(random.Get());
        // The frame is copied because Frame's contents change with the next Compose.
        const std::vector<uint16_t> before(c.Frame().begin(), c.Frame().end());

        random.Repaint();
        std::vector<Rect> damaged;
        // One to forty rectangles, which may start off the top or left and may overlap.
        for (int k = random.Int(1, 40); k > 0; --k) {
            const Rect r{random.Int(-50, 800), random.Int(-50, 480), random.Int(1, 120), random.Int(1, 120)};
            damaged.push_back(r);
            c.Damage(r);
        }
        const auto changed = c.Compose(random.Get());
        // Masks filled rectangle by rectangle: a look through every rectangle at every pixel
        // costs minutes in an unoptimised sanitizer build.
        const auto mask = [](std::span<const Rect> rects) {
            std::vector<bool> inside(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
            for (const Rect& r : rects) {
                const Rect on = Intersect(r, kScreenRect);
                for (int y = on.y; y < on.Bottom(); ++y)
                    for (int x = on.x; x < on.Right(); ++x)
                        inside[static_cast<std::size_t>(y) * kScreenWidth + x] = true;
            }
            return inside;
        };
        const std::vector<bool> inDamage = mask(damaged), composed = mask(changed);
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * kScreenWidth + x;
                // Every damaged on-screen pixel must lie in a reported rectangle. Reported pixels
                // must match the reference for the repainted windows, and all others must equal
                // the earlier frame.
                if (inDamage[at] && !composed[at])
                    FAIL() << "seed " << seed << ": damaged " << x << ", " << y << " is not reported";
                const uint16_t expected = composed[at] ? ReferencePixel(random.Get(), x, y) : before[at];
                if (c.Pixel(x, y) != expected)
                    FAIL() << "seed " << seed << " at " << x << ", " << y << ": 0x" << std::hex << c.Pixel(x, y)
                           << " instead of 0x" << expected;
            }
    }
}

// Every 16-bit value once as a window pixel and once as an overlay pixel, through the video's
// holes and the backlight at levels around the rounding steps, against the pixel-by-pixel rules.
TEST(DisplayCompositor, EveryPixelValueComposesAsTheScalarRulesSay)
{
    // Pixel (x, y) holds y * 256 + x, so the 256 × 256 image holds each 16-bit value once.
    Surface values(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) values.Set(x, y, static_cast<uint16_t>(y * 256 + x));
    const Surface video = Marked(kScreenWidth, kScreenHeight, 12);
    const Surface below = Marked(kScreenWidth, kScreenHeight, 13);
    // The window at (3, 5) and the overlay at (301, 200) do not overlap. Window values equal to
    // kColourKey show the video.
    const std::vector<WindowLayer> windows{Layer(kScreenRect, below), Layer({3, 5, 256, 256}, values)};
    Scene scene = Make(windows, {true, video.pixels.data(), kScreenWidth},
                       {true, {301, 200, 256, 256}, values.pixels.data(), values.stride});
    const std::vector<Rect> areas{windows[1].rect, scene.overlay.rect};
    for (const uint8_t level : {255, 254, 200, 129, 128, 127, 100, 17, 3, 1, 0}) {
        scene.backlight = level;
        const Compositor c = ComposeOnce(scene);
        // The overlay runs past the bottom of the screen, so rows are cut at kScreenHeight.
        for (const Rect& a : areas)
            for (int y = a.y; y < std::min<int>(a.Bottom(), kScreenHeight); ++y)
                for (int x = a.x; x < a.Right(); ++x)
                    ASSERT_EQ(c.Pixel(x, y), ReferencePixel(scene, x, y))
                        << "level " << int{level} << " at " << x << ", " << y;
    }
}

// Colour-key runs of every length at every offset, damage rectangles that start and end at every
// alignment, each plane on and off and the backlight at several levels: after the windows and the
// subtitles draw, a recomposed damage rectangle shows the reference picture and nothing outside it
// changes.
TEST(DisplayCompositor, PartialDamageMatchesTheReferenceInEveryPlaneSetting)
{
    Surface window = Marked(kScreenWidth, kScreenHeight, 14);
    // Each row gets a key run of 1 + y % 41 pixels starting at (y * 7) % 61, covering many lengths
    // and offsets.
    for (int y = 0; y < kScreenHeight; ++y) window.FillRect({(y * 7) % 61, y, 1 + y % 41, 1}, kColourKey);
    window.FillRect({200, 150, 300, 100}, kColourKey);
    Surface dialog = Marked(150, 90, 15, 2);
    dialog.FillRect({5, 5, 3, 80}, kColourKey);
    // An L-shaped region: the full width for the top 40 rows, then only the left 77 columns.
    const std::vector<Rect> dialogRegion{{0, 0, 150, 40}, {0, 40, 77, 50}};
    Surface subtitles(301, 203);
    for (int y = 0; y < subtitles.height; ++y)
        for (int x = 0; x < subtitles.width; ++x)
            subtitles.Set(x, y,
                          (x + y / 3) % 5 == 0 ? uint16_t{0x8000} : static_cast<uint16_t>(Marker(x, y, 16) | 0x8000));
    const Surface video = Marked(kScreenWidth, kScreenHeight, 17, 8);
    const std::vector<WindowLayer> windows{Layer(kScreenRect, window),
                                           Layer({411, 133, 150, 90}, dialog, dialogRegion)};
    // New contents everywhere but in the holes.
    const auto draw = [&] {
        for (Surface* s : {&window, &dialog})
            for (uint16_t& p : s->pixels)
                if (p != kColourKey) p ^= 0x0841;
        for (uint16_t& p : subtitles.pixels)
            if (!IsTransparent555(p)) p ^= 0x0421;
    };

    // All rectangles lie inside the screen, which the expected-frame indexing below relies on.
    // They include the overlay's exact rectangle and one around the dialog.
    const Rect damages[] = {{0, 140, 800, 120}, {1, 1, 7, 5},     {3, 10, 9, 300},    {791, 470, 9, 10},
                            {13, 7, 301, 203},  {100, 100, 1, 1}, {195, 140, 317, 3}, {405, 130, 160, 97}};
    for (const bool videoOn : {false, true})
        for (const bool overlayOn : {false, true})
            for (const uint8_t level : {255, 128, 33, 0}) {
                const Scene scene =
                    Make(windows, {videoOn, video.pixels.data(), video.stride},
                         {overlayOn, {13, 7, 301, 203}, subtitles.pixels.data(), subtitles.stride}, level);
                Compositor c;
                c.Compose(scene);
                for (const Rect& damage : damages) {
                    SCOPED_TRACE(testing::Message() << "video " << videoOn << ", overlay " << overlayOn << ", level "
                                                    << int{level} << ", damage " << damage.x << ", " << damage.y << " "
                                                    << damage.width << " x " << damage.height);
                    // Expected is the frame before drawing, with only the damage rectangle
                    // replaced by the reference after drawing.
                    std::vector<uint16_t> expected(c.Frame().begin(), c.Frame().end());
                    draw();
                    c.Damage(damage);
                    c.Compose(scene);
                    for (int y = damage.y; y < damage.Bottom(); ++y)
                        for (int x = damage.x; x < damage.Right(); ++x)
                            expected[static_cast<std::size_t>(y) * kScreenWidth + x] = ReferencePixel(scene, x, y);
                    // The first differing pixel is turned back into x and y through the row width.
                    const auto [shown, wanted] = std::mismatch(c.Frame().begin(), c.Frame().end(), expected.begin());
                    ASSERT_TRUE(shown == c.Frame().end()) << "at " << (shown - c.Frame().begin()) % kScreenWidth << ", "
                                                          << (shown - c.Frame().begin()) / kScreenWidth << ": 0x"
                                                          << std::hex << *shown << " instead of 0x" << *wanted;
                }
            }
}

}  // namespace
}  // namespace oz::display
