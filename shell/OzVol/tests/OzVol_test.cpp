// OzVol on a headless unit with a manual clock and a recording "OzMain": the buttons and the bar
// against the store, the codec and the FM transmitter, the requests from the shell, the hide
// timer, a second start and a codec that refuses.
#include <gtest/gtest.h>

#include "AppVocabulary.h"
#include "common.h"
#include "overlay_unit.h"

namespace {

// The 408 x 184 panel centred on the screen, and its controls on the screen.
constexpr int kLeft = 196, kTop = 148;
constexpr int kButtonY = kTop + 134;
constexpr int kMuteX = kLeft + 66, kDownX = kLeft + 158, kUpX = kLeft + 250, kOutputX = kLeft + 342;
constexpr int kBarLeft = kLeft + 24, kBarWidth = 360, kBarY = kTop + 72;
constexpr uint32_t kCodecRegHigh = 0xF0002010, kCodecMute = 0xF0002018;

class OzVolTest : public oz::test::OverlayUnit {
protected:
    void SetUp() override
    {
        OverlayUnit::SetUp();
        ASSERT_TRUE(Control().SetNumber(u"OZSETUP", u"Volume", 7));
        ASSERT_TRUE(Control().SetNumber(u"OZSETUP", u"Mute", 0));
    }

    void StartVol()
    {
        Start(u"\\NAND Flash\\OzVol.exe");
        Control().WaitWindow("OzVol");
        Settle();
        m_window = FindWindow(nullptr, u"OzVol");
    }

    void Send(const char16_t* message, WPARAM wParam, LPARAM lParam)
    {
        SendMessage(m_window, RegisterWindowMessage(message), wParam, lParam);
        Settle();
    }
    void Show() { Send(OZMSG_M_VOLUME_SHOW, 1, 0); }

    // A press goes through only after the 500-ms guard of the one before (and out of the
    // double-click time, where the same spot's second press is no press).
    void Press(int x, int y)
    {
        Tap(x, y);
        Advance(600);
    }

    uint32_t Stored(const char16_t* name) { return Control().GetNumber(u"OZSETUP", name).value_or(999); }
    size_t Updates(int type, int value)
    {
        return Count("OzMain", "msg OZ:MSG:AUDIOUPDATE " + std::to_string(type) + " " + std::to_string(value));
    }

    HWND m_window = nullptr;
};

TEST_F(OzVolTest, ButtonsStepTheVolumeAndEndAMute)
{
    struct Case {
        uint32_t volume, mute;
        int x;
        uint32_t wantVolume, wantMute;
        size_t volumeUpdates, muteUpdates;  // (0, 0) and (3, 0) the shell hears
    };
    const Case cases[] = {
        {5, 0, kUpX, 6, 0, 1, 0},    // a step
        {5, 1, kUpX, 6, 0, 1, 1},    // a step ends the mute and says so
        {11, 1, kUpX, 11, 0, 0, 1},  // at the top only the mute ends
        {0, 1, kDownX, 0, 0, 0, 1},  // at the bottom too
        {11, 0, kUpX, 11, 0, 0, 0},  // at the limit without a mute nothing is written
        {0, 0, kDownX, 0, 0, 0, 0},
    };
    StartVol();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.volume) + "/" + std::to_string(c.mute) + " x " + std::to_string(c.x));
        ASSERT_TRUE(Control().SetNumber(u"OZSETUP", u"Volume", c.volume));
        ASSERT_TRUE(Control().SetNumber(u"OZSETUP", u"Mute", c.mute));
        Send(OZMSG_AUDIOUPDATE, AUDIO_UPDATE_OUTPUT, 0);  // reloads the store
        Show();
        const size_t volumes = Updates(0, 0), mutes = Updates(3, 0);
        Press(c.x, kButtonY);
        EXPECT_EQ(Stored(u"Volume"), c.wantVolume);
        EXPECT_EQ(Stored(u"Mute"), c.wantMute);
        EXPECT_EQ(Updates(0, 0) - volumes, c.volumeUpdates);
        // Every save tells the shell, so no update means nothing was written.
        EXPECT_EQ(Updates(3, 0) - mutes, c.muteUpdates);
    }
}

TEST_F(OzVolTest, MuteButtonTogglesTheStoredMute)
{
    StartVol();
    Show();
    Press(kMuteX, kButtonY);
    EXPECT_EQ(Stored(u"Mute"), 1u);
    EXPECT_EQ(Updates(3, 0), 1u);
    Press(kMuteX, kButtonY);
    EXPECT_EQ(Stored(u"Mute"), 0u);
    EXPECT_EQ(Updates(3, 0), 2u);
}

TEST_F(OzVolTest, OutputCyclesThroughSpeakerFmAndBoth)
{
    StartVol();
    Show();
    EXPECT_EQ(Stored(u"Output"), 999u);  // the default 2 until the first change
    struct Step {
        uint32_t output, fmOn, codecMute;
    };
    const Step steps[] = {{0, 0, 0}, {1, 1, 1}, {2, 1, 1}};
    for (const Step& s : steps) {
        Press(kOutputX, kButtonY);
        SCOPED_TRACE(s.output);
        EXPECT_EQ(Stored(u"Output"), s.output);
        EXPECT_EQ(Control().BoardValue("fm on"), s.fmOn);
        EXPECT_EQ(Control().BoardValue("mute"), s.codecMute);
        if (s.fmOn) {
            EXPECT_EQ(Control().BoardValue("fm frequency"), 107900u);
        }
        if (s.output != 1) {
            EXPECT_EQ(Control().BoardValue("codec reg 7"), CCommon::VolumeValue(7));
        }
    }
    EXPECT_EQ(Updates(AUDIO_UPDATE_OUTPUT, 0), 3u);
}

