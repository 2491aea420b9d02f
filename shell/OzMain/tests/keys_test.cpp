// The shell's keys on a headless unit: keys pressed and released as the hardware gives them, the
// key component's events, and what the stand-ins, the settings and the board show of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "oz/base/utf.h"
#include "oz/unit/board_protocol.h"
#include "oz/unit/setting_layout.h"
#include "shell_unit.h"

namespace oz::test {
namespace {

using oz::unitctl::KeyEdge;

constexpr uint32_t kVkVolUp = 0x70, kVkVolDown = 0x71, kVkMute = 0x72, kVkUp = 0x26, kVkDown = 0x28;
constexpr uint32_t kVkBack = 0x80, kVkOk = 0x7E, kVkF16 = 0x7F, kVkHome = 0x24, kVkEnd = 0x23;
constexpr uint32_t kVkDmb = 0x7D, kVkSdLocked = 0x84;
constexpr uint32_t kPowerKey = 0x2021, kMenuKey = 0x2000;
constexpr uint32_t kComponentPress = 0x790000, kComponentRelease = 0x791000;

uint32_t Number(ShellUnit& shell, const char16_t* name, uint32_t fallback)
{
    return shell.Control().GetNumber(u"OZSETUP", name).value_or(fallback);
}

// A key as the hardware gives it, press then release, once the shell has handled both.
void Key(ShellUnit& shell, uint32_t vk)
{
    shell.Control().Key(vk);
    ASSERT_TRUE(shell.Control().Idle());
}

std::vector<std::string> KeysOf(ShellUnit& shell, std::string_view window, size_t from)
{
    std::vector<std::string> keys;
    for (const auto& e : shell.LogSince(from, window))
        if (e.what.starts_with("msg OZ:MSG:KEYDOWN ")) keys.push_back(e.what.substr(19));
    return keys;
}

// The screen-off overlay: the shell's untitled full-screen window, topmost and in front of all.
bool ScreenCovered(ShellUnit& shell)
{
    uint32_t shellPid = 0;
    const auto windows = shell.Control().Windows();
    for (const auto& w : windows)
        if (w.depth == 0 && w.title == "OzMain") shellPid = w.pid;
    for (const auto& w : windows) {
        if (w.depth != 0 || !w.visible) continue;
        return w.pid == shellPid && w.title.empty() && w.topmost && w.cx == 800 && w.cy == 480;
    }
    return false;
}

class Keys : public ::testing::Test {
protected:
    Keys() : shell({"OzAudio", "OzDMB", "OzVideo", "OzVideoIn", "OzVol", "OzRun"})
    {
        shell.Control().SetNumber(u"OZSETUP", u"Volume", 7);
        shell.Control().SetNumber(u"OZSETUP", u"Mute", 0);
        shell.StartShell();
        // The shell starts the overlay and the launcher at boot without waiting for them.
        for (const char16_t* name : {u"OzVol", u"OzRun"}) EXPECT_TRUE(shell.WaitWindow(name));
    }
    ShellUnit shell;
};

TEST_F(Keys, VolumeAndMuteActOncePerPressAndStopAtTheLimits)
{
    size_t mark = shell.LogSize();
    Key(shell, kVkVolUp);
    ASSERT_TRUE(shell.WaitLogged("OzVol", "msg OZ:MSG:AUDIOUPDATE 0 8", mark));
    EXPECT_EQ(Number(shell, u"Volume", 0), 8u) << "one step for a press and its release";
    EXPECT_EQ(shell.Count("OzVol", "msg OZ:MSG:M_VOLUME_SHOW 1 0", mark), 1u);

    // Two mutes: the setting comes back, each broadcast once.
    mark = shell.LogSize();
    Key(shell, kVkMute);
    ASSERT_TRUE(shell.WaitLogged("OzVol", "msg OZ:MSG:AUDIOUPDATE 3 1", mark));
    EXPECT_EQ(Number(shell, u"Mute", 0), 1u);
    Key(shell, kVkMute);
    ASSERT_TRUE(shell.WaitLogged("OzVol", "msg OZ:MSG:AUDIOUPDATE 3 0", mark));
    EXPECT_EQ(Number(shell, u"Mute", 1), 0u);
    EXPECT_EQ(shell.Count("OzVol", "msg OZ:MSG:AUDIOUPDATE 3 1", mark), 1u);

    // Up at 11 while muted only lifts the mute; down at 0 changes nothing.
    shell.Control().SetNumber(u"OZSETUP", u"Volume", 11);
    shell.Control().SetNumber(u"OZSETUP", u"Mute", 1);
    mark = shell.LogSize();
    Key(shell, kVkVolUp);
    ASSERT_TRUE(shell.WaitLogged("OzVol", "msg OZ:MSG:AUDIOUPDATE 3 0", mark));
    EXPECT_EQ(Number(shell, u"Volume", 0), 11u);
    shell.Control().SetNumber(u"OZSETUP", u"Volume", 0);
    Key(shell, kVkVolDown);
    EXPECT_EQ(Number(shell, u"Volume", 9), 0u);
    EXPECT_EQ(Number(shell, u"Mute", 1), 0u);

    // The quiet keys a program injects: a step without the overlay.
    mark = shell.LogSize();
    shell.Control().SetNumber(u"OZSETUP", u"Volume", 5);
    Key(shell, kVkHome);
    ASSERT_TRUE(shell.WaitLogged("OzVol", "msg OZ:MSG:AUDIOUPDATE 0 6", mark));
    Key(shell, kVkEnd);
    ASSERT_TRUE(shell.WaitLogged("OzVol", "msg OZ:MSG:AUDIOUPDATE 0 5", mark));
    EXPECT_EQ(Number(shell, u"Volume", 0), 5u);
    EXPECT_EQ(shell.Count("OzVol", "msg OZ:MSG:M_VOLUME_SHOW 1 0", mark), 0u);
}

// How often the settings store was asked to write "OZSETUP" `name` after log sequence `after`.
size_t SettingWrites(ShellUnit& shell, std::u16string_view name, uint64_t after)
{
    namespace settings = oz::unit::settings;
    size_t writes = 0;
    for (const auto& request : shell.Control().Log(settings::kDevice, after)) {
        if (request.code != settings::kWriteCode || request.input.size() < settings::kTypeOffset) continue;
        const std::span<const uint8_t> record(request.input);
        const auto section = settings::TerminatedText(record.subspan(settings::kSectionOffset, settings::kNameOffset));
        const auto written = settings::TerminatedText(record.subspan(settings::kNameOffset, settings::kNameBytes));
        writes += section == u"OZSETUP" && written == name ? 1 : 0;
    }
    return writes;
}

// At the limits the volume keys, loud or quiet, leave the store alone: no write of the volume
// nor of the mute. A step inside the range is one write, so the count sees them.
TEST_F(Keys, TheVolumeKeysWriteNothingAtTheLimits)
{
    struct Row {
        const char* what;
        uint32_t volume;
        uint32_t vk;
        size_t volumeWrites;
    };
    const Row rows[] = {
        {"up at the top", 11, kVkVolUp, 0},       {"down at 0", 0, kVkVolDown, 0},
        {"quiet up at the top", 11, kVkHome, 0},  {"quiet down at 0", 0, kVkEnd, 0},
        {"up inside the range", 10, kVkVolUp, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(shell.Control().SetNumber(u"OZSETUP", u"Volume", row.volume));
        const uint64_t after = shell.Control().LastLogSequence();
        Key(shell, row.vk);
        EXPECT_EQ(SettingWrites(shell, u"Volume", after), row.volumeWrites);
        EXPECT_EQ(SettingWrites(shell, u"Mute", after), 0u);
        EXPECT_EQ(Number(shell, u"Volume", 99), row.volume + static_cast<uint32_t>(row.volumeWrites));
    }
}

// The DMB key acts once within 1000 ms of its last action, and not at all within 3000 ms of a
// program's close, on the unit clock.
TEST_F(Keys, TheDmbKeyRestsASecondAfterItActsAndThreeSecondsAfterAClose)
{
    shell.StartDirect("OzDMB");
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;2;"; }));
    ASSERT_TRUE(shell.Control().Idle());
    const size_t mark = shell.LogSize();
    const auto dmbKeys = [&] { return shell.Count("VOVI", "msg OZ:MSG:KEYDOWN 125 0", mark); };
    const std::pair<uint32_t, size_t> presses[] = {{0, 1}, {0, 1}, {999, 1}, {1, 2}};
    for (const auto& [ms, expected] : presses) {
        shell.Control().ClockAdvance(ms);
        ASSERT_TRUE(shell.Control().Idle());
        Key(shell, kVkDmb);
        EXPECT_EQ(dmbKeys(), expected) << "after " << ms << " ms";
    }

    // The picture closes: in the menu the key would start OzDMB, but not before 3000 ms.
    shell.Control().ClockAdvance(1000);
    ::PostMessage(::FindWindow(nullptr, u"VOVI"), WM_CLOSE, 0, 0);
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;" && !shell.StandInRunning(); }));
    ASSERT_TRUE(shell.Control().Idle());
    const size_t closed = shell.LogSize();
    const auto starts = [&] { return shell.Count("VOVI", "start \"\"", closed); };
    for (const uint32_t ms : {0u, 2999u}) {
        shell.Control().ClockAdvance(ms);
        ASSERT_TRUE(shell.Control().Idle());
        Key(shell, kVkDmb);
        EXPECT_FALSE(shell.StandInRunning()) << "after " << ms << " ms";
    }
    shell.Control().ClockAdvance(1);
    ASSERT_TRUE(shell.Control().Idle());
    Key(shell, kVkDmb);
    ASSERT_TRUE(shell.WaitUntil([&] { return starts() == 1; }));
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;2;"; }));
    shell.Reset();
}

// A locked card: the critical box over its full-screen shield (box type 5), which swallows a tap
// beside the box; OK closes it.
TEST_F(Keys, ALockedCardShowsTheCriticalBoxOverItsShield)
{
    shell.Control().Key(kVkSdLocked);
    ASSERT_TRUE(shell.WaitWindow(u"OzMessage"));
    shell.Control().ClockAdvance(10);  // the box stands above its shield
    ASSERT_TRUE(shell.Control().Idle());
    uint32_t shellPid = 0;
    auto windows = shell.Control().Windows();
    for (const auto& w : windows)
        if (w.depth == 0 && w.title == "OzMain") shellPid = w.pid;
    const auto shield = std::find_if(windows.begin(), windows.end(), [&](const auto& w) {
        return w.depth == 0 && w.pid == shellPid && w.className == "STATIC";
    });
    ASSERT_NE(shield, windows.end()) << "a box without a shield is not type 5";
    EXPECT_EQ((std::array{shield->x, shield->y, shield->cx, shield->cy}), (std::array{0, 0, 800, 480}));
    EXPECT_TRUE(shield->visible && shield->topmost);
    EXPECT_EQ(windows.front().title, "OzMessage");
    const uint16_t dark = (0x0E >> 3) << 11 | (0x12 >> 2) << 5 | 0x17 >> 3;
    EXPECT_EQ(shell.Control().Screenshot().At(20, 20), dark);

    shell.Control().Tap(20, 20);
    ASSERT_TRUE(shell.Control().Idle());
    EXPECT_TRUE(shell.Visible(u"OzMessage")) << "the shield takes a tap beside the box";
    Key(shell, kVkOk);
    ASSERT_TRUE(shell.WaitWindow(u"OzMessage", true));
    ASSERT_TRUE(shell.Control().Idle());
    windows = shell.Control().Windows();
    EXPECT_TRUE(std::none_of(windows.begin(), windows.end(), [&](const auto& w) {
        return w.depth == 0 && w.pid == shellPid && w.className == "STATIC";
    })) << "the shield goes with the box";
}

TEST_F(Keys, ArrowsWalkTheMenuAndReachTheProgramOnTop)
{
    // The stand-ins of the overlay and the launcher are shown always, over the menu, and a
    // visible overlay would take the keys.
    for (const char16_t* name : {u"OzVol", u"OzRun"}) {
        ::PostMessage(::FindWindow(nullptr, name), WM_CLOSE, 0, 0);
        ASSERT_TRUE(shell.WaitWindow(name, true));
    }
    Key(shell, kVkUp);
    EXPECT_EQ(SelectedPositions(shell), std::vector<int>{7}) << "up from 1 wraps to 7";
    Key(shell, kVkDown);
    EXPECT_EQ(SelectedPositions(shell), std::vector<int>{1});

    shell.StartDirect("OzAudio");
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;3;"; }));
    const size_t mark = shell.LogSize();
    for (const uint32_t vk : {kVkUp, kVkDown, kVkOk, 0x63u, kVkF16}) Key(shell, vk);
    Key(shell, kVkBack);
    ASSERT_TRUE(shell.WaitLogged("OzAudio", "msg OZ:MSG:KEYDOWN 128 0", mark));
    EXPECT_EQ(KeysOf(shell, "OzAudio", mark),
              (std::vector<std::string>{"38 0", "40 0", "126 0", "99 0", "127 0", "128 0"}));
    shell.Reset();
}

TEST_F(Keys, PowerMutesOnAShortPressAndTurnsTheScreenOffOnALongOne)
{
    shell.Control().Event(kPowerKey, kComponentPress);
    shell.Control().Event(kPowerKey, kComponentRelease);
    ASSERT_TRUE(shell.WaitUntil([&] { return Number(shell, u"Mute", 0) == 1; }));

    shell.Control().Event(kPowerKey, kComponentPress);
    ASSERT_TRUE(shell.Control().Idle());
    shell.Control().ClockAdvance(2000);
    ASSERT_TRUE(shell.WaitUntil([&] { return ScreenCovered(shell); }));
    ASSERT_TRUE(shell.Control().Idle());
    shell.Control().Event(kPowerKey, kComponentRelease);
    ASSERT_TRUE(shell.Control().Idle());
    EXPECT_EQ(Number(shell, u"Mute", 0), 1u) << "the release after the hold does not mute";
    // The overlay takes the tap that brings the screen back; keys but power and screen do
    // nothing meanwhile.
    Key(shell, kVkMute);
    EXPECT_EQ(Number(shell, u"Mute", 0), 1u);
    shell.Control().Tap(400, 240);
    ASSERT_TRUE(shell.Control().Idle());
    EXPECT_FALSE(ScreenCovered(shell));
    Key(shell, kVkMute);
    EXPECT_EQ(Number(shell, u"Mute", 1), 0u);
}

// The keys go to what has the user's attention: the visible overlay (which holds the arrows back),
// else the visible brightness popup's launcher bar, else the program on top; in the rear view the
// gate takes the volume keys and the rest.
TEST_F(Keys, TheKeysReachTheOverlayThePopupOrTheProgramOnTopAndNothingInTheRearView)
{
    shell.Lay("OzLCDControl");
    shell.StartDirect("OzAudio");
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;3;"; }));
    struct Row {
        const char* what;
        const char16_t* closeFirst;  // the window that goes before the row
        std::string receiver;
        std::vector<std::string> keys;
    };
    const Row rows[] = {
        {"overlay shown", nullptr, "OzVol", {"126 0"}},
        {"brightness popup shown", u"OzVol", "OzRun", {"38 0", "126 0"}},
        {"the program on top", u"OzLCDControl", "OzAudio", {"38 0", "126 0"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.closeFirst) {
            ::PostMessage(::FindWindow(nullptr, row.closeFirst), WM_CLOSE, 0, 0);
            ASSERT_TRUE(shell.WaitWindow(row.closeFirst, true));
        }
        if (row.receiver == "OzRun") shell.StartDirect("OzLCDControl");
        ASSERT_TRUE(shell.Control().Idle());
        const size_t mark = shell.LogSize();
        for (const uint32_t vk : {kVkUp, kVkOk}) Key(shell, vk);
        for (const std::string window : {"OzVol", "OzRun", "OzAudio"})
            EXPECT_EQ(KeysOf(shell, window, mark), window == row.receiver ? row.keys : std::vector<std::string>())
                << window;
    }

    shell.Control().BoardInput(oz::unit::board::kBoardGear, true);
    ASSERT_TRUE(shell.WaitLogged("OzAudio", "msg OZ:MSG:KEYDOWN 133 0", 0, 10));
    ASSERT_TRUE(shell.Control().Idle());
    const uint64_t after = shell.Control().LastLogSequence();
    const size_t mark = shell.LogSize();
    for (const uint32_t vk : {kVkVolUp, kVkMute, kVkUp}) Key(shell, vk);
    EXPECT_EQ(Number(shell, u"Volume", 0), 7u);
    EXPECT_EQ(Number(shell, u"Mute", 1), 0u);
    EXPECT_EQ(SettingWrites(shell, u"Volume", after) + SettingWrites(shell, u"Mute", after), 0u);
    EXPECT_EQ(KeysOf(shell, "OzAudio", mark), std::vector<std::string>());
    shell.Control().BoardInput(oz::unit::board::kBoardGear, false);
    ASSERT_TRUE(shell.WaitLogged("OzAudio", "msg OZ:MSG:KEYDOWN 135 0", mark, 100));
    shell.Reset();
}

// Line 56's switches in the board's request log after sequence `after`: 0 off, 1 on.
std::vector<uint32_t> Line56(ShellUnit& shell, uint64_t after)
{
    constexpr uint32_t kLineOff = 0xE200242C, kLineOn = 0xE2002430;
    std::vector<uint32_t> switches;
    for (const auto& request : shell.Control().Log("TBT0:", after)) {
        if ((request.code != kLineOff && request.code != kLineOn) || request.input.size() < 4) continue;
        uint32_t line = 0;
        std::memcpy(&line, request.input.data(), 4);
        if (line == 56) switches.push_back(request.code == kLineOn ? 1 : 0);
    }
    return switches;
}

TEST_F(Keys, F5PulsesLine56OffThenOnWhileLaterKeysWait)
{
    const uint64_t before = shell.Control().LastLogSequence();
    const auto sleepsWith = [&](std::vector<uint32_t> switches) {
        return shell.WaitUntil([&] { return shell.ShellSleeps() && Line56(shell, before) == switches; });
    };
    shell.Control().Key(0x74);
    ASSERT_TRUE(sleepsWith({}));
    shell.Control().Key(kVkVolUp);
    // The unit clock stops a moment short of each sleep's end, then reaches it.
    const std::pair<uint32_t, std::vector<uint32_t>> steps[] = {{499, {}}, {1, {0}}, {49, {0}}};
    for (const auto& [ms, switches] : steps) {
        shell.Control().ClockAdvance(ms);
        ASSERT_TRUE(sleepsWith(switches)) << ms;
        EXPECT_EQ(Number(shell, u"Volume", 0), 7u) << "the volume key waits behind the pulse";
    }
    EXPECT_EQ(shell.Control().BoardValue("line 56"), 0u);
    shell.Control().ClockAdvance(1);
    ASSERT_TRUE(shell.WaitUntil([&] { return Number(shell, u"Volume", 0) == 8; }));
    EXPECT_EQ(Line56(shell, before), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(shell.Control().BoardValue("line 56"), 1u);
}

// The scan key in the menu: three presses within 1500 ms of the first start touch calibration,
// a fourth in that time does not; once the time is over three more start it again.
// The key click in the mixer's record: once for a press and its release, none for the keys a
// program injects to set the volume quietly.
TEST(KeyClicks, EachPressClicksOnceAndTheQuietVolumeKeysNever)
{
    ShellUnit shell(kNoPrograms);
    std::filesystem::copy(OZ_SOUNDS_DIR, shell.Root() / "NAND Flash" / "Sound",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    shell.Control().SetNumber(u"OZSETUP", u"Volume", 7);
    shell.Control().SetNumber(u"OZSETUP", u"Mute", 0);
    shell.StartShell();
    struct Row {
        const char* what;
        uint32_t vk;
        size_t clicks;
    };
    const Row rows[] = {
        {"up in the menu", kVkUp, 1},    {"volume up", kVkVolUp, 1},       {"volume down", kVkVolDown, 1},
        {"quiet volume up", kVkHome, 0}, {"quiet volume down", kVkEnd, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        shell.Control().SoundsHeard(true);
        Key(shell, row.vk);
        size_t clicks = 0;
        for (const auto& sound : shell.Control().SoundsHeard(true))
            clicks += sound.source == "\\NAND Flash\\Sound\\ClickSound1.wav" ? 1 : 0;
        EXPECT_EQ(clicks, row.clicks);
    }
}

TEST(CalibrationKey, ThreePressesWithinTheirTimeStartTheCalibrationToolOnce)
{
    ShellUnit shell(kNoPrograms);
    shell.LayAt("\\Windows\\TClaunch.exe", oz::test::Program());
    shell.StartShell();
    const auto scans = [&](int count) {
        for (int i = 0; i < count; ++i) Key(shell, kVkF16);
    };
    const auto starts = [&] {
        std::vector<uint64_t> times;
        for (const auto& e : shell.Log("TClaunch"))
            if (e.what.ends_with("start \"\"")) times.push_back(e.time);
        return times;
    };
    // Two presses, and the time is over: the count begins again.
    scans(2);
    const uint64_t over = shell.Control().ClockAdvance(1500);
    ASSERT_TRUE(shell.Control().Idle());
    scans(2);
    EXPECT_TRUE(starts().empty());
    scans(1);
    ASSERT_TRUE(shell.WaitUntil([&] { return !starts().empty(); }));
    EXPECT_EQ(starts().front(), over);
    // A fourth press within the time starts nothing more.
    ASSERT_TRUE(shell.WaitWindow(u"TClaunch"));
    ::PostMessage(::FindWindow(nullptr, u"TClaunch"), WM_CLOSE, 0, 0);
    ASSERT_TRUE(shell.WaitWindow(u"TClaunch", true));
    ASSERT_TRUE(shell.Control().Idle());
    Key(shell, kVkUp);
    EXPECT_EQ(SelectedPositions(shell), std::vector<int>{7}) << "the menu has the keys again";
    scans(1);
    const uint64_t next = shell.Control().ClockAdvance(1500);
    ASSERT_TRUE(shell.Control().Idle());
    scans(3);
    ASSERT_TRUE(shell.WaitUntil([&] { return starts().back() == next; }));
    EXPECT_EQ(starts().size(), 2u);
}

TEST_F(Keys, TheModeKeyOpensThePopupInTheMenuAndStartsAMissingLauncher)
{
    size_t mark = shell.LogSize();
    shell.Control().Event(kMenuKey, 0);
    ASSERT_TRUE(shell.WaitLogged("OzRun", "msg OZ:MSG:M_RUN_SHOW 0 3", mark));

    ::PostMessage(::FindWindow(nullptr, u"OzRun"), WM_CLOSE, 0, 0);
    ASSERT_TRUE(shell.WaitWindow(u"OzRun", true));
    mark = shell.LogSize();
    shell.Control().Event(kMenuKey, kComponentPress);
    shell.Control().Event(kMenuKey, kComponentRelease);
    ASSERT_TRUE(shell.WaitLogged("OzRun", "msg OZ:MSG:M_RUN_SHOW 0 3", mark, 10));
    EXPECT_EQ(shell.Count("OzRun", "start \"\"", mark), 1u);
    EXPECT_EQ(shell.Count("OzRun", "msg OZ:MSG:M_RUN_SHOW 0 3", mark), 1u);
}

TEST_F(Keys, TheModeKeyBringsAHiddenDmbPictureForwardBeforeItShowsTheBar)
{
    for (const uint32_t pipMode : {1u, 2u}) {
        SCOPED_TRACE("PIPMODE " + std::to_string(pipMode));
        shell.Control().SetNumber(u"OZDMB", u"PIPMODE", pipMode);
        shell.StartDirect("OzDMB");
        ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;2;"; }));
        // Past the picture's own step in front (PIPMODE 2).
        ASSERT_TRUE(shell.Control().Idle());
        shell.Control().ClockAdvance(300);
        ASSERT_TRUE(shell.Control().Idle());
        const HWND vovi = ::FindWindow(nullptr, u"VOVI");
        ASSERT_TRUE(::SetForegroundWindow(::FindWindow(nullptr, u"OzRun")));
        size_t mark = shell.LogSize();
        shell.Control().Event(kMenuKey, 0);
        ASSERT_TRUE(shell.WaitUntil([&] { return ::GetForegroundWindow() == vovi; }));
        ASSERT_TRUE(shell.Control().Idle());
        EXPECT_EQ(shell.Count("OzRun", "msg OZ:MSG:M_RUN_SHOW 2 4", mark), 0u);
        shell.Control().Event(kMenuKey, 0);
        ASSERT_TRUE(shell.WaitLogged("OzRun", "msg OZ:MSG:M_RUN_SHOW 2 4", mark));
        shell.Reset();
    }
}

}  // namespace
}  // namespace oz::test

namespace oz::test {
namespace {

// The recording stand-in as the navigation program on the card, started from the launcher and
// loaded, on top of the stack.
void StartWithNavigation(ShellUnit& shell)
{
    shell.Control().BoardInput(oz::unit::board::kBoardSdCard, true);
    shell.LayAt("\\SDMMC Card\\Rivor\\Rivor.exe", oz::test::Program());
    shell.StartShell();
    EXPECT_EQ(shell.Send(u"OZ:MSG:M_RUN_EXECUTE", 1), 1);
    ASSERT_TRUE(shell.WaitWindow(u"Rivor"));
    ::SendMessage(HWND_BROADCAST, NAVI_MESSAGE, NAVI_LOAD_END, 0);
    ASSERT_TRUE(shell.Control().Idle());
}

// The navigation program with the DMB picture beside it in mode 2 or 5: the keys go to the
// picture; once the picture has closed, to the navigation program (the next rule), never lost.
// The rows run in order on one shell, each opening and closing the picture.
TEST(NaviKeys, ThePictureBesideTheNavigationProgramTakesItsKeysElseTheNextRule)
{
    ShellUnit shell({"OzDMB"});
    StartWithNavigation(shell);

    struct Row {
        const char* what;
        uint32_t pipMode;
        bool picture;  // "VOVI" runs beside the navigation program
        std::string receiver;
    };
    const Row rows[] = {
        {"VOVI in mode 2", 2, true, "VOVI"},
        {"mode 2, VOVI closed", 2, false, "Rivor"},
        {"VOVI in mode 5", 5, true, "VOVI"},
        {"mode 5, VOVI closed", 5, false, "Rivor"},
    };
    const std::vector<std::string> keys = {"38 0", "40 0", "126 0", "127 0"};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        shell.Control().SetNumber(u"OZDMB", u"PIPMODE", row.pipMode);
        if (row.picture) {
            shell.StartDirect("OzDMB");
            // The picture steps in front on the unit clock, a moment after the navigation program.
            ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;1;2;"; }, 100));
        } else {
            ::PostMessage(::FindWindow(nullptr, u"VOVI"), WM_CLOSE, 0, 0);
            ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;1;"; }, 100));
        }
        ASSERT_TRUE(shell.Control().Idle());
        const size_t mark = shell.LogSize();
        for (const uint32_t vk : {kVkUp, kVkDown, kVkOk, kVkF16}) Key(shell, vk);
        ASSERT_TRUE(shell.WaitLogged(row.receiver, "msg OZ:MSG:KEYDOWN 127 0", mark));
        for (const std::string window : {"VOVI", "Rivor"})
            EXPECT_EQ(KeysOf(shell, window, mark), window == row.receiver ? keys : std::vector<std::string>())
                << window;
    }
}

// The navigation program on top in mode 2 or 5 ("OZ:MSG:ACTIVE" (1, mode) while another program
// is on top) with "VOVI" under it: its keys go to the picture, and once the picture is gone (its
// window vanished before any exit report) to OzAudio when it runs, else to the navigation
// program. Nothing of the unit's own sends that ACTIVE (the navigation program sends none), and
// with "VOVI" in PIPMODE 2 or 5 the shell keeps it above the navigation program, so a test sends
// it with "VOVI" in PIPMODE 0.
TEST(NaviKeys, TheNavigationProgramInPictureModeHandsItsKeysToThePictureThenOn)
{
    struct Row {
        LPARAM mode;
        const char* other;  // the program on top before the navigation program comes forward
        std::string afterPicture;
    };
    const Row rows[] = {
        {2, "OzAudio", "OzAudio"}, {5, "OzAudio", "OzAudio"}, {2, "OzCalc", "Rivor"}, {5, "OzCalc", "Rivor"}};
    const std::vector<std::string> keys = {"38 0", "40 0", "126 0", "127 0"};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.other) + " in mode " + std::to_string(row.mode));
        ShellUnit shell({"OzDMB", row.other});
        shell.Control().SetNumber(u"OZDMB", u"PIPMODE", 0);
        StartWithNavigation(shell);
        const HANDLE vovi = shell.StartDirect("OzDMB");
        ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;1;2;"; }));
        shell.StartDirect(row.other);
        const std::u16string other = row.other == std::string("OzAudio") ? u"3;" : u"11;";
        ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;1;2;" + other; }));
        EXPECT_EQ(shell.Send(u"OZ:MSG:ACTIVE", 1, row.mode), 0);
        ASSERT_EQ(shell.AppState(), u"0;2;" + other + u"1;");
        ASSERT_TRUE(shell.Control().Idle());
        const auto pressAll = [&](const std::string& receiver) {
            const size_t mark = shell.LogSize();
            for (const uint32_t vk : {kVkUp, kVkDown, kVkOk, kVkF16}) Key(shell, vk);
            ASSERT_TRUE(shell.WaitLogged(receiver, "msg OZ:MSG:KEYDOWN 127 0", mark));
            for (const std::string window : {"VOVI", "Rivor", row.other})
                EXPECT_EQ(KeysOf(shell, window, mark), window == receiver ? keys : std::vector<std::string>())
                    << window;
        };
        pressAll("VOVI");
        // Gone at once; the clock stands, so no sweep has taken it off the stack yet.
        ::TerminateProcess(vovi, 1);
        ASSERT_TRUE(shell.WaitWindow(u"VOVI", true));
        ASSERT_EQ(shell.AppState(), u"0;2;" + other + u"1;");
        pressAll(row.afterPicture);
    }
}

// The navigation program on top: digits become its keys (5 its select, an Enter each time),
// BACK its close request, and the mode button on its screen opens the launcher bar.
TEST(NaviKeys, DigitsBackAndTheModeButtonReachTheNavigationProgram)
{
    ShellUnit shell({"OzRun"});
    StartWithNavigation(shell);

    size_t mark = shell.LogSize();
    for (const uint32_t vk : {0x62u, 0x65u, 0x65u, 0x68u}) Key(shell, vk);
    ASSERT_TRUE(shell.WaitLogged("Rivor", "msg WM_KEYDOWN 40 0", mark));
    std::vector<std::string> keys;
    for (const auto& e : shell.LogSince(mark, "Rivor"))
        if (e.what.starts_with("msg WM_KEY")) keys.push_back(e.what.substr(4, e.what.rfind(' ') - 4));
    EXPECT_EQ(keys, (std::vector<std::string>{"WM_KEYDOWN 38", "WM_KEYDOWN 13", "WM_KEYUP 13", "WM_KEYDOWN 13",
                                              "WM_KEYUP 13", "WM_KEYDOWN 40"}));

    // The mode button: a child of the navigation window on its title strip.
    const auto windows = shell.Control().Windows();
    uint32_t rivor = 0;
    for (const auto& w : windows)
        if (w.depth == 0 && w.title == "Rivor") rivor = w.hwnd;
    const auto button = std::find_if(windows.begin(), windows.end(), [](const auto& w) { return w.title == "mode"; });
    ASSERT_NE(button, windows.end());
    EXPECT_EQ(button->parent, rivor);
    EXPECT_EQ(std::vector<int>({button->x, button->y, button->cx, button->cy}), std::vector<int>({109, 0, 68, 41}));
    // Drawn over the navigation screen (the stand-in fills its window with one colour).
    const auto screen = shell.Control().Screenshot();
    const uint16_t naviFill = screen.At(60, 20);
    EXPECT_EQ(screen.At(200, 20), naviFill);
    int drawn = 0;
    for (int x = 109; x < 177; x += 4)
        for (int y = 0; y < 41; y += 4) drawn += screen.At(x, y) != naviFill;
    EXPECT_GT(drawn, 17 * 11 / 2) << "most of the button is its own picture";
    mark = shell.LogSize();
    shell.Control().Tap(140, 20);
    ASSERT_TRUE(shell.WaitLogged("OzRun", "msg OZ:MSG:M_RUN_SHOW 1 4", mark));
    ASSERT_TRUE(shell.Control().Idle());
    EXPECT_EQ(shell.Count("OzRun", "msg OZ:MSG:M_RUN_SHOW 1 4", mark), 1u);

    mark = shell.LogSize();
    Key(shell, 0x80);
    ASSERT_TRUE(shell.WaitLogged("Rivor", "msg WM_KEYUP 199 0", mark));
}

}  // namespace
}  // namespace oz::test
