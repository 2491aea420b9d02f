// The shell's keys as a person meets them on the unit booted from what the build ships (the real
// shell, launcher, camera program, player and navigation program): the home menu once the extra
// menu has gone without a choice, and the back key while the launcher bar is open.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "oz/unit/board_protocol.h"
#include "ozuser.h"
#include "shell_unit.h"
#include "shipped_unit_test.h"

namespace {

using oz::test::kMenuButton;
using oz::test::WaitUntil;

// The board's keys (virtual keys) and the key component's mode key (the menu key's event).
constexpr uint32_t kUp = 0x26, kDown = 0x28, kOk = 0x7E, kBack = 0x80;
constexpr uint32_t kModeKeyEvent = 0x2000;
// The extra menu's close button and the player's play key.
constexpr POINT kExtraClose{295, 364}, kPlayKey{98 + 39, 406 + 32};
// The player's list below the bar, and the bar's slots.
constexpr RECT kPlayerList{20, 100, 368, 350}, kBarSlots{48, 18, 572, 96};
// Beside the names of the player's first list row (selected once the folder shows) and its seventh.
constexpr POINT kListFirst{300, 78}, kListSeventh{300, 340};

class ShellKeysOnTheUnit : public oz::test::ShippedUnitTest {
protected:
    // The top-level windows as they were when a case failed.
    void TearDown() override
    {
        if (!HasFailure()) return;
        for (const auto& w : Control().Windows())
            if (w.depth == 0)
                std::fprintf(stderr, "window \"%s\" %s z %u\n", w.title.c_str(), w.visible ? "shown" : "hidden", w.z);
    }

    std::optional<oz::unit::WindowSummary> TopLevel(std::string_view title)
    {
        const auto windows = Control().Windows();
        const auto window = std::find_if(windows.begin(), windows.end(),
                                         [&](const auto& w) { return w.title == title && w.depth == 0; });
        if (window == windows.end()) return std::nullopt;
        return *window;
    }
    bool Exists(std::string_view title) { return TopLevel(title).has_value(); }
    bool Shown(std::string_view title)
    {
        const auto window = TopLevel(title);
        return window && window->visible;
    }

    // The stack as the programs read it ("0;" until the shell first wrote it).
    std::u16string AppState() { return Control().GetString(u"OZMAIN", u"APPSTATE").value_or(u"0;"); }
    std::vector<int> Selected() { return oz::test::SelectedPositions(Control()); }
    void ModeKey() { Control().Event(kModeKeyEvent, 0); }

