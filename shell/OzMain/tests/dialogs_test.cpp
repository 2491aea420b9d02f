// The shell's dialogs and exits on a headless unit: the power-off question and the shutdown, the
// locked card's box, the earphone, and the service sequence that hands the unit to the system's
// own shell.
#include <gtest/gtest.h>

#include <cstring>

#include "oz/unit/board_protocol.h"
#include "shell_unit.h"

namespace oz::test {
namespace {

constexpr uint32_t kExtPowerOn = 0x2019, kExtPowerOff = 0x2020;
constexpr uint32_t kBacklightCode = 0xE2002434;

std::vector<uint32_t> BacklightValues(ShellUnit& shell, uint64_t after)
{
    std::vector<uint32_t> values;
    for (const auto& request : shell.Control().Log("TBT0:", after)) {
        if (request.code != kBacklightCode || request.input.size() < 4) continue;
        uint32_t value = 0;
        std::memcpy(&value, request.input.data(), 4);
        values.push_back(value);
    }
    return values;
}

TEST(Dialogs, ExternalPowerOffAsksTenSecondsThenShutsDownAfterTheProgramsWent)
{
    ShellUnit shell({"OzAudio", "OzSetup", "OzPhoto"});
    shell.Control().SetNumber(u"OZSETUP", u"Brightness", 1);
    // One program closes at once, one a second after it is asked, one never.
    shell.Control().SetString(u"STANDIN", u"OzAudio", u"CloseLate");
    shell.Control().SetString(u"STANDIN", u"OzSetup", u"CloseNever");
    shell.Control().SetNumber(u"STANDIN", u"Delay", 1000);
    shell.StartShell();
    shell.StartDirect("OzAudio");
    shell.StartDirect("OzSetup");
    shell.StartDirect("OzPhoto");
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState().size() == 8; })) << "three programs stacked";
    const uint64_t before = shell.Control().LastLogSequence();
    const size_t mark = shell.LogSize();

    shell.Control().Event(kExtPowerOff, 0);
    ASSERT_TRUE(shell.WaitWindow(u"OzMessage"));
    shell.Control().ClockAdvance(9000);
    ASSERT_TRUE(shell.Control().Idle());
    EXPECT_FALSE(shell.Visible(u"exit")) << "the question still counts down";
    // The fade waits for the programs to go, and for one that stays only so long.
    bool fadedEarly = false;
    ASSERT_TRUE(shell.WaitUntil(
        [&] {
            if (::FindWindow(nullptr, u"OzAudio") && BacklightValues(shell, before).size() > 1) fadedEarly = true;
            return shell.Control().BoardValue("line 88") == 0;
        },
        50));
    EXPECT_FALSE(fadedEarly);
    // Line 88 is the first of the lines the shutdown's window switches off as it goes; the others
    // follow it, so they are read once the window is gone.
    EXPECT_TRUE(shell.WaitWindow(u"exit", true));
    // The internal brightness (level 2) for the question, then the fade from level 1.
    EXPECT_EQ(BacklightValues(shell, before), (std::vector<uint32_t>{50, 53, 43, 33, 23, 13, 3}));
    EXPECT_EQ(shell.Control().BoardValue("output enable"), 0u);
    EXPECT_EQ(shell.Control().BoardValue("line 41"), 0u);
    EXPECT_EQ(shell.Control().BoardValue("line 42"), 0u);
    // Two passes: the program that went after the first gets nothing in the second.
    EXPECT_EQ(shell.Count("OzPhoto", "msg WM_CLOSE 0 0", mark), 1u);
    EXPECT_EQ(shell.Count("OzAudio", "msg WM_CLOSE 0 0", mark), 2u);
    EXPECT_EQ(shell.Count("OzSetup", "msg WM_CLOSE 0 0", mark), 2u);
}

