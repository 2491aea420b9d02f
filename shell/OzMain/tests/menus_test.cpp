// The home menu and the extra menu: taps move the highlight and start through the conflict
// step, a missing program is told and the menu stays, a dragged button keeps its place, the
// extra menu by touch and by keys, and a touch puts the launcher bar away or brings it back.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "AppVocabulary.h"
#include "oz/base/utf.h"
#include "oztestunit.h"
#include "shell_screens.h"

namespace fs = std::filesystem;

namespace oz::test {
namespace {

// Centres of the extra menu's items 0..4 and of its close button, on the screen.
constexpr POINT kExtraItem[6] = {{295, 93}, {295, 147}, {295, 201}, {295, 255}, {295, 309}, {295, 364}};

void KeyToExtra(WPARAM key)
{
    ::SendMessage(::FindWindow(nullptr, u"extra"), ::RegisterWindowMessage(u"OZ:MSG:KEYDOWN"), key, 0);
}

// The extra menu opened, or put away, by a tap, and the unit settled after it.
bool TapExtraMenu(ShellUnit& shell, bool open)
{
    const POINT at = open ? kMenuButton[7] : kExtraItem[5];
    shell.Control().Tap(at.x, at.y);
    return shell.WaitWindow(u"extra", !open) && shell.Control().Idle();
}

TEST(Menus, ATapMovesTheHighlightAndStartsThroughTheConflictStep)
{
    ShellUnit shell;
    fs::remove(shell.Root() / "NAND Flash" / "OzVideo.exe");
    shell.StartShell();
    // A missing program: the box tells it, and the menu stays with the tapped button selected.
    shell.Control().Tap(kMenuButton[4].x, kMenuButton[4].y);
    ASSERT_TRUE(shell.WaitWindow(u"OzMessage"));
    ::PostMessage(::FindWindow(nullptr, u"OzMessage"), WM_CLOSE, 0, 0);
    ASSERT_TRUE(shell.WaitWindow(u"OzMessage", true));
    ASSERT_TRUE(shell.Control().Idle());
    EXPECT_TRUE(shell.Visible(u"OzMain"));
    EXPECT_EQ(SelectedPositions(shell), std::vector<int>{4});
    EXPECT_EQ(shell.AppState(), u"0;");

    shell.Lay("OzVideo");
    // The menu shown over a running OzVideo (the shell asked to show itself): a tap on OzAudio
    // closes OzVideo first.
    shell.StartDirect("OzVideo");
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;4;"; }));
    shell.Send(u"OZ:MSG:APP_EXECUTE", 0, 1);
    ASSERT_TRUE(shell.Visible(u"OzMain"));
    const size_t mark = shell.LogSize();
    shell.Control().Tap(kMenuButton[3].x, kMenuButton[3].y);
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;3;"; }));
    EXPECT_EQ(shell.Count("OzVideo", "msg WM_CLOSE 0 0", mark), 1u);
    EXPECT_EQ(shell.Count("OzAudio", "start \"\"", mark), 1u);
    EXPECT_FALSE(shell.Visible(u"OzMain"));
}

TEST(Menus, ADraggedButtonKeepsItsPlaceAfterAStartAndARestart)
{
    ShellUnit shell;
    shell.StartShell();
    // A long press on the photo button starts the drag; it moves with the finger.
    shell.Control().Press(kMenuButton[5].x, kMenuButton[5].y);
    ASSERT_TRUE(shell.Control().Idle());
    shell.Control().ClockAdvance(1000);
    ASSERT_TRUE(shell.Control().Idle());
    const POINT to{kMenuButton[5].x + 500, kMenuButton[5].y};
    const auto before = shell.Control().Screenshot();
    // The skin follows every third move.
    for (const int step : {1, 2, 3}) shell.Control().Move(kMenuButton[5].x + 500 * step / 3, kMenuButton[5].y);
    ASSERT_TRUE(shell.Control().Idle());
    // The task bar (top right) stays drawn under the moving button's redraw.
    const auto during = shell.Control().Screenshot();
    int changed = 0;
    for (int y = 0; y < 41; ++y)
        for (int x = 634; x < 800; ++x) changed += during.At(x, y) != before.At(x, y);
    EXPECT_EQ(changed, 0);
    shell.Control().Release(to.x, to.y);
    ASSERT_TRUE(shell.Control().Idle());
    // Any start writes the places back into the template (the skin library takes its time).
    ::PostMessage(shell.Shell(), ::RegisterWindowMessage(u"OZ:MSG:M_RUN_EXECUTE"), 3, 0);
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;3;"; }, 100));
    std::ifstream in(shell.Root() / "NAND Flash" / "skin" / "OzMain" / "OzMain.tpl", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string raw = bytes.str();
    std::u16string text(raw.size() / 2, u'\0');
    std::memcpy(text.data(), raw.data(), text.size() * 2);
    EXPECT_NE(oz::ToUtf8(text).find("button:622.000000,252.000000,790.000000,412.000000,"), std::string::npos)
        << oz::ToUtf8(text);

    // After a restart the photo button answers at its new place.
    shell.Reset();
    shell.KillShell();
    shell.StartShell();
    const size_t mark = shell.LogSize();
    shell.Control().Tap(to.x, to.y);
    EXPECT_TRUE(shell.WaitLogged("OzPhoto", "start \"\"", mark));
}

TEST(Menus, TheExtraMenuByTouchAndByKeys)
{
    ShellUnit shell;
    shell.StartShell();
    // Touch: the extra button opens it, an item starts its program.
    shell.Control().Tap(kMenuButton[7].x, kMenuButton[7].y);
    ASSERT_TRUE(shell.WaitWindow(u"extra"));
    ASSERT_TRUE(shell.Control().Idle());
    size_t mark = shell.LogSize();
    shell.Control().Tap(kExtraItem[4].x, kExtraItem[4].y);
    ASSERT_TRUE(shell.WaitLogged("OzCalc", "start \"\"", mark));
    EXPECT_TRUE(shell.WaitWindow(u"extra", true));
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;11;"; }));
    shell.Reset();

    // Keys: up from the first item wraps to the last, down wraps back; 13 and 126 run it.
    struct KeyCase {
        std::vector<WPARAM> keys;
        const char* program;
    };
    const KeyCase cases[] = {{{38, 13}, "OzCalc"}, {{38, 40, 40, 126}, "OzFile"}, {{40, 40, 13}, "OzText"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        shell.Control().Tap(kMenuButton[7].x, kMenuButton[7].y);
        ASSERT_TRUE(shell.WaitWindow(u"extra"));
        ASSERT_TRUE(shell.Control().Idle());
        mark = shell.LogSize();
        for (const WPARAM key : c.keys) KeyToExtra(key);
        EXPECT_TRUE(shell.WaitLogged(c.program, "start \"\"", mark));
        // Its window too, or the reset finds nothing to close.
        ASSERT_TRUE(shell.WaitWindow(oz::ToUtf16(c.program).c_str()));
        shell.Reset();
    }
    // 128 and the close button put it away: the menu stays, on the extra position. (A tap on the
    // button already selected draws it normal, so OzAudio's run moves the selection away first.)
    for (const bool byKey : {true, false}) {
        shell.Control().Tap(kMenuButton[3].x, kMenuButton[3].y);
        ASSERT_TRUE(shell.WaitWindow(u"OzAudio"));
        shell.Reset();
        shell.Control().Tap(kMenuButton[7].x, kMenuButton[7].y);
        ASSERT_TRUE(shell.WaitWindow(u"extra"));
        ASSERT_TRUE(shell.Control().Idle());
        if (byKey)
            KeyToExtra(128);
        else
            shell.Control().Tap(kExtraItem[5].x, kExtraItem[5].y);
        ASSERT_TRUE(shell.WaitWindow(u"extra", true));
        ASSERT_TRUE(shell.Control().Idle());
        EXPECT_TRUE(shell.Visible(u"OzMain"));
        EXPECT_EQ(SelectedPositions(shell), std::vector<int>{7});
        EXPECT_EQ(shell.AppState(), u"0;");
    }
    // The extra button's tap leaves the selection past the last position: down wraps from it.
    shell.Control().Key(0x28);
    ASSERT_TRUE(shell.Control().Idle());
    EXPECT_EQ(SelectedPositions(shell), std::vector<int>{1});
}

// Another program enlarges the shell's hidden windows as far as it can, to take the shell's share
// of the surface memory. It pays for them itself: the extra menu still gets its surface and is
// drawn, and once it is put away a tap on the DMB button starts the DMB program.
TEST(Menus, AnotherProgramThatEnlargesTheShellsHiddenWindowsLeavesTheExtraMenuDrawn)
{
    ShellUnit shell;
    shell.StartShell();
    ASSERT_TRUE(TapExtraMenu(shell, true));
    const auto drawn = shell.Control().Screenshot();
    ASSERT_TRUE(TapExtraMenu(shell, false));

    auto hostile = oz::test::RawClient::OfAnotherProcess(shell.Unit().Socket(), 1);
    const auto resize = [&](uint32_t hwnd, int height) {
        const auto reply = hostile.Call<oz::unit::WindowSetPosReply>(
            oz::unit::WindowSetPos{hwnd, 0, 0, 0, 4096, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE});
        return reply.error == 0 && reply.state.surfaceHeight == height;
    };
    size_t enlarged = 0;
    for (const auto& w : shell.Control().Windows()) {
        if (w.pid != shell.ShellPid() || w.depth != 0 || w.visible) continue;
        // The largest size that still comes with a surface, to the last row.
        int fits = 0;
        for (int low = 1, high = 4096; low <= high;) {
            const int height = (low + high) / 2;
            if (resize(w.hwnd, height)) {
                fits = height;
                low = height + 1;
            } else {
                high = height - 1;
            }
        }
        if (fits > 0 && resize(w.hwnd, fits)) ++enlarged;
    }
    ASSERT_GE(enlarged, 1u) << "the shell has hidden windows to enlarge";

    ASSERT_TRUE(TapExtraMenu(shell, true));
    const auto now = shell.Control().Screenshot();
    int differ = 0;
    for (int y = 30; y < 394; ++y)
        for (int x = 211; x < 379; ++x) differ += now.At(x, y) != drawn.At(x, y);
    EXPECT_EQ(differ, 0) << "the extra menu is drawn as before";
    ASSERT_TRUE(TapExtraMenu(shell, false));
    const size_t mark = shell.LogSize();
    shell.Control().Tap(kMenuButton[2].x, kMenuButton[2].y);
    EXPECT_TRUE(shell.WaitLogged("VOVI", "start \"\"", mark));
    EXPECT_EQ(shell.Count("OzFile", "start \"\"", mark), 0u);
}

// The hardware keys work the open extra menu: up wraps to its last item, OK runs it, BACK puts the
// menu away.
TEST(Menus, TheHardwareKeysReachTheOpenExtraMenu)
{
    ShellUnit shell;
    shell.StartShell();
    const auto keys = [&](std::initializer_list<uint32_t> vks) {
        for (const uint32_t vk : vks) {
            shell.Control().Key(vk);
            ASSERT_TRUE(shell.Control().Idle());
        }
    };
    shell.Control().Tap(kMenuButton[7].x, kMenuButton[7].y);
    ASSERT_TRUE(shell.WaitWindow(u"extra"));
    ASSERT_TRUE(shell.Control().Idle());
    const size_t mark = shell.LogSize();
    keys({0x26, 0x7E});
    EXPECT_TRUE(shell.WaitLogged("OzCalc", "start \"\"", mark));
    ASSERT_TRUE(shell.WaitWindow(u"OzCalc"));
    shell.Reset();

    shell.Control().Tap(kMenuButton[7].x, kMenuButton[7].y);
    ASSERT_TRUE(shell.WaitWindow(u"extra"));
    ASSERT_TRUE(shell.Control().Idle());
    keys({0x80});
    EXPECT_TRUE(shell.WaitWindow(u"extra", true));
    EXPECT_TRUE(shell.Visible(u"OzMain"));
}

// A program key with the extra menu open starts its program, which the extra menu's end then
// leaves in front: the home menu neither comes back under it nor takes the arrows and OK.
TEST(Menus, AProgramKeyOverTheExtraMenuLeavesTheMenuBehind)
{
    struct Row {
        const char* what;
        uint32_t vk;
        const char16_t* window;
        std::u16string state;
        const char* reference;  // the screen once the program is up, when it is steady
    };
    const Row rows[] = {
        {"navigation key", 0x7C, u"Rivor", u"0;1;", "extra_menu_navigation_key"},
        {"DMB key", 0x7D, u"VOVI", u"0;2;", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ShellUnit shell({"OzAudio", "OzDMB"});
        LayRivor(shell);
        shell.StartShell();
        shell.Control().Tap(kMenuButton[7].x, kMenuButton[7].y);
        ASSERT_TRUE(shell.WaitWindow(u"extra"));
        ASSERT_TRUE(shell.Control().Idle());
        shell.Control().Key(row.vk);
        ASSERT_TRUE(shell.WaitWindow(u"extra", true));
        ASSERT_TRUE(shell.WaitWindow(row.window));
        ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == row.state; }));
        if (row.reference) {
            ASSERT_TRUE(shell.WaitUntil([&] { return shell.RivorCount("load end") > 0; }, 100));
        }
        ASSERT_TRUE(shell.Control().Idle());
        EXPECT_FALSE(shell.Visible(u"OzMain"));
        for (const uint32_t vk : {0x28u, 0x28u, 0x7Eu}) {
            shell.Control().Key(vk);
            ASSERT_TRUE(shell.Control().Idle());
        }
        EXPECT_EQ(shell.AppState(), row.state);
        EXPECT_EQ(::FindWindow(nullptr, u"OzAudio"), nullptr) << "the menu's OK started a program";
        if (row.reference) {
            EXPECT_TRUE(ScreenMatchesReference(shell, row.reference));
        }
    }
}

// With the extra menu open the mode key only puts the volume overlay away: the launcher bar,
// started when it is missing, is not told to show.
TEST(Menus, TheModeKeyOverTheExtraMenuOnlyHidesTheOverlay)
{
    ShellUnit shell;
    shell.StartShell();  // without the overlay and the launcher bar
    shell.Control().Tap(kMenuButton[7].x, kMenuButton[7].y);
    ASSERT_TRUE(shell.WaitWindow(u"extra"));
    shell.Lay("OzVol");
    shell.Lay("OzRun");
    shell.StartDirect("OzVol");
    const size_t mark = shell.LogSize();
    shell.Control().Event(0x2000, 0);
    ASSERT_TRUE(shell.WaitLogged("OzVol", "msg OZ:MSG:M_VOLUME_SHOW 0 0", mark, 10));
    ASSERT_TRUE(shell.WaitLogged("OzRun", "start \"\"", mark));
    ASSERT_TRUE(shell.WaitWindow(u"OzRun"));
    ASSERT_TRUE(shell.Control().Idle());
    for (const auto& e : shell.LogSince(mark, "OzRun"))
        EXPECT_FALSE(e.what.starts_with("msg OZ:MSG:M_RUN_SHOW")) << e.what;
    EXPECT_TRUE(::FindWindow(nullptr, u"extra") != nullptr);
}

// The unit clock stands still here, so the tap on the menu that comes back would pair with the
// tap that started the program if the window system took them for a double click.
TEST(Menus, TheMenuThatComesBackAfterAProgramTakesItsFirstTap)
{
    ShellUnit shell;
    shell.StartShell();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const size_t mark = shell.LogSize();
        shell.Control().Tap(kMenuButton[2].x, kMenuButton[2].y);
        ASSERT_TRUE(shell.WaitLogged("VOVI", "start \"\"", mark));
        ASSERT_TRUE(shell.WaitWindow(u"VOVI"));
        ::PostMessage(::FindWindow(nullptr, u"VOVI"), WM_CLOSE, 0, 0);
        ASSERT_TRUE(shell.WaitWindow(u"VOVI", true));
        ASSERT_TRUE(shell.WaitUntil([&] { return shell.Visible(u"OzMain"); }));
        ASSERT_TRUE(shell.Control().Idle());
    }
}

// (The launcher bar's stand-in covers the whole screen, so only its start can be shown here.)
TEST(Menus, ATouchStartsTheLauncherBarWhenItIsGone)
{
    ShellUnit shell;
    shell.StartShell();  // without a launcher bar to start
    shell.Lay("OzRun");
    shell.Control().Press(700, 450);  // the menu's background
    EXPECT_TRUE(shell.WaitLogged("OzRun", "start \"\"", 0, 100));
    shell.Control().Release(700, 450);
}

// The launcher bar the unit ships, started with the shell: a touch on the menu puts the bar and
// its popup away, and the bar that runs is not started again.
TEST(Menus, ATouchHidesTheLauncherBar)
{
    ShellUnit shell;
    shell.LayAt("\\NAND Flash\\OzRun.exe", OZRUN_PROGRAM);
    shell.StartShell();
    ASSERT_TRUE(shell.WaitWindow(u"OzRun"));
    ASSERT_TRUE(shell.WaitWindow(u"OzLCDControl"));
    // The boot settles first: an activation still on its way (the shell's own window after its
    // start) would take the popup away again, as any lost activation does.
    ASSERT_TRUE(shell.Control().Idle());
    const HWND bar = ::FindWindow(nullptr, u"OzRun");
    ::SendMessage(bar, ::RegisterWindowMessage(OZMSG_M_RUN_SHOW), 0, 0);  // the bar and its popup
    ASSERT_TRUE(shell.Control().Idle());
    ASSERT_TRUE(shell.Visible(u"OzRun"));
    ASSERT_TRUE(shell.Visible(u"OzLCDControl"));
    shell.Control().Tap(700, 450);  // the menu's background, clear of both
    ASSERT_TRUE(shell.Control().Idle());
    EXPECT_FALSE(shell.Visible(u"OzRun"));
    EXPECT_FALSE(shell.Visible(u"OzLCDControl"));
    EXPECT_EQ(::FindWindow(nullptr, u"OzRun"), bar);
    EXPECT_TRUE(shell.Visible(u"OzMain"));
}

}  // namespace
}  // namespace oz::test
