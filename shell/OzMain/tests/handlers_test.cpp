// The shell's handlers: the menu after the last exit, the file manager's open request, close
// everything, the service close-all, brightness, audio relays, the navigation program's events,
// the audio output after an exit, foreign ids and the firmware update's exit.
#include <gtest/gtest.h>

#include "OpenFileRequest.h"
#include "oz/base/utf.h"
#include "oz/unit/board_protocol.h"
#include "shell_screens.h"

namespace oz::test {
namespace {

constexpr UINT kNaviMessage = 8590;
constexpr WPARAM kNaviLoadStart = 0x100003EC;
constexpr WPARAM kNaviLoadEnd = 1013;
constexpr WPARAM kNaviExit = 10;
constexpr WPARAM kMultiMode = 30;

void Broadcast(UINT message, WPARAM wParam, LPARAM lParam) { ::SendMessage(HWND_BROADCAST, message, wParam, lParam); }

LRESULT SendBlock(ShellUnit& shell, const std::vector<std::byte>& block)
{
    COPYDATASTRUCT data{0, static_cast<DWORD>(block.size()), const_cast<std::byte*>(block.data())};
    return ::SendMessage(shell.Shell(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

TEST(Handlers, TheMenuReturnsAfterTheLastExitOnThatProgramsPosition)
{
    ShellUnit shell;
    shell.StartShell();
    EXPECT_EQ(SelectedPositions(shell), std::vector<int>{1});
    const std::pair<const char*, int> cases[] = {
        {"OzSetup", 6}, {"OzCalc", 7}, {"OzVideoIn", 7}, {"OzAudio", 3}, {"OzFile", 7}};
    for (const auto& [program, position] : cases) {
        SCOPED_TRACE(program);
        shell.StartDirect(program);
        ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() != u"0;"; }));
        EXPECT_FALSE(shell.Visible(u"OzMain"));
        shell.Reset();
        ASSERT_TRUE(shell.Visible(u"OzMain"));
        EXPECT_EQ(SelectedPositions(shell), std::vector<int>{position});
    }
}

TEST(Handlers, AFileIsOpenedAfterTheConflictsWithItsPathAsTheOneArgument)
{
    ShellUnit shell;
    shell.StartShell();
    shell.StartDirect("OzAudio");
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;3;"; }));
    shell.StartDirect("OzPhoto");
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;3;5;"; }));
    const std::u16string path = u"\\SDMMC Card\\VIDEO\\여름 휴가 1.avi";
    size_t mark = shell.LogSize();
    SendBlock(shell, EncodeOpenFileRequest(path, 4));
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;4;"; }));
    EXPECT_EQ(shell.Count("OzVideo", "start \"" + oz::ToUtf8(path) + "\"", mark), 1u);
    const auto log = shell.LogSince(mark);
    const auto at = [&](const std::string& window, const std::string& what) {
        return std::find_if(log.begin(), log.end(),
                            [&](const auto& e) { return e.window == window && e.what == what; }) -
               log.begin();
    };
    EXPECT_LT(at("OzAudio", "msg WM_CLOSE 0 0"), at("OzPhoto", "msg WM_CLOSE 0 0")) << "in the row's order";
    EXPECT_LT(at("OzPhoto", "sent OZ:MSG:M_CLOSE_COMPLETE 5 0"), at("OzVideo", "start \"" + oz::ToUtf8(path) + "\""));
    shell.Reset();

    // A request for another program starts nothing, but the next exit (the file manager's own,
    // here) still leaves the menu away; the one after brings it back.
    shell.StartDirect("OzFile");
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;8;"; }));
    SendBlock(shell, EncodeOpenFileRequest(u"\\SDMMC Card\\a.txt", 8));
    shell.Reset();
    EXPECT_FALSE(shell.Visible(u"OzMain"));
    shell.StartDirect("OzText");
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;9;"; }));
    shell.Reset();
    EXPECT_TRUE(shell.Visible(u"OzMain"));

    // A block too short, a path without its end: nothing starts.
    mark = shell.LogSize();
    std::vector<std::byte> shortBlock = EncodeOpenFileRequest(u"\\SDMMC Card\\b.mp3", 3);
    shortBlock.resize(523);
    SendBlock(shell, shortBlock);
    std::vector<std::byte> endless = EncodeOpenFileRequest(u"", 3);
    for (size_t i = 0; i < 520; i += 2) endless[i] = std::byte{'x'};
    SendBlock(shell, endless);
    SendBlock(shell, EncodeOpenFileRequest(u"\\SDMMC Card\\c.mp3", 3));
    ASSERT_TRUE(shell.WaitLogged("OzAudio", "start \"\\SDMMC Card\\c.mp3\"", mark));
    ASSERT_TRUE(shell.Control().Idle());
    size_t audioStarts = 0;
    for (const auto& e : shell.LogSince(mark, "OzAudio")) audioStarts += e.what.rfind("start ", 0) == 0;
    EXPECT_EQ(audioStarts, 1u);
}

TEST(Handlers, CloseEverythingBrightnessAudioRelaysAndForeignIds)
{
    ShellUnit shell;
    shell.Lay("OzVol");
    shell.StartShell();

    // Close everything: every program of the stack is asked, then the menu shows.
    shell.StartDirect("OzAudio");
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;3;"; }));
    shell.StartDirect("OzPhoto");
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;3;5;"; }));
    size_t mark = shell.LogSize();
    ::PostMessage(shell.Shell(), ::RegisterWindowMessage(u"OZ:MSG:M_RUN_EXECUTE"), 0, 0);
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;" && shell.Visible(u"OzMain"); }, 50));
    EXPECT_EQ(shell.Count("OzAudio", "msg WM_CLOSE 0 0", mark), 1u);
    EXPECT_EQ(shell.Count("OzPhoto", "msg WM_CLOSE 0 0", mark), 1u);
    // A program reports its exit before its window goes: started again meanwhile, it would find
    // that window, only wake it and end.
    ASSERT_TRUE(shell.WaitWindow(u"OzAudio", true));

    // Brightness: a level of the table is stored and shown; others change nothing.
    shell.Send(u"OZ:MSG:LCD_BRIGHT_UPDATE", 2);
    EXPECT_EQ(shell.Control().BoardValue("backlight"), 50u);
    EXPECT_EQ(shell.Control().GetNumber(u"OZSETUP", u"BrightnessOut"), 2u);
    for (const WPARAM level : {WPARAM{5}, WPARAM{1000}, static_cast<WPARAM>(-7)}) {
        shell.Send(u"OZ:MSG:LCD_BRIGHT_UPDATE", level);
        EXPECT_EQ(shell.Control().BoardValue("backlight"), 50u) << level;
        EXPECT_EQ(shell.Control().GetNumber(u"OZSETUP", u"BrightnessOut"), 2u) << level;
    }

    // The audio update goes on to the volume overlay and to every program of the stack.
    shell.StartDirect("OzAudio");
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;3;"; }));
    mark = shell.LogSize();
    ::PostMessage(shell.Shell(), ::RegisterWindowMessage(u"OZ:MSG:AUDIOUPDATE"), 0, 5);
    EXPECT_TRUE(shell.WaitLogged("OzVol", "msg OZ:MSG:AUDIOUPDATE 2 0", mark));
    EXPECT_TRUE(shell.WaitLogged("OzAudio", "msg OZ:MSG:AUDIOUPDATE 0 0", mark));

    // The audio output goes off at an exit and on again 1000 ms later.
    shell.Reset();
    EXPECT_EQ(shell.Control().BoardValue("output enable"), 0u);
    shell.Control().ClockAdvance(1000);
    EXPECT_TRUE(shell.WaitUntil([&] { return shell.Control().BoardValue("output enable") == 1u; }));

    // Ids from outside the tables touch nothing.
    for (const int id : {13, 15, 99, -1, 1 << 20}) {
        shell.Send(u"OZ:MSG:APP_EXECUTE", static_cast<WPARAM>(id), 0);
        shell.Send(u"OZ:MSG:ACTIVE", static_cast<WPARAM>(id), 0);
        shell.Send(u"OZ:MSG:APP_EXIT", static_cast<WPARAM>(id), 0);
        EXPECT_EQ(shell.Send(u"OZ:MSG:M_RUN_EXECUTE", static_cast<WPARAM>(id)), 0) << id;
    }
    EXPECT_EQ(shell.Send(u"OZ:MSG:M_RUN_EXECUTE", 12), 0);
    EXPECT_EQ(shell.AppState(), u"0;");
    EXPECT_TRUE(shell.Visible(u"OzMain"));
}

TEST(Handlers, TheNavigationProgramsEvents)
{
    ShellUnit shell;
    shell.Control().BoardInput(oz::unit::board::kBoardSdCard, true);
    shell.LayAt("\\SDMMC Card\\Rivor\\Rivor.exe", oz::test::Program());
    shell.StartShell();
    shell.StartDirect("OzSetup");  // a top-level window that hears every broadcast
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;6;"; }));

    // The shell stands in for a load report that never comes, 13000 ms after the start.
    size_t mark = shell.LogSize();
    Broadcast(kNaviMessage, kNaviLoadStart, 0);
    EXPECT_EQ(shell.Control().BoardValue("output enable"), 0u);
    const uint64_t started = shell.Control().ClockAdvance(13000);
    ASSERT_TRUE(shell.WaitLogged("OzSetup", "msg 0x218E 1013 0", mark));
    EXPECT_EQ(shell.LogSince(mark, "OzSetup").back().time, started);
    // The broadcast may reach the stand-in before the shell's own window.
    EXPECT_TRUE(shell.WaitUntil([&] { return shell.Control().BoardValue("output enable") == 1u; }));
    // The program's own report comes first: the shell's is not sent.
    mark = shell.LogSize();
    Broadcast(kNaviMessage, kNaviLoadStart, 0);
    shell.Control().ClockAdvance(1000);
    Broadcast(kNaviMessage, kNaviLoadEnd, 0);
    shell.Control().ClockAdvance(13000);
    ASSERT_TRUE(shell.Control().Idle());
    EXPECT_EQ(shell.Count("OzSetup", "msg 0x218E 1013 0", mark), 1u);

    // Started from the launcher, the navigation program is stacked at once; its exit takes it
    // off and the menu comes back on its position.
    shell.Reset();
    EXPECT_EQ(shell.Send(u"OZ:MSG:M_RUN_EXECUTE", 1), 1);
    ASSERT_TRUE(shell.WaitWindow(u"Rivor"));
    EXPECT_EQ(shell.AppState(), u"0;1;");
    // Multi mode asked for beside the navigation program starts OzDMB 3000 ms later.
    mark = shell.LogSize();
    Broadcast(kNaviMessage, kMultiMode, 1);
    shell.Control().ClockAdvance(3000);
    ASSERT_TRUE(shell.WaitLogged("VOVI", "start \"MULTIMODE\"", mark));
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;1;2;"; }));
    ::PostMessage(::FindWindow(nullptr, u"VOVI"), WM_CLOSE, 0, 0);
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;1;"; }));
    ASSERT_TRUE(shell.WaitWindow(u"VOVI", true));  // as OzAudio's above
    // With OzDMB there, the request changes nothing.
    shell.StartDirect("OzDMB");
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;1;2;"; }));
    mark = shell.LogSize();
    Broadcast(kNaviMessage, kMultiMode, 1);
    shell.Control().ClockAdvance(3000);
    ASSERT_TRUE(shell.Control().Idle());
    EXPECT_EQ(shell.Count("VOVI", "second start \"MULTIMODE\"", mark), 0u);
    ::PostMessage(::FindWindow(nullptr, u"VOVI"), WM_CLOSE, 0, 0);
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;1;"; }));

    Broadcast(kNaviMessage, kNaviExit, 0);
    EXPECT_EQ(shell.AppState(), u"0;");
    ASSERT_TRUE(shell.Control().Idle());
    EXPECT_TRUE(shell.Visible(u"OzMain"));
    EXPECT_EQ(SelectedPositions(shell), std::vector<int>{1});
}

TEST(Handlers, TheServiceCloseAllHandsTheUnitToTheServiceTool)
{
    ShellUnit shell;
    shell.Lay("OzRun");
    shell.LayAt("\\Windows\\capturecom.exe", oz::test::Program());
    shell.StartShell();
    shell.StartDirect("OzAudio");
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;3;"; }));
    shell.StartDirect("OzVideo");
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;3;4;"; }));
    const size_t mark = shell.LogSize();
    EXPECT_EQ(shell.Send(u"OZ:MSG:APP_EXECUTE", 14, 0), 1);
    EXPECT_TRUE(shell.WaitLogged("OzAudio", "msg OZ:MSG:KEYDOWN 128 0", mark));
    EXPECT_TRUE(shell.WaitLogged("OzVideo", "msg WM_CLOSE 0 0", mark));
    EXPECT_TRUE(shell.WaitWindow(u"OzRun", true)) << "the launcher bar closes";
    EXPECT_TRUE(shell.WaitLogged("capturecom", "start \"\"", mark));
    ASSERT_TRUE(shell.WaitWindow(u"OzAudio", true));
    // From now on start and exit reports are ignored.
    EXPECT_EQ(shell.Send(u"OZ:MSG:APP_EXECUTE", 5, 0), 1);
    EXPECT_EQ(shell.AppState(), u"0;3;4;");
    EXPECT_FALSE(shell.Visible(u"OzMain"));
}

TEST(Handlers, TheFirmwareUpdateClosesEveryProgramAndEndsTheShell)
{
    ShellUnit shell;
    shell.StartShell();
    shell.StartDirect("OzAudio");
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;3;"; }));
    const size_t mark = shell.LogSize();
    const uint64_t asked = shell.Control().ClockAdvance(1);
    ::PostMessage(shell.Shell(), ::RegisterWindowMessage(u"OZ:MSG:M_FIRMWARE_UPGREADE"), 0, 0);
    EXPECT_TRUE(shell.WaitLogged("OzAudio", "msg WM_CLOSE 0 0", mark));
    // The clock moves only while the shell waits for unit time, so that no step passes while it
    // still works: the pause between the two rounds. The storage watcher's stop needs no unit
    // time: it wakes the watcher at once.
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.ShellSleeps(); }));
    shell.Control().ClockAdvance(100);
    ASSERT_TRUE(shell.WaitWindow(u"OzMain", true));
    EXPECT_LE(shell.Control().ClockAdvance(1) - asked, 200u);
}

}  // namespace
}  // namespace oz::test

