// OzSetup among the real programs: the unit booted from what the build ships (the real shell,
// OzVol, the navigation program on the card), OzSetup started from the home menu, and what its
// arrows change in the other programs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "AppVocabulary.h"
#include "shipped_unit_test.h"

namespace {

// The home menu's settings button (position 6), OzSetup's close key, page keys and the arrows of
// its rows.
constexpr POINT kSetupButton{400, 332};
constexpr POINT kClose{570, 20}, kNextPage{540, 450}, kBetweenPageKeys{400, 450};
POINT LeftArrow(int row) { return {312, 86 + 72 * row}; }
POINT RightArrow(int row) { return {744, 86 + 72 * row}; }
// OzVol's panel is centred on the screen; its output button is the fourth.
constexpr RECT kVolOutputButton{196 + 342 - 40, 148 + 134 - 30, 196 + 342 + 40, 148 + 134 + 30};
// The home menu's audio button, the player's close key and its equaliser picture.
constexpr POINT kAudioButton{498, 142}, kAudioClose{700 + 39, 406 + 32};
constexpr RECT kAudioEqPicture{446, 304, 446 + 200, 304 + 44};
// Beside the names of the player's list: its first row (selected) and its seventh.
constexpr POINT kListSelected{300, 78}, kListEmpty{300, 340};
// A part of the home screen that only the wallpaper paints (between the menu's rows).
constexpr RECT kWallpaperStrip{0, 240, 800, 250};

class OzSetupThroughTheShell : public oz::test::ShippedUnitTest {
protected:
    // A tap beside the last one is moved aside: the same spot twice in a row is a double click,
    // which a skinned button takes as no press.
    void Tap(POINT at)
    {
        if (std::abs(at.x - m_lastTap.x) < 10 && std::abs(at.y - m_lastTap.y) < 10) at.x += 20;
        m_lastTap = at;
        Control().Tap(at.x, at.y);
        ASSERT_TRUE(Control().Idle());
    }

    void OpenSetup(int page)
    {
        Tap(kSetupButton);
        Control().WaitWindow("OzSetup");
        // The page comes with the template, a timer after the window: the next-page key shows.
        ASSERT_TRUE(oz::test::WaitUntil([&] {
            const auto screen = Control().Screenshot();
            return screen.At(kNextPage.x, kNextPage.y) != screen.At(kBetweenPageKeys.x, kBetweenPageKeys.y);
        }));
        ASSERT_TRUE(Control().Idle());
        for (int i = 0; i < page; ++i) Tap(kNextPage);
    }

    void CloseSetup()
    {
        Tap(kClose);
        Control().WaitWindow("OzSetup", true);
        ASSERT_TRUE(Control().Idle());
    }

    uint32_t Stored(const char16_t* name) { return Control().GetNumber(u"OzSetup", name).value_or(999); }