TEST(Dialogs, ALockedCardTheEarphoneAndTheDarkFade)
{
    ShellUnit shell({"OzAudio"});
    shell.StartShell();
    shell.StartDirect("OzAudio");
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;3;"; }));
    size_t mark = shell.LogSize();
    shell.Control().BoardInput(oz::unit::board::kBoardEarphone, true);
    ASSERT_TRUE(shell.WaitLogged("OzAudio", "msg OZ:MSG:AUDIOUPDATE 1 0", mark));
    EXPECT_EQ(shell.Control().GetNumber(u"OZSETUP", u"earphone"), 1u);
    shell.Control().BoardInput(oz::unit::board::kBoardEarphone, false);
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.Control().GetNumber(u"OZSETUP", u"earphone") == 0u; }));

    shell.Control().BoardInput(oz::unit::board::kBoardSdCard, true);
    shell.Control().BoardInput(oz::unit::board::kBoardSdLock, true);
    ASSERT_TRUE(shell.WaitWindow(u"OzMessage"));
    ::PostMessage(::FindWindow(nullptr, u"OzMessage"), WM_CLOSE, 0, 0);
    ASSERT_TRUE(shell.WaitWindow(u"OzMessage", true));

    // With "Brightness" 0 the fade makes no backlight call at all (only the question's).
    shell.Reset();
    shell.Control().SetNumber(u"OZSETUP", u"Brightness", 0);
    const uint64_t before = shell.Control().LastLogSequence();
    shell.Control().Event(kExtPowerOff, 0);
    ASSERT_TRUE(shell.WaitWindow(u"OzMessage"));
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.Control().BoardValue("line 88") == 0; }, 100));
    EXPECT_EQ(BacklightValues(shell, before), std::vector<uint32_t>{50});
}

// With a message box open, BACK and OK go to the box alone; the arrows still reach the program on
// top.
TEST(Dialogs, TheBoxTakesBackWhileTheArrowsReachTheProgram)
{
    ShellUnit shell({"OzAudio"});
    shell.StartShell();
    shell.StartDirect("OzAudio");
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;3;"; }));
    shell.Control().Key(0x84);  // the card is locked
    ASSERT_TRUE(shell.WaitWindow(u"OzMessage"));
    ASSERT_TRUE(shell.Control().Idle());
    const size_t mark = shell.LogSize();
    for (const uint32_t vk : {0x26u, 0x80u}) {
        shell.Control().Key(vk);
        ASSERT_TRUE(shell.Control().Idle());
    }
    EXPECT_TRUE(shell.WaitWindow(u"OzMessage", true));
    std::vector<std::string> keys;
    for (const auto& e : shell.LogSince(mark, "OzAudio"))
        if (e.what.starts_with("msg OZ:MSG:KEYDOWN ")) keys.push_back(e.what.substr(19));
    EXPECT_EQ(keys, std::vector<std::string>{"38 0"});
}

// The external power's keys light the screen at the stored level of the new source: "BrightnessOut"
// when it comes, "BrightnessIn" when it goes (the backlight table: 20, 30, 50, 80, 255).
TEST(Dialogs, TheExternalPowerKeysSetTheBacklightOfTheirSource)
{
    struct Row {
        uint32_t id;
        uint32_t backlight;
    };
    ShellUnit shell(kNoPrograms);
    shell.Control().SetNumber(u"OZSETUP", u"BrightnessOut", 3);
    shell.Control().SetNumber(u"OZSETUP", u"BrightnessIn", 1);
    shell.StartShell();
    for (const Row& row : {Row{kExtPowerOn, 80}, Row{kExtPowerOff, 30}}) {
        SCOPED_TRACE(row.id);
        const uint64_t before = shell.Control().LastLogSequence();
        shell.Control().Event(row.id, 0);
        ASSERT_TRUE(shell.Control().Idle());
        EXPECT_EQ(BacklightValues(shell, before), std::vector<uint32_t>{row.backlight});
    }
}

// The fade starts from the stored "Brightness", level 4 when nothing stored it (as nothing on the
// unit does): from one step of 10 below 4 × 63 down to the last value above 0.
TEST(Dialogs, TheShutdownFadesFromBrightnessFourWhenNoneIsStored)
{
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "stored 4" : "missing");
        ShellUnit shell(kNoPrograms);
        if (stored) shell.Control().SetNumber(u"OZSETUP", u"Brightness", 4);
        shell.StartShell();
        const uint64_t before = shell.Control().LastLogSequence();
        shell.Control().Event(kExtPowerOff, 0);
        ASSERT_TRUE(shell.WaitWindow(u"OzMessage"));
        ASSERT_TRUE(shell.WaitUntil([&] { return shell.Control().BoardValue("line 88") == 0; }, 100));
        std::vector<uint32_t> expected = {50};  // the question's internal brightness
        for (int value = 4 * 63 - 10; value >= 0; value -= 10) expected.push_back(static_cast<uint32_t>(value));
        EXPECT_EQ(BacklightValues(shell, before), expected);
    }
}

