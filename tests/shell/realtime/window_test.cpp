// The unit as a person meets it: unitd in its SDL window on an X display, booting the shell
// from the build's own unit root, driven with real mouse clicks and key presses (xdotool). What
// the X window shows is what `unitctl screenshot` says the screen holds, at the scale shown.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "TClaunchTargets.h"
#include "layout.h"
#include "oztestunit.h"
#include "standin_support.h"
#include "wait_until.h"
#include "x_display.h"

namespace oz::test {
namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OZ_WINDOW_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define OZ_WINDOW_TEST_ASAN 1
#endif

constexpr int kWidth = 800;
constexpr int kHeight = 480;
// The middle of the DMB button of the home menu (OzMain.tpl: 220,62 to 388,222).
constexpr int kDmbX = 304;
constexpr int kDmbY = 142;

// True when the X window shows `screen` scaled to its size, pixel for pixel: each shown pixel's
// colour, cut back to the screen's 5-6-5 bits, is that of the screen pixel under it. (Whatever
// way the renderer widens 5-6-5, the top bits stay.)
bool Shows(const XDisplay::Picture& shown, const unitctl::ScreenPixels& screen, std::string& why)
{
    if (shown.width % kWidth || shown.height % kHeight || shown.width / kWidth != shown.height / kHeight) {
        why = "the window is " + std::to_string(shown.width) + "x" + std::to_string(shown.height);
        return false;
    }
    const int scale = shown.width / kWidth;
    size_t differ = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            const uint32_t rgb =
                shown.rgb[static_cast<size_t>(y) * static_cast<size_t>(shown.width) + static_cast<size_t>(x)];
            const uint16_t cut =
                static_cast<uint16_t>(((rgb >> 19) & 0x1F) << 11 | ((rgb >> 10) & 0x3F) << 5 | ((rgb >> 3) & 0x1F));
            differ += cut != screen.At(x / scale, y / scale);
        }
    why = std::to_string(differ) + " pixels differ";
    return differ == 0;
}

class UnitWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!FindOnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
        m_display = std::make_unique<XDisplay>(1920, 1080);
        m_display->UseInThisProcess();
#ifdef OZ_WINDOW_TEST_ASAN
        // SDL's default renderer under Xvfb is OpenGL on llvmpipe, whose JIT registers the frames
        // of the code it makes with libgcc's unwinder. The address sanitizer, unwinding whole
        // stacks at every allocation (as the leak suppressions need), then calls that unwinder
        // from inside it: libgcc allocates while it holds its frame lock, and unitd locks
        // itself up before it answers. The software renderer (and a window framebuffer of X's
        // own) presents the same picture without a JIT.
        ::setenv("SDL_RENDER_DRIVER", "software", 1);
        ::setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
#endif
        oz::test::TestUnitOptions options;
        // The shell boots and calibrates on its own timers, as on the unit.
        options.manualClock = false;
        options.headless = false;
        options.boot = "\\NAND Flash\\OzMain.exe";
        // What `./oz run` lays into its root, with the stand-in as the DMB program.
        options.prepare = [](const std::filesystem::path& root) {
            layout::LayOut(layout::ReadManifest(OZ_SHIP_MANIFEST), root);
            Lay(root, "OzDMB");
        };
        m_unit = std::make_unique<oz::test::TestUnit>(options);
        // SDL's own helper windows carry no title; the unit's is "unit", or "unit: ..." with the
        // board's state shown.
        m_window = X().Xdotool({"search", "--sync", "--onlyvisible", "--name", "^unit"});
        m_window.erase(std::min(m_window.find('\n'), m_window.size()));
        // Keys go to the window with the input focus; with no window manager, it is given.
        X().Xdotool({"windowfocus", "--sync", m_window});
    }
    void TearDown() override
    {
        m_unit.reset();
        m_display.reset();
    }

    XDisplay& X() { return *m_display; }
    unitctl::UnitControl& Control() { return m_unit->Control(); }

    // Waits until the X window shows what the screen holds: the X server may put a presented
    // frame up a moment after unitd presented it. Callers that can let the unit go idle first,
    // so the picture compared is the final one.
    void ExpectWindowShowsScreen()
    {
        std::string why;
        if (!oz::test::WaitUntil([&] { return Shows(X().Grab(std::stoul(m_window)), Control().Screenshot(), why); },
                                 {.limit = std::chrono::seconds(10), .pause = std::chrono::milliseconds(20)}))
            ADD_FAILURE() << "the X window does not show the unit's screen: " << why;
    }
    // Where a point of the unit's screen is on the X display, with the window at `scale`.
    std::vector<std::string> At(int x, int y, int scale)
    {
        return {"mousemove",
                "--sync",
                "--window",
                m_window,
                std::to_string(x * scale + scale / 2),
                std::to_string(y * scale + scale / 2)};
    }

    std::unique_ptr<XDisplay> m_display;
    std::unique_ptr<oz::test::TestUnit> m_unit;
    std::string m_window;
};

TEST_F(UnitWindowTest, ClicksAndKeysOnTheHomeMenuReachTheShellAndTheWindowShowsTheScreen)
{
    // A fresh root calibrates the touch screen first: the shell waits for the tool (and the
    // unit is not idle meanwhile), which a person taps on each of its targets.
    Control().WaitWindow("TClaunch");
    ExpectWindowShowsScreen();
    for (const POINT& target : kTClaunchTargets) {
        X().Xdotool(At(target.x, target.y, 1));
        X().Xdotool({"click", "1"});
    }
    Control().WaitWindow("TClaunch", true);
    ASSERT_TRUE(Control().Idle());
    EXPECT_EQ(Control().GetNumber(u"OZMAIN", u"NEEDTOUCHCAL"), 0u);
    // The shell is the top of what shows: the volume overlay and the launcher bar wait hidden in
    // the topmost band, and the shell's hidden "TPEGSHELL" lies above its owner.
    const auto windows = Control().Windows();
    const auto shown =
        std::find_if(windows.begin(), windows.end(), [](const auto& w) { return w.depth == 0 && w.visible; });
    ASSERT_NE(shown, windows.end());
    EXPECT_EQ(shown->title, "OzMain");
    ExpectWindowShowsScreen();

    // At twice the size the picture is scaled, and so are the touches.
    X().Xdotool({"windowsize", "--sync", m_window, std::to_string(2 * kWidth), std::to_string(2 * kHeight)});
    ASSERT_TRUE(Control().Idle());
    ExpectWindowShowsScreen();
    auto move = At(kDmbX, kDmbY, 2);
    X().Xdotool(move);
    X().Xdotool({"click", "1"});
    Control().WaitWindow("VOVI");
    ASSERT_TRUE(Control().Idle());
    ExpectWindowShowsScreen();

    // Keys: the back key reaches the program in front through the shell, which owns it, and the
    // earphone's key reaches the board, whose line follows it.
    X().Xdotool({"key", "Escape"});
    X().Xdotool({"key", "h"});
    ASSERT_TRUE(Control().Idle());
    bool back = false;
    for (const Entry& e : ReadLog(m_unit->Root(), "VOVI")) back = back || e.what == "msg OZ:MSG:KEYDOWN 128 0";
    EXPECT_TRUE(back);
    EXPECT_EQ(m_unit->Unitctl({"line", "89"}).out, "1\n");
}

}  // namespace
}  // namespace oz::test