    POINT m_lastTap{-100, -100};
};

TEST_F(OzSetupThroughTheShell, TheWallpaperRowRepaintsTheHomeScreen)
{
    const auto before = Region(kWallpaperStrip);
    OpenSetup(0);
    Tap(RightArrow(1));
    EXPECT_EQ(Stored(u"ScreenSaver"), 1u);
    CloseSetup();
    EXPECT_NE(Region(kWallpaperStrip), before) << "the home screen kept the first wallpaper";

    // Round to the first again: the same picture as before.
    OpenSetup(0);
    Tap(LeftArrow(1));
    EXPECT_EQ(Stored(u"ScreenSaver"), 0u);
    CloseSetup();
    EXPECT_EQ(Region(kWallpaperStrip), before);
}

TEST_F(OzSetupThroughTheShell, TheOutputRowChangesOzVolsOutputButton)
{
    const HWND vol = ::FindWindow(nullptr, u"OzVol");
    ASSERT_NE(vol, nullptr);
    const UINT show = ::RegisterWindowMessage(OZMSG_M_VOLUME_SHOW);
    auto outputButton = [&] {
        ::SendMessage(vol, show, 1, 0);
        EXPECT_TRUE(Control().Idle());
        return Region(kVolOutputButton);
    };
    OpenSetup(2);
    const auto both = outputButton();  // the fresh route: speaker and transmitter
    Tap(RightArrow(0));
    EXPECT_EQ(Stored(u"Output"), 0u);
    const auto speaker = outputButton();
    EXPECT_NE(speaker, both);
    Tap(RightArrow(0));
    EXPECT_EQ(Stored(u"Output"), 1u);
    const auto transmitter = outputButton();
    EXPECT_NE(transmitter, speaker);
    EXPECT_NE(transmitter, both);
    Tap(RightArrow(0));
    EXPECT_EQ(Stored(u"Output"), 2u);
    EXPECT_EQ(outputButton(), both);
}

// The route changed on OzVol's panel while the audio page shows: the shell relays OzVol's news,
// OzSetup shows the stored route at once and its next step starts from there.
TEST_F(OzSetupThroughTheShell, OzVolsOutputButtonShowsOnTheAudioPage)
{
    const HWND vol = ::FindWindow(nullptr, u"OzVol");
    ASSERT_NE(vol, nullptr);
    OpenSetup(2);
    constexpr RECT kOutputValue{356, 56, 700, 116};
    const auto both = Region(kOutputValue);
    ::SendMessage(vol, ::RegisterWindowMessage(OZMSG_M_VOLUME_SHOW), 1, 0);
    ASSERT_TRUE(Control().Idle());
    Tap({(kVolOutputButton.left + kVolOutputButton.right) / 2, (kVolOutputButton.top + kVolOutputButton.bottom) / 2});
    ASSERT_TRUE(oz::test::WaitUntil([&] { return Stored(u"Output") == 0u; })) << "OzVol kept the route";
    EXPECT_TRUE(oz::test::WaitUntil([&] { return Region(kOutputValue) != both; })) << "OzSetup still shows both";
    ASSERT_TRUE(Control().Idle());
    Tap(RightArrow(0));
    EXPECT_EQ(Stored(u"Output"), 1u);
}

// The player shows the preset stored by the row at its next start.
TEST_F(OzSetupThroughTheShell, TheEqualiserRowIsThePlayersPresetAtItsNextStart)
{
    auto startPlayer = [&] {
        Tap(kAudioButton);
        Control().WaitWindow("OzAudio");
        EXPECT_TRUE(Control().Idle());
    };
    startPlayer();
    // The settings, the preset among them, come a moment after the window, with the list.
    ASSERT_TRUE(oz::test::WaitUntil([&] {
        const auto screen = Control().Screenshot();
        return screen.At(kListSelected.x, kListSelected.y) != screen.At(kListEmpty.x, kListEmpty.y);
    }));
    ASSERT_TRUE(Control().Idle());
    const auto normal = Region(kAudioEqPicture);
    Tap(kAudioClose);
    Control().WaitWindow("OzAudio", true);
    ASSERT_TRUE(Control().Idle());

    OpenSetup(2);
    Tap(RightArrow(3));
    EXPECT_EQ(Control().GetNumber(u"OZAUDIO", u"EQUALIZER").value_or(999), 1u);
    CloseSetup();

    startPlayer();
    EXPECT_TRUE(oz::test::WaitUntil([&] { return Region(kAudioEqPicture) != normal; }))
        << "the player kept showing the first preset";
}

TEST_F(OzSetupThroughTheShell, StartMode2StartsTheNavigationAfterARestart)
{
    OpenSetup(4);
    Tap(RightArrow(3));
    Tap(RightArrow(3));
    EXPECT_EQ(Stored(u"StartMode"), 2u);
    CloseSetup();
    ASSERT_EQ(::FindWindow(nullptr, u"Rivor"), nullptr);

    m_unit->Stop();
    m_unit->Start();
    Control().WaitWindow("OzMain");
    EXPECT_NE(Control().WaitWindow("Rivor"), 0u) << "the restarted shell did not start the navigation";
}

}  // namespace
