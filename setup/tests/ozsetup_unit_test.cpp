// OzSetup on a headless unit with a manual clock: recording stand-ins play the shell and the
// receivers; the arrows' values reach the store, the board and the receivers, and the player and
// a skinned program running beside it take them up.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "AppVocabulary.h"
#include "ozkernel.h"
#include "ozuser.h"
#include "standin_support.h"
#include "standin_unit.h"
#include "wait_until.h"

namespace fs = std::filesystem;

namespace {

struct Spot {
    int x, y;
};
Spot LeftArrow(int row) { return {312, 86 + 72 * row}; }
Spot RightArrow(int row) { return {744, 86 + 72 * row}; }
constexpr Spot kPrevPage{260, 450}, kNextPage{540, 450}, kCapture{40, 450}, kServiceExit{760, 450};

// The receivers that stand-ins play beside the "OzMain" one, by the program file they are laid as.
const char* const kReceivers[] = {"OzVol", "OzAudio", "OzPhoto", "VUDARU", "OzVideoIn", "OzDMB"};

// OzSetup and the tools it starts.
oz::test::StandInLayout SetupLayout()
{
    return {OZ_SKINS_DIR,
            {{"\\NAND Flash\\OzSetup.exe", OZ_SETUP_PROGRAM},
             {"\\Windows\\TClaunch.exe", OZ_TCLAUNCH_PROGRAM},
             {"\\Windows\\OzFWManager.exe", OZ_FWMANAGER_PROGRAM},
             {"\\Windows\\explorer.exe", OZ_EXPLORER_PROGRAM}}};
}

}  // namespace

class OzSetupTest : public oz::test::StandInUnit {
protected:
    void SetUp() override
    {
        oz::test::StandInLayout layout = SetupLayout();
        layout.more = [](const fs::path& root) {
            for (const char* program : kReceivers) oz::test::Lay(root, program);
        };
        StartUnit(layout);
    }

    void StartReceivers()
    {
        for (const char* program : kReceivers)
            Start(u"\\NAND Flash\\" + std::u16string(program, program + std::char_traits<char>::length(program)) +
                  u".exe");
        for (const char* window : {"OzVol", "OzAudio", "OzPhoto", "VUDARU", "OzVideoIn", "VOVI"})
            Control().WaitWindow(window);
        Settle();
    }

    HANDLE StartSetup()
    {
        const size_t loaded = Count("msg OZ:MSG:M_LOAD_COMPLETE 6 0");
        HANDLE process = Start(u"\\NAND Flash\\OzSetup.exe");
        WaitLoaded(6, loaded + 1);
        Settle();
        return process;
    }

    // Apart in time, so that no two taps make a double click.
    void Tap(Spot spot)
    {
        Advance(1000);
        Control().Tap(spot.x, spot.y);
        Settle();
    }
    // A tap whose handler sleeps on the unit clock: the clock moves on until every thread rests.
    void TapThrough(Spot spot)
    {
        Advance(1000);
        Control().Tap(spot.x, spot.y);
        for (int i = 0; i < 100 && !Control().Idle(200); ++i) Control().ClockAdvance(50);
        Settle();
    }
    void ToPage(int page)
    {
        for (int i = 0; i < page; ++i) Tap(kNextPage);
    }

    using StandInUnit::Count;
    // How often the stand-in playing `window` logged exactly `what`.
    size_t Count(const std::string& window, const std::string& what)
    {
        const auto log = oz::test::ReadLog(Root(), window);
        return static_cast<size_t>(
            std::count_if(log.begin(), log.end(), [&](const auto& e) { return e.what == what; }));
    }
    uint32_t Stored(const char16_t* section, const char16_t* name)
    {
        return Control().GetNumber(section, name).value_or(~0u);
    }
};