// The programs the shutdown closes report their exits while it runs: the output it switched off
// stays off.
TEST(Dialogs, TheShutdownLeavesTheOutputOff)
{
    ShellUnit shell({"OzAudio"});
    shell.StartShell();
    shell.StartDirect("OzAudio");
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;3;"; }));
    shell.Control().Event(kExtPowerOff, 0);
    ASSERT_TRUE(shell.WaitWindow(u"OzMessage"));
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.Control().BoardValue("line 88") == 0; }, 100));
    ASSERT_TRUE(shell.WaitWindow(u"exit", true, 100));
    EXPECT_EQ(shell.AppState(), u"0;");
    shell.Control().ClockAdvance(2000);
    ASSERT_TRUE(shell.Control().Idle());
    EXPECT_EQ(shell.Control().BoardValue("output enable"), 0u);
}

TEST(Dialogs, TheServiceSequenceEndsTheShellAndStartsTheSystemShell)
{
    ShellUnit shell({"OzAudio"});
    shell.LayAt("\\Windows\\explorer.exe", oz::test::Program());
    shell.Control().SetString(u"OZMAIN", u"SERVICECODE", u"2580");
    shell.StartShell();
    const auto keys = [&](std::initializer_list<uint32_t> vks) {
        for (const uint32_t vk : vks) {
            shell.Control().Key(vk);
            ASSERT_TRUE(shell.Control().Idle());
        }
    };
    // Begun outside the menu it never arms; a repeated digit resets it.
    shell.StartDirect("OzAudio");
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;3;"; }));
    keys({0x62, 0x65, 0x68, 0x60});
    shell.Reset();
    keys({0x7F});
    keys({0x62, 0x65, 0x65, 0x68, 0x60, 0x7F});
    keys({0x62, 0x65, 0x7F, 0x68, 0x60});
    EXPECT_TRUE(shell.Shell() != nullptr);
    EXPECT_TRUE(shell.Log("explorer").empty());
    // Scan early kept the progress: this scan completes it. The shell's end waits for its
    // storage watcher on the unit clock.
    shell.Control().Key(0x7F);
    ASSERT_TRUE(shell.WaitWindow(u"OzMain", true, 100));
    EXPECT_TRUE(shell.WaitLogged("explorer", "start \"\""));
}

}  // namespace
}  // namespace oz::test

namespace oz::test {
namespace {

// The unit's watchdog starts an ended shell again; the service exit is the one end it honours.
TEST(Dialogs, TheServiceExitHandsTheUnitOverAndTheWatchdogLetsIt)
{
    ShellUnit shell(kNoPrograms, true, /*booted=*/true);
    shell.LayAt("\\Windows\\explorer.exe", oz::test::Program());
    ASSERT_TRUE(shell.WaitWindow(u"OzMain"));
    ASSERT_TRUE(shell.Control().Idle());
    for (const uint32_t vk : {0x67u, 0x63u, 0x69u, 0x61u, 0x7Fu}) {
        shell.Control().Key(vk);
        ASSERT_TRUE(shell.Control().Idle());
    }
    const auto ended = [&] { return shell.Unit().LogText().find("boot: \\NAND Flash\\OzMain.exe ended"); };
    ASSERT_TRUE(shell.WaitUntil([&] { return ended() != std::string::npos; }, 100));
    const std::string log = shell.Unit().LogText();
    EXPECT_NE(log.find("ended with status 0 on purpose", ended()), std::string::npos) << log;
    EXPECT_TRUE(shell.WaitLogged("explorer", "start \"\""));
    ASSERT_TRUE(shell.Control().Idle());
    EXPECT_EQ(shell.Shell(), nullptr) << "the system's shell has the unit";
    EXPECT_EQ(shell.Unit().LogText().find("boot: started", log.find("on purpose")), std::string::npos);
}

}  // namespace
}  // namespace oz::test
