// OzRun on a headless unit with a manual clock, a recording "OzMain" and stand-ins for the
// players and "OzSetup": where each show mode puts the bar and the popup, auto-hide, the slots,
// the keys, the popup's requests and the references.
#include <gtest/gtest.h>

#include "AppVocabulary.h"
#include "overlay_unit.h"

namespace {

// The bar (682 x 100 at 0,0): slot k's centre, the page buttons and the popup button.
constexpr int kSlotY = 57;
constexpr int SlotX(int slot) { return 112 + 132 * slot; }
constexpr int kForwardX = 596, kPopupButtonX = 650;
// The popup at 682,0: its buttons' centres and a point of its level picture's fifth step.
constexpr int kPanelX = 741, kMuteY = 64, kUpY = 124, kDownY = 226, kOffY = 306;
constexpr int kFifthStepX = 783, kFifthStepY = 185;
constexpr uint16_t kAccent = 0x2C7F;  // the theme's accent, #2F8CFF, in RGB565

class OzRunTest : public oz::test::OverlayUnit {
protected:
    void StartRun(std::u16string_view appState)
    {
        if (!appState.empty()) {
            ASSERT_TRUE(Control().SetString(u"OZMAIN", u"APPSTATE", appState));
        }
        Start(u"\\NAND Flash\\OzRun.exe");
        Control().WaitWindow("OzRun");
        Settle();
        m_bar = FindWindow(nullptr, u"OzRun");
    }

    LRESULT ShowMode(int mode)
    {
        const LRESULT result = SendMessage(m_bar, RegisterWindowMessage(OZMSG_M_RUN_SHOW), 0, mode);
        Settle();
        return result;
    }

    void Key(int code)
    {
        SendMessage(m_bar, RegisterWindowMessage(OZMSG_KEYDOWN), static_cast<WPARAM>(code), 0);
        Settle();
    }

    // A slot's press hides the bar and sleeps 500 ms of the unit's clock before the request:
    // the unit is busy until the clock has moved that far, so it moves in steps until it is idle.
    void TapSlot(int slot)
    {
        Control().Tap(SlotX(slot), kSlotY);
        for (int step = 0; step < 20; ++step) {
            Control().ClockAdvance(100);
            if (Control().Idle(200)) break;
        }
        Settle();
    }

    void Press(int x, int y)
    {
        Tap(x, y);
        Advance(600);
    }

    size_t Requests() { return CountPrefix("OzMain", MsgName(OZMSG_M_RUN_EXECUTE)); }
    size_t CountPrefix(const std::string& window, const std::string& prefix)
    {
        size_t n = 0;
        for (const auto& what : Heard(window)) n += what.starts_with(prefix);
        return n;
    }