TEST_F(OzSetupTest, StartsAndClosesWithTheShell)
{
    HANDLE setup = StartSetup();
    EXPECT_EQ(Count("OzMain", "msg OZ:MSG:APP_EXECUTE 6 0"), 1u);
    PostMessage(FindWindow(nullptr, u"OzSetup"), RegisterWindowMessage(OZMSG_KEYDOWN), OZKEY_BACK, 0);
    EXPECT_EQ(WaitForSingleObject(setup, 30000), WAIT_OBJECT_0);
    Settle();
    EXPECT_EQ(Count("OzMain", "msg OZ:MSG:APP_EXIT 6 18446744073709551615"), 1u);
    EXPECT_EQ(Count("OzMain", "msg OZ:MSG:M_CLOSE_COMPLETE 6 0"), 1u);
}

// A case per stored row: the arrow, then the store, the board and the receiver's message.
TEST_F(OzSetupTest, EachRowsArrowStoresAppliesAndAnnounces)
{
    StartReceivers();
    StartSetup();
    struct Case {
        int page, row;
        bool right;
        const char16_t* section;
        const char16_t* name;
        uint32_t value;
        const char* board;  // board value and what it holds, or null
        uint32_t boardValue;
        const char* receiver;  // window and its log line, or null
        const char* message;
    } cases[] = {
        {0, 0, false, u"OzSetup", u"BrightnessOut", 3, "backlight", 80, nullptr, nullptr},
        {0, 0, false, u"OzSetup", u"BrightnessOut", 2, "backlight", 50, nullptr, nullptr},
        {0, 1, true, u"OzSetup", u"ScreenSaver", 1, nullptr, 0, "OzMain", nullptr},
        {0, 2, true, u"OzSetup", u"NIP", 0, nullptr, 0, nullptr, nullptr},
        {1, 0, true, u"OzPhoto", u"SlideTime", 2, nullptr, 0, "OzPhoto", "msg OZ:MSG:OPTIONUPDATE 0 0"},
        {1, 1, true, u"OzSetup", u"DualDisplay", 0, "dual display", 0, "VUDARU", "msg OZ:MSG:OPTIONUPDATE 1 2"},
        {1, 1, true, u"OzSetup", u"DualDisplay", 1, "dual display", 1, "VOVI", "msg OZ:MSG:OPTIONUPDATE 1 1"},
        {1, 2, true, u"OzSetup", u"FullScreen", 1, nullptr, 0, "VUDARU", "msg OZ:MSG:OPTIONUPDATE 1 1"},
        {2, 0, true, u"OzSetup", u"Output", 0, "fm on", 0, "OzVol", "msg OZ:MSG:AUDIOUPDATE 2 0"},
        {2, 0, true, u"OzSetup", u"Output", 1, "fm frequency", 107900, "OzVol", "msg OZ:MSG:AUDIOUPDATE 2 0"},
        {2, 1, false, u"OzSetup", u"FMT frequency", 107800, "fm frequency", 107800, nullptr, nullptr},
        {2, 2, true, u"OzSetup", u"FMT level", 2, "fm level", 2, nullptr, nullptr},
        {2, 3, true, u"OZAUDIO", u"EQUALIZER", 1, "equalizer", 1, "OzAudio", "msg OZ:MSG:OPTIONUPDATE 2 1"},
        {2, 4, true, u"OzSetup", u"AVOut", 1, nullptr, 0, "OzMain", "msg OZ:MSG:AUDIOUPDATE 0 0"},
        {3, 1, true, u"OzSetup", u"ReInputTime", 2000, nullptr, 0, nullptr, nullptr},
        {3, 2, true, u"OzSetup", u"RepeatTime", 200, nullptr, 0, nullptr, nullptr},
        {3, 3, true, u"OzSetup", u"Button Sound", 2, nullptr, 0, nullptr, nullptr},
        {4, 3, false, u"OzSetup", u"StartMode", 4, nullptr, 0, nullptr, nullptr},
    };
    int page = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)) + " " +
                     std::to_string(c.value));
        while (page != c.page) {
            Tap(kNextPage);
            page = (page + 1) % 5;
        }
        // The stand-in names the messages it knows and shows the others' ids.
        char unnamed[48];
        std::snprintf(unnamed, sizeof unnamed, "msg 0x%04X 1 0", RegisterWindowMessage(u"OZ:MSG:SCREENSAVER_UPDATE"));
        const char* const message = c.message ? c.message : unnamed;
        const size_t before = c.receiver ? Count(c.receiver, message) : 0;
        TapThrough(c.right ? RightArrow(c.row) : LeftArrow(c.row));
        EXPECT_EQ(Stored(c.section, c.name), c.value);
        if (c.board) {
            EXPECT_EQ(Control().BoardValue(c.board), c.boardValue);
        }
        if (c.receiver) {
            EXPECT_EQ(Count(c.receiver, message), before + 1);
        }
    }
}