TEST_F(OzVolTest, RefusingCodecLeavesTheRouteStoredAndNothingHangs)
{
    StartVol();
    Show();
    for (uint32_t code : {kCodecRegHigh, kCodecMute}) Control().SetFailure("I2S1:", code, true);
    Press(kOutputX, kButtonY);  // to 0: the volume write fails
    Press(kOutputX, kButtonY);  // to 1: the mute fails
    EXPECT_EQ(Stored(u"Output"), 1u);
    EXPECT_EQ(Control().BoardValue("fm on"), 1u);
    EXPECT_EQ(Updates(AUDIO_UPDATE_OUTPUT, 0), 2u);
    EXPECT_TRUE(Visible("OzVol"));
}

TEST_F(OzVolTest, BarPressSetsTheVolumeFromItsLeftEdgeOncePerGuard)
{
    StartVol();
    Show();
    Tap(kBarLeft, kBarY);
    EXPECT_EQ(Stored(u"Volume"), 0u);
    Tap(kBarLeft + kBarWidth - 1, kBarY);  // within 500 ms: dropped
    EXPECT_EQ(Stored(u"Volume"), 0u);
    Advance(499);
    Tap(kBarLeft + kBarWidth - 1, kBarY);
    EXPECT_EQ(Stored(u"Volume"), 0u);
    Advance(1);
    Tap(kBarLeft + kBarWidth - 1, kBarY);  // the right end is 10: 11 only by the button
    EXPECT_EQ(Stored(u"Volume"), 10u);
    EXPECT_EQ(Updates(0, 0), 2u);
}

TEST_F(OzVolTest, HidesTwoSecondsAfterTheLastTouchOrRequest)
{
    StartVol();
    EXPECT_FALSE(Visible("OzVol"));
    Show();
    const auto shown = Find("OzVol");
    ASSERT_TRUE(shown && shown->visible);
    EXPECT_TRUE(shown->topmost);
    EXPECT_EQ(shown->x, kLeft);
    EXPECT_EQ(shown->y, kTop);
    Advance(1500);
    Tap(kMuteX, kButtonY);  // restarts the timer
    Advance(1999);
    EXPECT_TRUE(Visible("OzVol"));
    Advance(1);
    EXPECT_FALSE(Visible("OzVol"));

    Show();
    Advance(1000);
    Send(OZMSG_AUDIOUPDATE, AUDIO_UPDATE_OUTPUT, 0);
    Advance(1999);
    EXPECT_TRUE(Visible("OzVol"));
    Send(OZMSG_M_VOLUME_SHOW, 0, 0);
    EXPECT_FALSE(Visible("OzVol"));
}

TEST_F(OzVolTest, ShellRequestsTakeTheirValuesAsTheyCome)
{
    ASSERT_TRUE(Control().SetNumber(u"OZSETUP", u"Mute", 1));
    ASSERT_TRUE(Control().SetNumber(u"OZSETUP", u"Volume", 3));
    StartVol();
    // The shell stored 7 and un-muted: the save that ends OzVol's mute keeps the 7, not the 3
    // OzVol read before.
    ASSERT_TRUE(Control().SetNumber(u"OZSETUP", u"Volume", 7));
    Send(OZMSG_AUDIOUPDATE, AUDIO_UPDATE_VOLUME, 7);
    EXPECT_EQ(Stored(u"Volume"), 7u);
    EXPECT_EQ(Stored(u"Mute"), 0u);
    // A value past the table is the loudest, not a read beyond it.
    ASSERT_TRUE(Control().SetNumber(u"OZSETUP", u"Mute", 1));
    Send(OZMSG_AUDIOUPDATE, AUDIO_UPDATE_OUTPUT, 0);
    Send(OZMSG_AUDIOUPDATE, AUDIO_UPDATE_VOLUME, 1000);
    EXPECT_EQ(Stored(u"Volume"), 11u);
    Show();
    Press(kMuteX, kButtonY);  // the next save writes the copy
    EXPECT_EQ(Stored(u"Volume"), 11u);
    Press(kMuteX, kButtonY);

    // A mute from the shell: the codec stays as the shell set it and nothing is echoed back.
    const size_t told = Heard("OzMain").size();
    Control().Request("I2S1:", kCodecMute, std::vector<uint8_t>{1, 0, 0, 0}, 0);
    ASSERT_TRUE(Control().SetNumber(u"OZSETUP", u"Mute", 1));
    Send(OZMSG_AUDIOUPDATE, AUDIO_UPDATE_MUTE, 1);
    EXPECT_EQ(Control().BoardValue("mute"), 1u);
    EXPECT_EQ(Heard("OzMain").size(), told);
}

TEST_F(OzVolTest, SecondStartShowsTheRunningOverlayAndEnds)
{
    StartVol();
    EXPECT_EQ(StartAgain(u"\\NAND Flash\\OzVol.exe", "OzVol"), 1u);
    const auto shown = Find("OzVol");
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->visible);
    EXPECT_TRUE(shown->topmost);
}

TEST_F(OzVolTest, MatchesItsReferencesAtSevenAndMuted)
{
    StartVol();
    Show();
    EXPECT_TRUE(ScreenMatches(OZVOL_GOLDEN_DIR, "volume7"));
    Press(kMuteX, kButtonY);
    EXPECT_TRUE(ScreenMatches(OZVOL_GOLDEN_DIR, "muted"));
}

}  // namespace