namespace oz::test {
namespace {

// Whether the shell's mode button on the navigation window is shown.
bool ModeButtonShown(ShellUnit& shell)
{
    for (const auto& w : shell.Control().Windows())
        if (w.title == "mode") return w.visible;
    return false;
}

// The mode key over a program on the map puts the map's mode button away; when that program
// exits, the map is in front again and gets its button back.
TEST(Handlers, AnExitThatLeavesTheMapOnTopShowsItsModeButton)
{
    ShellUnit shell({"OzDMB", "OzRun"});
    LayRivor(shell);
    shell.StartShell();
    ASSERT_TRUE(shell.WaitWindow(u"OzRun"));
    EXPECT_EQ(shell.Send(u"OZ:MSG:M_RUN_EXECUTE", 1), 1);
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.RivorCount("load end") > 0; }, 100));
    ASSERT_TRUE(shell.Control().Idle());
    ASSERT_TRUE(ModeButtonShown(shell));
    shell.StartDirect("OzDMB");
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;1;2;"; }));
    ASSERT_TRUE(shell.Control().Idle());
    shell.Control().Event(0x2000, 0);
    ASSERT_TRUE(shell.WaitUntil([&] { return !ModeButtonShown(shell); }));
    ::PostMessage(::FindWindow(nullptr, u"VOVI"), WM_CLOSE, 0, 0);
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;1;"; }));
    ASSERT_TRUE(shell.Control().Idle());
    EXPECT_TRUE(ModeButtonShown(shell));
}

}  // namespace
}  // namespace oz::test