// On, the screen comes first and the video windows hear of it after; off, they hear of it first
// and the screen follows 200 ms of the unit clock later.
TEST_F(OzSetupTest, DualDisplayTellsTheVideoWindowsAfterItComesOnAndBeforeItGoesOff)
{
    StartReceivers();
    StartSetup();
    ToPage(1);
    TapThrough(RightArrow(1));
    ASSERT_EQ(Control().BoardValue("dual display"), 0u);
    struct Told {
        const char* window;
        const char* off;
    } const told[] = {{"VUDARU", "msg OZ:MSG:OPTIONUPDATE 1 2"},
                      {"OzVideoIn", "msg OZ:MSG:OPTIONUPDATE 1 0"},
                      {"VOVI", "msg OZ:MSG:OPTIONUPDATE 1 0"}};
    // Until the window's log holds `what` `times` times (the clock stands still meanwhile).
    const auto logged = [&](const char* window, const std::string& what, size_t times) {
        return oz::test::WaitUntil([&] { return Count(window, what) >= times; },
                                   {.limit = {}, .pause = std::chrono::milliseconds(10), .looks = 3000});
    };

    Advance(1000);
    Control().Tap(RightArrow(1).x, RightArrow(1).y);
    ASSERT_TRUE(logged("VOVI", "msg OZ:MSG:OPTIONUPDATE 1 1", 1));
    EXPECT_EQ(Control().BoardValue("dual display"), 1u) << "the windows were told before the screen came on";
    Settle();

    Advance(1000);
    Control().Tap(RightArrow(1).x, RightArrow(1).y);
    for (const Told& t : told) ASSERT_TRUE(logged(t.window, t.off, 2)) << t.window;
    EXPECT_EQ(Control().BoardValue("dual display"), 1u) << "off before the windows were told";
    Control().ClockAdvance(199);
    EXPECT_EQ(Control().BoardValue("dual display"), 1u) << "off before 200 ms";
    Control().ClockAdvance(1);
    Settle();
    EXPECT_EQ(Control().BoardValue("dual display"), 0u);
    EXPECT_EQ(Stored(u"OzSetup", u"DualDisplay"), 0u);
}

