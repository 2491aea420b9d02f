// What the unit shows: z-order, owned pop-ups, children, the colour key and drawing from a worker
// thread, in a headless screenshot's pixels, and taps going where the pixels say.
#include <chrono>
#include <thread>

#include "wait_until.h"
#include "window_fixture.h"

namespace oz::test {
namespace {

// Screenshot pixels are 16-bit RGB565, so the peers' RRGGBB colours compare as these values, e.g.
// ff0000 as 0xF800.
constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kGreen = 0x07E0;
constexpr uint16_t kBlue = 0x001F;
constexpr uint16_t kYellow = 0xFFE0;
constexpr uint16_t kWhite = 0xFFFF;
constexpr uint16_t kBlack = 0x0000;

class Screen : public WindowTest {
protected:
    // The pixel once every program is idle and the screen composed.
    uint16_t Pixel(int x, int y)
    {
        // EXPECT rather than ASSERT, because gtest's ASSERT needs a void function; if Idle fails,
        // that is recorded and the screenshot is still taken.
        EXPECT_TRUE(Control().Idle());
        return Control().Screenshot().At(x, y);
    }
    // Waits until the pixel has the colour (30 s at most): for programs that never become idle.
    bool PixelBecomes(int x, int y, uint16_t colour)
    {
        // There is no Idle here; each look takes a fresh screenshot, 5 ms apart.
        return oz::test::WaitUntil([&] { return Control().Screenshot().At(x, y) == colour; },
                                   {.pause = std::chrono::milliseconds(5)});
    }
};

TEST_F(Screen, ZOrderChangedByAnotherProcessShowsAndTakesTheTap)
{
    auto& red = Start("red", {"--title", "Red", "--rect", "0,0,400,400", "--color", "ff0000"});
    const HWND redWindow = Await(red, "Red");
    auto& blue = Start("blue", {"--title", "Blue", "--rect", "200,200,400,200", "--color", "0000ff"});
    Await(blue, "Blue");
    // Blue covers x 200..600 and y 200..400, so 300,300 lies in the overlap and 100,100 in red
    // alone.
    EXPECT_EQ(Pixel(300, 300), kBlue) << "the newer window is on top";
    EXPECT_EQ(Pixel(100, 100), kRed);

    // This process reorders another process's window; both the pixels and the tap must follow.
    ASSERT_TRUE(SetWindowPos(redWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(Pixel(300, 300), kRed);
    EXPECT_EQ(Pixel(500, 300), kBlue);
    Control().Tap(300, 300);
    ASSERT_TRUE(Control().Idle());
    EXPECT_NE(red.WaitForPrefix("down 300 300"), "");
    for (const auto& line : blue.Lines()) EXPECT_EQ(line.rfind("down", 0), std::string::npos) << line;
}

TEST_F(Screen, RegionHoleShowsTheWindowBelowAndPassesTheTapOn)
{
    auto& below = Start("below", {"--title", "Below", "--rect", "0,0,400,400", "--color", "0000ff"});
    Await(below, "Below");
    // The hole is in window coordinates: 50..100 of a window at 100,100 is screen 150..200 on both
    // axes.
    auto& shaped = Start(
        "shaped", {"--title", "Shaped", "--rect", "100,100,200,200", "--color", "ff0000", "--hole", "50,50,50,50"});
    Await(shaped, "Shaped");
    EXPECT_EQ(Pixel(160, 170), kBlue) << "inside the hole";
    EXPECT_EQ(Pixel(110, 110), kRed);
    // The shape first: a tap through the hole activates the window below, which rises.
    Control().Tap(110, 110);
    // With the taps swapped, Below would rise first and cover 110,110 as well.
    Control().Tap(160, 170);
    ASSERT_TRUE(Control().Idle());
    EXPECT_NE(shaped.WaitForPrefix("down 10 10"), "");
    EXPECT_NE(below.WaitForPrefix("down 160 170"), "");
    // 60,70 would be the hole point in Shaped's own coordinates.
    for (const auto& line : shaped.Lines()) EXPECT_NE(line, "down 60 70");
}

TEST_F(Screen, OwnedPopupStaysShownAboveItsHiddenOwner)
{
    // Without --rect the owner takes the peer's default 800x480, filling the screen with green.
    auto& owner = Start("owner", {"--title", "OzVideo", "--color", "00ff00"});
    const HWND ownerWindow = Await(owner, "OzVideo");
    auto& popup =
        Start("popup", {"--title", "VUDARU", "--rect", "100,100,200,200", "--color", "ffff00", "--owner", "OzVideo"});
    const HWND popupWindow = Await(popup, "VUDARU");
    EXPECT_EQ(GetParent(popupWindow), ownerWindow) << "a pop-up's parent is its owner";
    // Cover is full-screen and newest, so it hides both until the owner is raised.
    auto& cover = Start("cover", {"--title", "Cover", "--rect", "0,0,800,480", "--color", "ff0000"});
    Await(cover, "Cover");
    EXPECT_EQ(Pixel(150, 150), kRed);

    // Raising the owner brings its pop-up along, above it.
    ASSERT_TRUE(SetWindowPos(ownerWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(Pixel(150, 150), kYellow);
    EXPECT_EQ(Pixel(50, 50), kGreen);

    // Hiding the owner leaves the pop-up shown and tappable.
    ShowWindow(ownerWindow, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(ownerWindow));
    EXPECT_TRUE(IsWindowVisible(popupWindow));
    EXPECT_EQ(Pixel(150, 150), kYellow);
    // With the owner hidden, 50,50 shows Cover again while the pop-up stays above it.
    EXPECT_EQ(Pixel(50, 50), kRed);
    Control().Tap(150, 150);
    ASSERT_TRUE(Control().Idle());
    // The pop-up sits at 100,100, so the tap arrives as 50,50.
    EXPECT_NE(popup.WaitForPrefix("down 50 50"), "");
}

TEST_F(Screen, ChildRaisedAboveItsSiblingShowsAndTakesTheTap)
{
    auto& host = Start("host", {"--title", "Host", "--children", "ff0000,0000ff"});
    const HWND hostWindow = Await(host, "Host");
    // The peer uses each child's x position as its control id, so 50 and 150 name first and
    // second.
    const HWND first = GetDlgItem(hostWindow, 50);
    const HWND second = GetDlgItem(hostWindow, 150);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    // The overlap of the two children is x 150..250 of the host.
    ASSERT_TRUE(SetWindowPos(first, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    // Both children start at y 50 and are 200 tall, so host point 200,100 lies in both.
    EXPECT_EQ(Pixel(200, 100), kRed);
    Control().Tap(200, 100);
    ASSERT_TRUE(Control().Idle());
    // First starts at 50,50, so 200,100 is 150,50 in it.
    EXPECT_NE(host.WaitForPrefix("child-down first 150 50"), "");

    ASSERT_TRUE(SetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    // HWND_TOP lifts second over first; first alone stays red at 100,100, and the host's default
    // white shows at 20,20.
    EXPECT_EQ(Pixel(200, 100), kBlue);
    EXPECT_EQ(Pixel(100, 100), kRed);
    EXPECT_EQ(Pixel(20, 20), kWhite);
    Control().Tap(200, 100);
    ASSERT_TRUE(Control().Idle());
    EXPECT_NE(host.WaitForPrefix("child-down second 50 50"), "");
}

TEST_F(Screen, ChildInsideAnotherProcessesWindowShowsAndTakesTheTap)
{
    // The shell's mode button inside the navigation program's window.
    auto& host = Start("navigation", {"--title", "Rivor", "--color", "00ff00"});
    const HWND hostWindow = Await(host, "Rivor");
    auto& button =
        Start("mode", {"--title", "mode", "--rect", "109,0,68,41", "--color", "ffff00", "--child-of", "Rivor"});
    EXPECT_NE(button.WaitForPrefix("ready"), "");
    ASSERT_TRUE(Control().Idle());
    // The peer passes no menu handle for this window, so its control id is 0.
    const HWND buttonWindow = GetDlgItem(hostWindow, 0);
    ASSERT_NE(buttonWindow, nullptr);
    EXPECT_EQ(GetParent(buttonWindow), hostWindow);
    EXPECT_EQ(FindWindow(nullptr, u"mode"), nullptr) << "children are not found by title";
    EXPECT_EQ(Pixel(120, 10), kYellow);
    EXPECT_EQ(Pixel(300, 10), kGreen);
    Control().Tap(120, 10);
    ASSERT_TRUE(Control().Idle());
    // Counted from the button's left edge at 109, the tap at 120,10 is 11,10.
    EXPECT_NE(button.WaitForPrefix("down 11 10"), "");

    // It moves and hides with its parent.
    ASSERT_TRUE(MoveWindow(hostWindow, 100, 100, 400, 300, TRUE));
    // A child's rectangle is relative to its parent, so moving the host to 100,100 puts the button
    // at x 209..277, y 100..141.
    EXPECT_EQ(Pixel(220, 110), kYellow);
    ShowWindow(hostWindow, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(buttonWindow));
    EXPECT_EQ(Pixel(220, 110), kBlack);
}

TEST_F(Screen, KeyColouredPixelsShowTheVideoPlane)
{
    // ff00ff becomes 0xF81F in RGB565, the key colour.
    auto& hole = Start("hole", {"--title", "Hole", "--rect", "0,0,100,100", "--color", "ff00ff"});
    Await(hole, "Hole");
    auto& white = Start("white", {"--title", "White", "--rect", "100,0,100,100", "--color", "ffffff"});
    Await(white, "White");
    EXPECT_EQ(Pixel(50, 50), kBlack) << "the video plane (black while off) shows through 0xF81F";
    // The white neighbour shows that other colours appear as drawn.
    EXPECT_EQ(Pixel(150, 50), kWhite);
}

TEST_F(Screen, WorkerThreadsDrawingShowsWhileTheWindowsThreadIsBusy)
{
    // The peer paints blue once, then its window thread spins while a worker fills green through a
    // DC it keeps.
    auto& busy =
        Start("busy", {"--title", "Busy", "--rect", "0,0,200,200", "--color", "0000ff", "--worker-fill", "00ff00"});
    Await(busy, "Busy");
    EXPECT_NE(busy.WaitForPrefix("worker drew"), "");
    // Pixel would wait for Idle, which this program never reaches, so the screenshot is polled
    // instead.
    EXPECT_TRUE(PixelBecomes(100, 100, kGreen));
}

}  // namespace
}  // namespace oz::test