    HWND m_bar = nullptr;
};

TEST_F(OzRunTest, ShowModesPlaceTheBarAndThePopup)
{
    StartRun(u"0;3;");
    EXPECT_FALSE(Visible("OzRun"));
    EXPECT_FALSE(Visible("OzLCDControl"));
    struct Place {
        bool shown;
        int x, y;
    };
    struct Case {
        int mode;
        Place bar, popup;
    };
    const Case cases[] = {
        {0, {true, 0, 0}, {true, 0, 40}},   {1, {false, 0, 0}, {false, 0, 0}}, {2, {true, 0, 0}, {false, 0, 0}},
        {3, {false, 0, 0}, {true, 682, 0}},  // the bar, hidden by 1 before, is not touched
        {4, {true, 0, 0}, {true, 682, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ShowMode(1);
        EXPECT_EQ(ShowMode(c.mode), 1);
        for (const auto& [title, want] : {std::pair{"OzRun", c.bar}, std::pair{"OzLCDControl", c.popup}}) {
            const auto window = Find(title);
            ASSERT_TRUE(window) << title;
            EXPECT_EQ(static_cast<bool>(window->visible), want.shown) << title;
            if (!want.shown) continue;
            EXPECT_TRUE(window->topmost) << title;
            EXPECT_EQ(window->x, want.x) << title;
            EXPECT_EQ(window->y, want.y) << title;
        }
    }
}

TEST_F(OzRunTest, AutoHideOnlyInModeFour)
{
    StartStandIn("OzAudio", u"\\NAND Flash\\OzAudio.exe");
    StartRun(u"0;3;");
    ShowMode(4);
    Advance(3999);
    EXPECT_TRUE(Visible("OzRun"));
    EXPECT_TRUE(Visible("OzLCDControl"));
    Advance(1);
    EXPECT_FALSE(Visible("OzRun"));
    EXPECT_FALSE(Visible("OzLCDControl"));
    EXPECT_EQ(Count("OzAudio", Msg(OZMSG_M_RUN_STATE, 0, 0)), 1u);

    // Without auto-hide the popup leaves and the bar stays.
    ShowMode(0);
    Advance(4000);
    EXPECT_TRUE(Visible("OzRun"));
    EXPECT_FALSE(Visible("OzLCDControl"));
    Advance(10000);
    EXPECT_TRUE(Visible("OzRun"));

    // A key restarts the timers, but the hidden popup's none: nothing announces the bar gone.
    ShowMode(2);
    const size_t gone = Count("OzAudio", Msg(OZMSG_M_RUN_STATE, 0, 0));
    Key(OZKEY_DOWN);
    Advance(4000);
    EXPECT_TRUE(Visible("OzRun"));
    EXPECT_EQ(Count("OzAudio", Msg(OZMSG_M_RUN_STATE, 0, 0)), gone);
}

TEST_F(OzRunTest, SlotTapRequestsItsProgramAndAnnouncesTheBarGone)
{
    StartStandIn("OzAudio", u"\\NAND Flash\\OzAudio.exe");
    StartRun(u"0;3;");
    ShowMode(2);
    // Start 2: dmb, audio, video, photo, with the running audio marked.
    const auto screen = Control().Screenshot();
    EXPECT_EQ(screen.At(SlotX(1), 8), kAccent);
    EXPECT_NE(screen.At(SlotX(0), 8), kAccent);
    EXPECT_NE(screen.At(SlotX(2), 8), kAccent);
    TapSlot(2);
    EXPECT_FALSE(Visible("OzRun"));
    EXPECT_EQ(Count("OzMain", Msg(OZMSG_M_RUN_EXECUTE, 4, 0)), 1u);
    EXPECT_EQ(Count("OzAudio", Msg(OZMSG_M_RUN_STATE, 0, 0)), 1u);
    EXPECT_EQ(CountPrefix("OzMain", MsgName(OZMSG_M_RUN_HIDE)), 0u);  // no navigation window

    // A tap on the hidden bar's place reaches nothing of it.
    TapSlot(2);
    EXPECT_EQ(Requests(), 1u);
}

TEST_F(OzRunTest, NavigationChosenBeforeItRunsIsRequestedWithoutAnnouncement)
{
    StartStandIn("OzAudio", u"\\NAND Flash\\OzAudio.exe");
    StartRun(u"0;1;");
    ShowMode(2);
    TapSlot(1);
    EXPECT_EQ(Count("OzMain", Msg(OZMSG_M_RUN_EXECUTE, 1, 0)), 1u);
    EXPECT_EQ(CountPrefix("OzMain", MsgName(OZMSG_M_RUN_HIDE)), 0u);
    EXPECT_EQ(CountPrefix("OzAudio", MsgName(OZMSG_M_RUN_STATE)), 0u);
}

TEST_F(OzRunTest, KeysMoveTheSelectionAndOkRequestsItOnlyOnThePage)
{
    StartRun(u"0;11;");
    ShowMode(2);
    Key(OZKEY_OK);  // current 11 on the last page: the calculator
    EXPECT_EQ(Count("OzMain", Msg(OZMSG_M_RUN_EXECUTE, 11, 0)), 1u);
    EXPECT_FALSE(Visible("OzRun"));

    ASSERT_TRUE(Control().SetString(u"OZMAIN", u"APPSTATE", u"0;3;"));
    ShowMode(2);
    for (int i = 0; i < 3; ++i) Key(OZKEY_DOWN);  // 3 → 6, past the page's end
    Key(OZKEY_OK);
    EXPECT_EQ(Count("OzMain", Msg(OZMSG_M_RUN_EXECUTE, 6, 0)), 1u);

    // Paged away from the selection, OK has no slot to choose and asks for nothing.
    ASSERT_TRUE(Control().SetString(u"OZMAIN", u"APPSTATE", u"0;3;"));
    ShowMode(2);
    Press(kForwardX, kSlotY);
    const size_t requests = Requests();
    Key(OZKEY_OK);
    EXPECT_EQ(Requests(), requests);
    EXPECT_TRUE(Visible("OzRun"));
}

// Back puts the open launcher away and tells the players, as a chosen program does; with the
// launcher hidden it does nothing.
TEST_F(OzRunTest, BackPutsTheOpenLauncherAway)
{
    StartStandIn("OzAudio", u"\\NAND Flash\\OzAudio.exe");
    StartRun(u"0;3;");
    const std::string gone = Msg(OZMSG_M_RUN_STATE, 0, 0);
    for (const int mode : {4, 2, 3}) {
        SCOPED_TRACE(mode);
        ShowMode(mode);
        const size_t told = Count("OzAudio", gone);
        Key(OZKEY_BACK);
        EXPECT_FALSE(Visible("OzRun"));
        EXPECT_FALSE(Visible("OzLCDControl"));
        EXPECT_EQ(Count("OzAudio", gone), told + 1);
    }
    Key(OZKEY_BACK);
    EXPECT_EQ(Count("OzAudio", gone), 3u);
    EXPECT_EQ(Requests(), 0u);
}

TEST_F(OzRunTest, PopupAsksTheShellAndTellsSetup)
{
    StartStandIn("OzSetup", u"\\NAND Flash\\OzSetup.exe");
    StartStandIn("OzAudio", u"\\NAND Flash\\OzAudio.exe");
    StartRun(u"0;");
    ASSERT_TRUE(Control().SetNumber(u"OZSETUP", u"BrightnessOut", 2));
    ShowMode(3);
    Press(kPanelX, kUpY);
    EXPECT_EQ(Count("OzMain", Msg(OZMSG_LCD_BRIGHT_UPDATE, 3, 0)), 1u);
    EXPECT_EQ(Count("OzSetup", Msg(OZMSG_LCD_BRIGHT_UPDATE, 3, 1)), 1u);
    Press(kPanelX, kDownY);
    EXPECT_EQ(Count("OzMain", Msg(OZMSG_LCD_BRIGHT_UPDATE, 2, 0)), 1u);
    EXPECT_EQ(Count("OzSetup", Msg(OZMSG_LCD_BRIGHT_UPDATE, 2, 0)), 1u);

    // At the limits nothing is sent; a stored level past them counts as the nearest.
    struct Limit {
        uint32_t stored;
        int y;
        std::string shellHears;  // "" for nothing
    };
    const Limit limits[] = {{4, kUpY, ""}, {0, kDownY, ""}, {9, kUpY, ""}, {9, kDownY, "3"}};
    for (const Limit& l : limits) {
        SCOPED_TRACE(std::to_string(l.stored) + " " + std::to_string(l.y));
        ASSERT_TRUE(Control().SetNumber(u"OZSETUP", u"BrightnessOut", l.stored));
        ShowMode(3);
        const auto before = Heard("OzMain");
        Press(kPanelX, l.y);
        const auto after = Heard("OzMain");
        const std::vector<std::string> added(after.begin() + static_cast<std::ptrdiff_t>(before.size()), after.end());
        if (l.shellHears.empty()) {
            EXPECT_TRUE(added.empty());
        } else {
            EXPECT_EQ(added, std::vector<std::string>{MsgName(OZMSG_LCD_BRIGHT_UPDATE) + l.shellHears + " 0"});
        }
    }

    // Mute and screen off ask the shell and leave, taking the bar along only in auto-hide, and
    // tell the players the bar is gone as the time-out does (one the mode key paused plays on).
    ShowMode(4);
    const size_t gone = Count("OzAudio", Msg(OZMSG_M_RUN_STATE, 0, 0));
    Press(kPanelX, kMuteY);
    EXPECT_EQ(Count("OzMain", Msg(OZMSG_MUTE, 0, 0)), 1u);
    EXPECT_FALSE(Visible("OzLCDControl"));
    EXPECT_FALSE(Visible("OzRun"));
    EXPECT_EQ(Count("OzAudio", Msg(OZMSG_M_RUN_STATE, 0, 0)), gone + 1);
    ShowMode(0);
    ShowMode(3);
    Press(kPanelX, kOffY);
    EXPECT_EQ(Count("OzMain", Msg(OZMSG_LCD_BRIGHT_UPDATE, static_cast<WPARAM>(-1), 0)), 1u);
    EXPECT_FALSE(Visible("OzLCDControl"));
    EXPECT_TRUE(Visible("OzRun"));
    EXPECT_EQ(Count("OzAudio", Msg(OZMSG_M_RUN_STATE, 0, 0)), gone + 2);

    // The bar's button opens the popup and tells the players.
    Press(kPopupButtonX, kSlotY);
    EXPECT_TRUE(Visible("OzLCDControl"));
    EXPECT_EQ(Count("OzAudio", Msg(OZMSG_M_RUN_STATE, 1, 0)), 1u);
    // Its timer ends it four seconds after the last touch.
    Advance(2000);
    Press(kPanelX, kUpY);
    Advance(3399);
    EXPECT_TRUE(Visible("OzLCDControl"));
    Advance(1);
    EXPECT_FALSE(Visible("OzLCDControl"));
}

// The popup never takes the activation from the program below by a touch. Once it has it (a
// program made it the foreground window), losing it to another window puts it away and tells the
// players the bar is gone; losing it to the bar itself changes nothing.
TEST_F(OzRunTest, PopupLeavesWhenAnotherWindowIsActivated)
{
    StartStandIn("OzAudio", u"\\NAND Flash\\OzAudio.exe");
    StartRun(u"0;3;");
    const HWND popup = FindWindow(nullptr, u"OzLCDControl");
    const HWND audio = FindWindow(nullptr, u"OzAudio");
    const std::string gone = Msg(OZMSG_M_RUN_STATE, 0, 0);
    ShowMode(3);
    SetForegroundWindow(audio);
    Tap(kFifthStepX, kFifthStepY);  // its level picture, no button
    Settle();
    EXPECT_EQ(GetForegroundWindow(), audio);
    EXPECT_TRUE(Visible("OzLCDControl"));

    SetForegroundWindow(popup);
    SetForegroundWindow(m_bar);
    Settle();
    EXPECT_TRUE(Visible("OzLCDControl"));
    EXPECT_EQ(Count("OzAudio", gone), 0u);

    SetForegroundWindow(popup);
    SetForegroundWindow(audio);
    Settle();
    EXPECT_FALSE(Visible("OzLCDControl"));
    EXPECT_EQ(Count("OzAudio", gone), 1u);
    // Its timer went with it: nothing more is announced.
    Advance(4000);
    EXPECT_EQ(Count("OzAudio", gone), 1u);
}

TEST_F(OzRunTest, MatchesItsReferenceAndShowsTheTopLevelWithoutAStoredOne)
{
    StartRun(u"0;3;");
    ShowMode(4);
    EXPECT_EQ(Control().Screenshot().At(kFifthStepX, kFifthStepY), kAccent);
    EXPECT_TRUE(ScreenMatches(OZRUN_GOLDEN_DIR, "launcher"));
    ASSERT_TRUE(Control().SetNumber(u"OZSETUP", u"BrightnessOut", 0));
    ShowMode(3);
    EXPECT_NE(Control().Screenshot().At(kFifthStepX, kFifthStepY), kAccent);
}

TEST_F(OzRunTest, SecondStartEndsAtOnce)
{
    StartRun(u"");
    EXPECT_EQ(StartAgain(u"\\NAND Flash\\OzRun.exe", "OzRun"), 1u);
}

}  // namespace