TEST_F(OzSetupTest, WithoutItsTemplateItSaysSoAndLeaves)
{
    fs::remove(Root() / "NAND Flash" / "skin" / "OzSetup" / "OzSetup.TPL");
    HANDLE setup = Start(u"\\NAND Flash\\OzSetup.exe");
    HWND box = nullptr;
    for (int i = 0; i < 600 && !box; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Advance(100);
        box = FindWindow(nullptr, u"OzMessage");
    }
    ASSERT_TRUE(box);
    PostMessage(box, RegisterWindowMessage(OZMSG_KEYDOWN), OZKEY_OK, 0);
    EXPECT_EQ(WaitForSingleObject(setup, 30000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(setup, 0), WAIT_OBJECT_0);
    Settle();
    EXPECT_EQ(Count("OzMain", "msg OZ:MSG:APP_EXIT 6 18446744073709551615"), 1u);
    EXPECT_EQ(Count("OzMain", "msg OZ:MSG:M_LOAD_COMPLETE 6 0"), 0u);
}

TEST_F(OzSetupTest, PagesWrapBothWays)
{
    StartSetup();
    // The system page has four rows: the fifth row's arrow does nothing there.
    Tap(kPrevPage);
    Tap(RightArrow(4));
    EXPECT_FALSE(Control().GetNumber(u"OzSetup", u"StartMode").has_value());
    Tap(RightArrow(3));
    EXPECT_EQ(Stored(u"OzSetup", u"StartMode"), 1u);
    // Next from the system page is the screen page again.
    Tap(kNextPage);
    Tap(LeftArrow(0));
    EXPECT_EQ(Stored(u"OzSetup", u"BrightnessOut"), 3u);
}

TEST_F(OzSetupTest, TheShellsAudioUpdateShowsTheStoredRouteWithoutSteppingIt)
{
    StartSetup();
    ToPage(2);
    // The shell's (2, 0) at every start and return to the top: the route stays as stored.
    const HWND setup = FindWindow(nullptr, u"OzSetup");
    for (int i = 0; i < 3; ++i) SendMessage(setup, RegisterWindowMessage(OZMSG_AUDIOUPDATE), 2, 0);
    Settle();
    EXPECT_FALSE(Control().GetNumber(u"OzSetup", u"Output").has_value());
    // Changed elsewhere to the speaker: the next step starts from there.
    ASSERT_TRUE(Control().SetNumber(u"OzSetup", u"Output", 0));
    SendMessage(setup, RegisterWindowMessage(OZMSG_AUDIOUPDATE), 2, 0);
    Tap(RightArrow(0));
    EXPECT_EQ(Stored(u"OzSetup", u"Output"), 1u);
}

TEST_F(OzSetupTest, AFailedStoreWriteKeepsTheOldValueAndAppliesNothing)
{
    StartSetup();
    const uint32_t backlight = Control().BoardValue("backlight");
    Control().SetFailure("TBT0:", 0xE2002468, true, 1);
    Tap(LeftArrow(0));
    EXPECT_FALSE(Control().GetNumber(u"OzSetup", u"BrightnessOut").has_value());
    EXPECT_EQ(Control().BoardValue("backlight"), backlight);
    // The next press steps from the value still shown (4), not from the refused one.
    Tap(LeftArrow(0));
    EXPECT_EQ(Stored(u"OzSetup", u"BrightnessOut"), 3u);
    EXPECT_EQ(Control().BoardValue("backlight"), 80u);
}

// The store keeps what the user chose even when the board refuses it; the next press works.
TEST_F(OzSetupTest, AFailedDeviceCallKeepsTheStoredValueAndTheProgramRunning)
{
    HANDLE setup = StartSetup();
    const uint32_t backlight = Control().BoardValue("backlight");
    constexpr uint32_t kBacklight = 0xE2002434;
    Control().SetFailure("TBT0:", kBacklight, true, 1);
    Tap(LeftArrow(0));
    EXPECT_EQ(Stored(u"OzSetup", u"BrightnessOut"), 3u);
    EXPECT_EQ(Control().BoardValue("backlight"), backlight);
    EXPECT_EQ(WaitForSingleObject(setup, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    Tap(LeftArrow(0));
    EXPECT_EQ(Stored(u"OzSetup", u"BrightnessOut"), 2u);
    EXPECT_EQ(Control().BoardValue("backlight"), 50u);
}

TEST_F(OzSetupTest, AStoredValueOutsideItsRowStepsFromTheDefaultAndIsNotWrittenBack)
{
    ASSERT_TRUE(Control().SetNumber(u"OZSETUP", u"ScreenSaver", 9));
    ASSERT_TRUE(Control().SetNumber(u"OZSETUP", u"FMT frequency", 5));
    StartSetup();
    EXPECT_EQ(Stored(u"OzSetup", u"ScreenSaver"), 9u);
    Tap(RightArrow(1));
    EXPECT_EQ(Stored(u"OzSetup", u"ScreenSaver"), 1u);
    ToPage(2);
    Tap(LeftArrow(1));
    EXPECT_EQ(Stored(u"OzSetup", u"FMT frequency"), 107800u);
}

namespace {

std::optional<DWORD> CalibrationFlag()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"\\HARDWARE\\DEVICEMAP\\TOUCH", 0, 0, &key) != ERROR_SUCCESS) return {};
    DWORD flag = 0, size = sizeof flag, type = 0;
    const LONG result = RegQueryValueEx(key, u"CalFlag", nullptr, &type, reinterpret_cast<BYTE*>(&flag), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? std::optional<DWORD>(flag) : std::nullopt;
}

}  // namespace

TEST_F(OzSetupTest, ToolsStartFromTheirRows)
{
    StartSetup();
    ToPage(3);
    Tap(RightArrow(0));
    Control().WaitWindow("TClaunch");
    EXPECT_EQ(CalibrationFlag(), 0u);
    // Nothing stepped or stored for the stylus row's right arrow.
    EXPECT_FALSE(Control().GetNumber(u"OzSetup", u"Stylus").has_value());

    // The version row's right arrow starts the firmware tool.
    PostMessage(FindWindow(nullptr, u"TClaunch"), WM_CLOSE, 0, 0);
    Control().WaitWindow("TClaunch", true);
    Tap(kNextPage);
    Tap(RightArrow(1));
    Control().WaitWindow("OzFWManager");
}

TEST_F(OzSetupTest, WithoutTheCalibrationToolTheFlagStays)
{
    fs::remove(Root() / "Windows" / "TClaunch.exe");
    StartSetup();
    ToPage(3);
    Tap(RightArrow(0));
    EXPECT_FALSE(CalibrationFlag().has_value());
    EXPECT_NE(FindWindow(nullptr, u"OzSetup"), nullptr);
}

TEST_F(OzSetupTest, ServiceGesturesActOnlyOnTheSystemPageAndWithinTheirTime)
{
    StartReceivers();
    StartSetup();
    // Five quick presses elsewhere: nothing.
    for (int i = 0; i < 5; ++i) Tap(kCapture);
    EXPECT_EQ(Count("OzMain", "msg OZ:MSG:APP_EXECUTE 14 0"), 0u);
    ToPage(4);
    // Four presses, a pause past the window, one more: nothing.
    for (int i = 0; i < 4; ++i) Tap(kServiceExit);
    Advance(3100);
    Tap(kServiceExit);
    EXPECT_EQ(Count("OzVol", "msg OZ:MSG:KEYDOWN 128 0"), 0u);
    for (int i = 0; i < 5; ++i) Tap(kCapture);
    EXPECT_EQ(Count("OzMain", "msg OZ:MSG:APP_EXECUTE 14 0"), 1u);
    Advance(3100);
    for (int i = 0; i < 4; ++i) Tap(kServiceExit);
    TapThrough(kServiceExit);
    Control().WaitWindow("explorer");
    EXPECT_EQ(Count("OzMain", "msg WM_CLOSE 0 0"), 1u);
    EXPECT_EQ(Count("OzAudio", "msg OZ:MSG:KEYDOWN 128 0"), 1u);
    Control().WaitWindow("OzSetup", true);
}

// Every page against setup/tests/golden/page<N>.png (OZ_UPDATE_GOLDEN=1 writes them). The system
// page's processor and memory values come from the host and are left out of the comparison.
TEST_F(OzSetupTest, EveryPageMatchesItsReference)
{
    StartSetup();
    for (int page = 0; page < 5; ++page) {
        std::vector<RECT> hostValues;
        if (page == 4)
            for (LONG row : {0, 2}) hostValues.push_back(RECT{356, 56 + 72 * row, 700, 116 + 72 * row});
        EXPECT_TRUE(ScreenMatches(OZSETUP_GOLDEN_DIR, "page" + std::to_string(page), hostValues));
        Tap(kNextPage);
    }
}

// Held, the frequency's arrow repeats on the unit clock; each repeat stores the value and, while
// the route uses the transmitter, tunes it.
TEST_F(OzSetupTest, AHeldFrequencyArrowStoresAndTunesAtEveryRepeat)
{
    for (uint32_t output : {2u, 0u}) {
        SCOPED_TRACE("Output " + std::to_string(output));
        ASSERT_TRUE(Control().SetNumber(u"OzSetup", u"Output", output));
        ASSERT_TRUE(Control().SetNumber(u"OzSetup", u"FMT frequency", 100000));
        HANDLE setup = StartSetup();
        ToPage(2);
        const uint32_t tunedBefore = Control().BoardValue("fm frequency");
        Advance(1000);
        Control().Press(LeftArrow(1).x, LeftArrow(1).y);
        Settle();
        for (int i = 0; i < 30; ++i) Advance(100);
        Control().Release(LeftArrow(1).x, LeftArrow(1).y);
        Settle();
        const uint32_t stored = Stored(u"OzSetup", u"FMT frequency");
        EXPECT_LT(stored, 99800u);
        EXPECT_EQ((100000u - stored) % 100u, 0u);
        EXPECT_EQ(Control().BoardValue("fm frequency"), output == 0 ? tunedBefore : stored);
        PostMessage(FindWindow(nullptr, u"OzSetup"), RegisterWindowMessage(OZMSG_KEYDOWN), OZKEY_BACK, 0);
        ASSERT_EQ(WaitForSingleObject(setup, 30000), WAIT_OBJECT_0);
        Settle();
    }
}

// The launcher's brightness popup stores the level and tells OzSetup, which shows it at once and
// steps from it; a level outside 0 to 4 is no brightness and changes nothing.
TEST_F(OzSetupTest, ABrightnessChangedElsewhereIsShownAndSteppedFrom)
{
    StartSetup();
    const HWND setup = FindWindow(nullptr, u"OzSetup");
    SendMessage(setup, RegisterWindowMessage(OZMSG_LCD_BRIGHT_UPDATE), 1, 0);
    SendMessage(setup, RegisterWindowMessage(OZMSG_LCD_BRIGHT_UPDATE), static_cast<WPARAM>(-1), 0);
    SendMessage(setup, RegisterWindowMessage(OZMSG_LCD_BRIGHT_UPDATE), 7, 0);
    Tap(LeftArrow(0));
    EXPECT_EQ(Stored(u"OzSetup", u"BrightnessOut"), 0u);
    EXPECT_EQ(Control().BoardValue("backlight"), 20u);
}

// OzSetup beside real programs that take up its changes while they run: the player, and the
// calculator as a skinned program with repeating keys.
class OzSetupBesideThePrograms : public OzSetupTest {
protected:
    void SetUp() override
    {
        oz::test::StandInLayout layout = SetupLayout();
        layout.programs.emplace_back("\\NAND Flash\\OzAudio.exe", OZ_AUDIO_PROGRAM);
        layout.programs.emplace_back("\\NAND Flash\\OzCalc.exe", OZ_CALC_PROGRAM);
        layout.more = [](const fs::path& root) {
            fs::copy(OZ_SOUNDS_DIR, root / "NAND Flash" / "Sound", fs::copy_options::recursive);
        };
        StartUnit(layout);
    }

    std::vector<uint16_t> Pixels(int left, int top, int width, int height)
    {
        const auto screen = Control().Screenshot();
        std::vector<uint16_t> pixels;
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x) pixels.push_back(screen.At(x, y));
        return pixels;
    }
    void Close(const char16_t* window, HANDLE process)
    {
        PostMessage(FindWindow(nullptr, window), RegisterWindowMessage(OZMSG_KEYDOWN), OZKEY_BACK, 0);
        ASSERT_EQ(WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
        Settle();
    }
};

// The row's message reaches the player that runs behind OzSetup: it shows the new preset at once
// and its own preset button steps on from there.
TEST_F(OzSetupBesideThePrograms, TheEqualiserRowChangesTheRunningPlayersPreset)
{
    Start(u"\\NAND Flash\\OzAudio.exe");
    WaitLoaded(3, 1);
    const HWND player = FindWindow(nullptr, u"OzAudio");
    ASSERT_NE(player, nullptr);
    // The preset's picture beside the preset button (2006).
    const auto presetPicture = [&] { return Pixels(446, 304, 200, 44); };
    const auto normal = presetPicture();

    HANDLE setup = StartSetup();
    ToPage(2);
    TapThrough(RightArrow(3));
    EXPECT_EQ(Stored(u"OZAUDIO", u"EQUALIZER"), 1u);
    Close(u"OzSetup", setup);

    EXPECT_EQ(FindWindow(nullptr, u"OzAudio"), player) << "the same player, never restarted";
    EXPECT_NE(presetPicture(), normal) << "the player still shows NORMAL";
    Tap(Spot{650 + 66, 304 + 22});
    EXPECT_EQ(Stored(u"OZAUDIO", u"EQUALIZER"), 2u) << "the player's button stepped from the preset it was told";
    EXPECT_EQ(Control().BoardValue("equalizer"), 2u);
}

// The input page's rows reach a program that is already running: its held key repeats with the
// new delay and interval, and its tap plays the chosen click.
TEST_F(OzSetupBesideThePrograms, TheInputRowsReachTheKeysOfAnotherProgram)
{
    Start(u"\\NAND Flash\\OzCalc.exe");
    WaitLoaded(11, 1);
    Advance(1);
    const HWND calc = FindWindow(nullptr, u"OzCalc");
    ASSERT_NE(calc, nullptr);

    HANDLE setup = StartSetup();
    ToPage(3);
    Tap(RightArrow(1));
    Tap(RightArrow(2));
    Tap(RightArrow(3));
    ASSERT_EQ(Stored(u"OzSetup", u"ReInputTime"), 2000u);
    ASSERT_EQ(Stored(u"OzSetup", u"RepeatTime"), 200u);
    ASSERT_EQ(Stored(u"OzSetup", u"Button Sound"), 2u);
    Close(u"OzSetup", setup);

    // The calculator's display, and what it shows for one to three typed ones.
    const auto display = [&] { return Pixels(92, 58, 680, 76); };
    const auto empty = display();
    std::vector<std::vector<uint16_t>> ones;
    for (int n = 1; n <= 3; ++n) {
        PostMessage(calc, RegisterWindowMessage(OZMSG_KEYDOWN), 97, 0);
        Settle();
        ones.push_back(display());
    }
    constexpr Spot kClear{16 + 4 * 154 + 73, 148 + 2 * 66 + 31}, kOne{16 + 73, 148 + 3 * 66 + 31};
    Tap(kClear);
    ASSERT_EQ(display(), empty);

    // The first repeat comes one interval after the delay, then one every interval; the clock
    // moves in steps shorter than the interval, and the release enters the digit once more.
    Advance(1000);
    Control().SoundsHeard(true);
    Control().Press(kOne.x, kOne.y);
    Settle();
    const auto hold = [&](int ms) {
        for (int step = 0; step < ms; step += 50) Advance(50);
    };
    hold(2150);
    EXPECT_EQ(display(), empty) << "repeated before 2000 + 200 ms";
    hold(100);
    EXPECT_EQ(display(), ones[0]) << "the first repeat at 2200 ms";
    hold(200);
    EXPECT_EQ(display(), ones[1]) << "the next at 2400 ms";
    Control().Release(kOne.x, kOne.y);
    Settle();
    EXPECT_EQ(display(), ones[2]);
    std::vector<std::string> heard;
    for (const auto& sound : Control().SoundsHeard(true)) heard.push_back(sound.source);
    EXPECT_EQ(heard, std::vector<std::string>{"\\NAND FLASH\\Sound\\ClickSound2.WAV"});
}