    // A second of new sound from the player, however slowly the machine lets it come.
    bool WaitPlaying()
    {
        const auto heard = [&] {
            uint64_t frames = 0;
            for (const auto& sound : Control().SoundsHeard())
                if (sound.source.starts_with("media ")) frames += sound.frames;
            return frames;
        };
        const uint64_t before = heard();
        return WaitUntil([&] { return heard() > before + 44100; });
    }
};

// A program that stops answering: its process is stopped until the end of the scope, when it
// goes on (and the unit can end it).
class StoppedProgram {
public:
    StoppedProgram() = default;
    StoppedProgram(const StoppedProgram&) = delete;
    StoppedProgram& operator=(const StoppedProgram&) = delete;
    ~StoppedProgram()
    {
        if (m_pid > 0) ::kill(m_pid, SIGCONT);
    }
    bool Stop(pid_t pid)
    {
        m_pid = pid;
        return pid > 0 && ::kill(pid, SIGSTOP) == 0;
    }

private:
    pid_t m_pid = 0;
};

// How the extra menu went without a choice, leaving the home menu in front.
enum class ExtraMenuEnd {
    RearView,                 // reverse gear closed it, the camera program showed and ended
    CloseWithProgramStacked,  // its close button, with a hung navigation program on the stack
};

class HomeMenuAfterTheExtraMenu : public ShellKeysOnTheUnit, public ::testing::WithParamInterface<ExtraMenuEnd> {
protected:
    // The arrows move the home menu's selection and OK opens the selected entry; the mode key
    // shows only the brightness popup, as on the home menu. No idle waits: a stopped program
    // keeps the unit from ever being idle.
    void ExpectTheMenuTakesTheKeys()
    {
        ASSERT_TRUE(WaitUntil([&] { return Selected() == std::vector<int>{7}; }));
        Control().Key(kDown);
        ASSERT_TRUE(WaitUntil([&] { return Selected() == std::vector<int>{1}; })) << "down";
        Control().Key(kUp);
        ASSERT_TRUE(WaitUntil([&] { return Selected() == std::vector<int>{7}; })) << "up";
        Control().Key(kOk);
        ASSERT_TRUE(WaitUntil([&] { return Shown("extra"); })) << "OK";
        Control().Tap(kExtraClose.x, kExtraClose.y);
        ASSERT_TRUE(WaitUntil([&] { return !Exists("extra"); }));
        ModeKey();
        ASSERT_TRUE(WaitUntil([&] { return Shown("OzLCDControl"); }));
        EXPECT_FALSE(Shown("OzRun")) << "the mode key opened the whole launcher bar";
    }
};

TEST_P(HomeMenuAfterTheExtraMenu, TakesTheKeysAsTheHomeMenu)
{
    StoppedProgram navigation;
    if (GetParam() == ExtraMenuEnd::RearView) {
        Tap(kMenuButton[7]);
        Control().WaitWindow("extra");
        ASSERT_TRUE(Control().Idle());
        Control().BoardInput(oz::unit::board::kBoardGear, true);
        Control().WaitWindow("OzVideoIn");
        Control().WaitWindow("extra", true);
        ASSERT_TRUE(Control().Idle());
        Control().BoardInput(oz::unit::board::kBoardGear, false);
        Control().WaitWindow("OzVideoIn", true);
        ASSERT_TRUE(Control().Idle());
        EXPECT_EQ(AppState(), u"0;");
    } else {
        // The navigation program stops answering in front; the home menu, asked for as the
        // launcher's home slot asks for it, comes back over it, and it stays stacked, never
        // answering its close request.
        Tap(kMenuButton[1]);
        Control().WaitWindow("Rivor");
        ASSERT_TRUE(WaitUntil([&] { return AppState() == u"0;1;"; }));
        ASSERT_TRUE(Control().Idle());
        ASSERT_TRUE(navigation.Stop(static_cast<pid_t>(TopLevel("Rivor")->pid)));
        ::SendMessage(::FindWindow(nullptr, u"OzMain"), ::RegisterWindowMessage(u"OZ:MSG:M_RUN_EXECUTE"), 0, 0);
        ASSERT_TRUE(Shown("OzMain"));
        Control().Tap(kMenuButton[7].x, kMenuButton[7].y);
        ASSERT_TRUE(WaitUntil([&] { return Shown("extra"); }));
        Control().Tap(kExtraClose.x, kExtraClose.y);
        ASSERT_TRUE(WaitUntil([&] { return !Exists("extra"); }));
        EXPECT_EQ(AppState(), u"0;1;");
    }
    ExpectTheMenuTakesTheKeys();
}

INSTANTIATE_TEST_SUITE_P(Ends, HomeMenuAfterTheExtraMenu,
                         ::testing::Values(ExtraMenuEnd::RearView, ExtraMenuEnd::CloseWithProgramStacked),
                         [](const ::testing::TestParamInfo<ExtraMenuEnd>& end) {
                             return end.param == ExtraMenuEnd::RearView ? "RearView" : "CloseWithProgramStacked";
                         });

// With the launcher open over the playing player, the arrows move the bar's selection and back
// puts the launcher away, and nothing else: the player stays and plays on. So it is with the bar
// and its popup, and with the bar alone, its popup gone when it lost the activation.
TEST_F(ShellKeysOnTheUnit, BackWithTheLauncherOpenPutsOnlyTheLauncherAway)
{
    Tap(kMenuButton[3]);
    Control().WaitWindow("OzAudio");
    // The folder shows a moment after the window, with its first row selected.
    ASSERT_TRUE(WaitUntil([&] {
        const auto screen = Control().Screenshot();
        return screen.At(kListFirst.x, kListFirst.y) != screen.At(kListSeventh.x, kListSeventh.y);
    }));
    Tap(kPlayKey);
    ASSERT_TRUE(WaitPlaying());

    for (const bool popupLeft : {false, true}) {
        SCOPED_TRACE(popupLeft ? "the bar alone" : "the bar and its popup");
        ASSERT_TRUE(WaitUntil([&] { return !Shown("OzRun") && !Shown("OzLCDControl"); }));
        ModeKey();
        ASSERT_TRUE(WaitUntil([&] { return Shown("OzRun") && Shown("OzLCDControl"); }));
        if (popupLeft) {
            ::SetForegroundWindow(::FindWindow(nullptr, u"OzLCDControl"));
            ::SetForegroundWindow(::FindWindow(nullptr, u"OzAudio"));
            ASSERT_TRUE(WaitUntil([&] { return !Shown("OzLCDControl"); }));
        }
        ASSERT_TRUE(Control().Idle());
        ASSERT_TRUE(Shown("OzRun"));
        const auto list = Region(kPlayerList);
        const auto bar = Region(kBarSlots);
        Control().Key(kDown);
        ASSERT_TRUE(Control().Idle());
        EXPECT_NE(Region(kBarSlots), bar) << "the bar's selection stayed";
        EXPECT_EQ(Region(kPlayerList), list) << "the player's list moved under the bar";

        Control().Key(kBack);
        ASSERT_TRUE(Control().Idle());
        EXPECT_FALSE(Shown("OzRun"));
        EXPECT_FALSE(Shown("OzLCDControl"));
        ASSERT_TRUE(Exists("OzAudio")) << "back closed the player under the launcher";
        EXPECT_EQ(AppState(), u"0;3;");
        EXPECT_TRUE(WaitPlaying()) << "paused for the launcher, the player never played on";
    }
}

}  // namespace
