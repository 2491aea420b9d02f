// unitctl against a running unit: its commands, outputs and exit statuses.
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>

#include "oz/display/png.h"
#include "oz/unit/window_protocol.h"
#include "oztestunit.h"

namespace oz::unitctl {
namespace {

using oz::test::ProgramResult;
using oz::test::RawClient;
using oz::test::RunProgram;
using oz::test::TestUnit;
using oz::test::TestUnitOptions;
using oz::test::UnitctlProgram;

// gtest builds a new fixture for each test, so each test gets its own TestUnit. Run runs the
// unitctl program against it.
class UnitctlTest : public ::testing::Test {
protected:
    ProgramResult Run(const std::vector<std::string>& args) { return m_unit.Unitctl(args); }
    TestUnit m_unit;
};

// Each case sets a value with one spelling of the section and reads it back with another, so
// sections match regardless of case. Numbers are decimal or 0x-hex: "0xFFFFFFFF" prints
// 4294967295, "0X1f" prints 31 (16+15), and "010" stays 10 rather than octal 8.
TEST_F(UnitctlTest, SettingsRoundTripAsPlainOutput)
{
    const struct {
        std::vector<std::string> set;
        std::vector<std::string> get;
        std::string printed;
    } cases[] = {
        {{"setting", "set", "OzSetup", "Volume", "12"}, {"setting", "get", "OZSETUP", "Volume"}, "12\n"},
        {{"setting", "set", "OzSetup", "Mask", "0xFFFFFFFF"}, {"setting", "get", "ozsetup", "Mask"}, "4294967295\n"},
        // Decimal as the help says, leading zero or not.
        {{"setting", "set", "OzSetup", "Leading", "010"}, {"setting", "get", "OZSETUP", "Leading"}, "10\n"},
        {{"setting", "set", "OzSetup", "Hex", "0X1f"}, {"setting", "get", "OZSETUP", "Hex"}, "31\n"},
        {{"setting", "set", "OZMAIN", "APPSTATE", "--string", "0;3;"},
         {"setting", "get", "OzMain", "APPSTATE"},
         "0;3;\n"},
        {{"setting", "set", "OzAudio", "PLAYED PATH", "--string", "\\SDMMC Card\\노래 1.mp3"},
         {"setting", "get", "OZAUDIO", "PLAYED PATH"},
         "\\SDMMC Card\\노래 1.mp3\n"},
        {{"setting", "set", "OzText", "Empty", "--string", ""}, {"setting", "get", "OzText", "Empty"}, "\n"},
        // A text that looks like a number stays a text.
        {{"setting", "set", "OzText", "Digits", "--string", "42"}, {"setting", "get", "OzText", "Digits"}, "42\n"},
    };
    // Every case writes before it reads, in table order.
    for (const auto& c : cases) {
        const auto set = Run(c.set);
        EXPECT_EQ(set.status, kExitOk) << set.err;
        const auto get = Run(c.get);
        EXPECT_EQ(get.status, kExitOk) << get.err;
        EXPECT_EQ(get.out, c.printed);
    }
    // The library's Get must keep the types the command line chose: "42" written with --string is
    // still text, and Volume is a number.
    EXPECT_EQ(m_unit.Control().Get(u"OZTEXT", u"Digits"), SettingValue(std::u16string(u"42")));
    EXPECT_EQ(m_unit.Control().Get(u"OZSETUP", u"Volume"), SettingValue(12u));
}

// The value is absent, so stdout must stay empty. The message must name the value and the section
// as they were typed.
TEST_F(UnitctlTest, AMissingValueIsAClearFailure)
{
    const auto get = Run({"setting", "get", "OZSETUP", "Nothing"});
    EXPECT_EQ(get.status, kExitFailed);
    EXPECT_TRUE(get.out.empty());
    EXPECT_NE(get.err.find("no value \"Nothing\" in section \"OZSETUP\""), std::string::npos) << get.err;
}

// The unit is stopped first. Ping, a settings read and a log read must each exit with the
// not-running status.
TEST_F(UnitctlTest, ANotRunningUnitIsAClearFailure)
{
    m_unit.Stop();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"ping"}, {"setting", "get", "OZSETUP", "Volume"}, {"log"}}) {
        const auto result = Run(args);
        EXPECT_EQ(result.status, kExitNotRunning) << args[0];
        EXPECT_NE(result.err.find("not running"), std::string::npos) << result.err;
    }
}

// What unitctl says when it cannot do what it was asked: only a unit that is not running
// exits with 3; a connection the socket refused and a store that is full say what happened.
TEST_F(UnitctlTest, EveryFailureSaysWhatHappened)
{
    const auto socket = m_unit.Socket().string();
    const auto unitctl = UnitctlProgram().string();
    std::ofstream(m_unit.Scratch() / "a file") << "not a folder";
    // The parent of this socket path is a regular file, so connecting fails with ENOTDIR, not
    // ENOENT.
    const auto throughFile = (m_unit.Scratch() / "a file" / "unitd.sock").string();
    // Root passes every permission check: the refused connection is one of another user's then.
    const bool root = ::geteuid() == 0;
    if (!root) std::filesystem::permissions(m_unit.Socket(), std::filesystem::perms::none);
    // Nobody must reach the program and its platform library, which a build under a folder only
    // its owner may enter (a clone in `mktemp -d`) keeps from it: both go where anyone may read.
    std::filesystem::path reachable;
    // The copies go into a fresh mkdtemp folder opened for others to read and enter, so the other
    // user can load the program and its library.
    if (root) {
        char folder[] = "/tmp/unitctl-nobody-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        reachable = folder;
        std::filesystem::permissions(reachable, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                    std::filesystem::perms::group_exec |
                                                    std::filesystem::perms::others_read |
                                                    std::filesystem::perms::others_exec);
        const auto built = UnitctlProgram();
        std::filesystem::copy_file(built, reachable / "unitctl");
        std::filesystem::copy_file(built.parent_path().parent_path() / "lib" / "libozplatform.so",
                                   reachable / "libozplatform.so");
    }
    // setpriv switches to uid and gid 65534 with no extra groups. env then sets LD_LIBRARY_PATH so
    // the copied program loads the copied library.
    const std::vector<std::string> asNobody = {"--reuid=65534",
                                               "--regid=65534",
                                               "--clear-groups",
                                               "/usr/bin/env",
                                               "LD_LIBRARY_PATH=" + reachable.string(),
                                               (reachable / "unitctl").string(),
                                               "--socket",
                                               socket,
                                               "ping"};
    const struct {
        const char* what;
        std::function<ProgramResult()> run;
        int status;
        const char* says;
    } cases[] = {
        {"a socket path through a file",
         [&] {
             return RunProgram(unitctl, {"--socket", throughFile, "ping"});
         },
         kExitFailed, "Not a directory"},
        {"a socket this user may not use",
         [&] {
             return root ? RunProgram("/usr/bin/setpriv", asNobody) : RunProgram(unitctl, {"--socket", socket, "ping"});
         },
         kExitFailed, "Permission denied"},
        {"no socket at all",
         [&] {
             // No file at this path gives ENOENT, which is the one case that exits with the
             // not-running status.
             return RunProgram(unitctl, {"--socket", socket + ".none", "ping"});
         },
         kExitNotRunning, "not running"},
    };
    for (const auto& c : cases) {
        const auto result = c.run();
        EXPECT_EQ(result.status, c.status) << c.what << ": " << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << c.what << ": " << result.err;
    }
    // Gives the owner read and write back so the fixture can reach the socket again.
    if (!root)
        std::filesystem::permissions(m_unit.Socket(),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    if (!reachable.empty()) std::filesystem::remove_all(reachable);
}

// The unit is stopped so the store file can be written before it starts again.
TEST_F(UnitctlTest, AFullStoreIsSaidToBeFull)
{
    // As many values as a store may hold, in place before the unit starts.
    m_unit.Stop();
    {
        std::ofstream store(m_unit.BoardFolder() / "settings.store");
        store << "oz-settings 1\n[\"S\"]\n";
        // Writes 4096 number values, v0 to v4095, each set to 1, in the file format the store
        // uses.
        for (int i = 0; i < 4096; ++i) store << "\"v" << i << "\"=dword:00000001\n";
        store << "end 4096\n";
    }
    m_unit.Start();
    // A 4097th value must be refused with a message, while the test expects an existing value such
    // as v7 to still change.
    const auto refused = Run({"setting", "set", "S", "one more", "1"});
    EXPECT_EQ(refused.status, kExitFailed);
    EXPECT_NE(refused.err.find("the settings store is full"), std::string::npos) << refused.err;
    // A value it holds still changes.
    EXPECT_EQ(Run({"setting", "set", "S", "v7", "2"}).status, kExitOk);
    EXPECT_EQ(Run({"setting", "get", "S", "v7"}).out, "2\n");
}

// Each line is malformed: a negative number, 4294967296 (one above the largest uint32), trailing
// letters, a bare or signed hex prefix, a missing text, a missing name, an unknown on/off word, a
// code that is not a number, a 64-character section, a 256-character text, missing or bad
// coordinates, key names or flags, a negative clock step, a bad or missing time-out, and a
// screenshot with no file.
TEST_F(UnitctlTest, BadCommandLinesShowTheUsage)
{
    for (const std::vector<std::string>& args : {
             std::vector<std::string>{},
             {"bogus"},
             {"setting", "set", "S", "v", "-1"},
             {"setting", "set", "S", "v", "4294967296"},
             {"setting", "set", "S", "v", "12abc"},
             {"setting", "set", "S", "v", "0x"},
             {"setting", "set", "S", "v", "0x-5"},
             {"setting", "set", "S", "v", "09z"},
             {"setting", "set", "S", "v", "--string"},
             {"setting", "get", "S"},
             {"fail", "TBT0:", "0xE2002464", "maybe"},
             {"fail", "TBT0:", "code", "on"},
             {"setting", "set", std::string(64, 's'), "v", "1"},
             {"setting", "set", "S", "v", "--string", std::string(256, 't')},
             {"tap", "1"},
             {"tap", "x", "2"},
             {"key", "F25"},
             {"key", "F10", "--sideways"},
             {"key", "0x100"},
             {"event", "0x2000"},
             {"clock", "advance", "-5"},
             {"wait-window", "OzMain", "--timeout", "soon"},
             {"screenshot"},
             {"idle", "--timeout"},
         }) {
        const auto result = Run(args);
        EXPECT_EQ(result.status, kExitUsage) << (args.empty() ? "(none)" : args[0]);
        EXPECT_FALSE(result.err.empty());
    }
    // Asking for help is not a usage error.
    EXPECT_EQ(Run({"--help"}).status, kExitOk);
}

// The pid in ping's output must be the unit's process.
TEST_F(UnitctlTest, PingAnswersWithTheUnitsProcess)
{
    const auto ping = Run({"ping"});
    EXPECT_EQ(ping.status, kExitOk) << ping.err;
    EXPECT_NE(ping.out.find("pid " + std::to_string(m_unit.Pid())), std::string::npos) << ping.out;
}

// The failure is switched on with a lowercase device name, so device names match regardless of
// case.
TEST_F(UnitctlTest, FailInjectionMakesRequestsFailUntilLifted)
{
    ASSERT_EQ(Run({"setting", "set", "OzSetup", "Volume", "5"}).status, kExitOk);
    ASSERT_EQ(Run({"fail", "tbt0:", "0xE2002464", "on"}).status, kExitOk);
    const auto failed = Run({"setting", "get", "OZSETUP", "Volume"});
    EXPECT_EQ(failed.status, kExitFailed);
    // The read fails with the error number the injected failure uses, both on the command line and
    // through the library.
    EXPECT_NE(failed.err.find("error 31"), std::string::npos) << failed.err;
    EXPECT_THROW(m_unit.Control().GetNumber(u"OZSETUP", u"Volume"), RequestError);
    // Writes are another code: they still work.
    EXPECT_EQ(Run({"setting", "set", "OzSetup", "Volume", "6"}).status, kExitOk);

    // After the failure is lifted, the read returns 6, the value written while reads were failing.
    ASSERT_EQ(Run({"fail", "TBT0:", "3791660132", "off"}).status, kExitOk);  // the same code in decimal
    EXPECT_EQ(Run({"setting", "get", "OZSETUP", "Volume"}).out, "6\n");
}

TEST_F(UnitctlTest, TheLogShowsEveryRequestWithItsInput)
{
    ASSERT_EQ(Run({"setting", "set", "OzSetup", "Volume", "5"}).status, kExitOk);
    // Nothing is expected to answer NONE0:, and the log must still record the request and its
    // failure.
    m_unit.Control().Request("NONE0:", 7, std::vector<uint8_t>{0xAB}, 0);
    const auto all = Run({"log"});
    ASSERT_EQ(all.status, kExitOk) << all.err;
    // "OzSetup" as UTF-16 opens the record.
    EXPECT_NE(all.out.find("TBT0: 0xE2002468 ok input 772 bytes: 4f007a00530065007400750070000000"), std::string::npos)
        << all.out;
    EXPECT_NE(all.out.find("NONE0: 0x00000007 failed 2 input 1 bytes: ab"), std::string::npos) << all.out;

    // Filters the log by device, again regardless of case.
    const auto some = Run({"log", "none0:"});
    EXPECT_EQ(some.out.find("TBT0:"), std::string::npos) << some.out;
    EXPECT_NE(some.out.find("NONE0:"), std::string::npos) << some.out;
}

TEST_F(UnitctlTest, LogPagesThroughMoreThanOneMessage)
{
    // More logged input than one reply carries: the library asks again until it has all.
    const std::vector<uint8_t> input(1000, 0x11);
    // Logs 300 requests of 1000 input bytes each, with codes 0x1000 to 0x112B.
    for (int i = 0; i < 300; ++i) m_unit.Control().Request("TBT0:", 0x1000 + static_cast<uint32_t>(i), input, 0);
    const auto log = m_unit.Control().Log("TBT0:");
    ASSERT_EQ(log.size(), 300u);
    // Codes in order show the pages were joined oldest first with nothing lost or repeated.
    for (size_t i = 0; i < log.size(); ++i) ASSERT_EQ(log[i].code, 0x1000 + i);
    // Entries after index 149 are the remaining 150, indices 150 to 299.
    EXPECT_EQ(m_unit.Control().Log("TBT0:", log[149].sequence).size(), 150u);
}

TEST_F(UnitctlTest, TheTraceShowsEveryMessageOnBothSides)
{
    // unitd traces when started with the variable; so does any client.
    ::setenv("OZ_UNIT_TRACE", "1", 1);
    m_unit.Stop();
    m_unit.Start();
    const auto result = Run({"setting", "get", "OZSETUP", "Volume"});
    ::unsetenv("OZ_UNIT_TRACE");
    // The client's trace goes to its stderr: the Hello with the protocol version is message 1, and
    // the settings read's reply is message 2 with a 516-byte output.
    const std::string hello = "-> Hello id=1 {version=" + std::to_string(unit::kProtocolVersion);
    EXPECT_NE(result.err.find(hello), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("<- DeviceReply id=2 {result=1, error=0, output=<516 bytes"), std::string::npos)
        << result.err;
    // unitd's side of the same exchange appears in the unit's own log.
    const std::string log = m_unit.LogText();
    EXPECT_NE(log.find("oz-trace [unitd] <- client"), std::string::npos) << log;
    EXPECT_NE(log.find("DeviceRequest id=2 {device=\"TBT0:\", code=0xE2002464"), std::string::npos) << log;
}

// The window system's commands, against a unit with a manual clock and one window-system thread
// that this test speaks for.
class UnitctlWindowTest : public ::testing::Test {
protected:
    ProgramResult Run(const std::vector<std::string>& args) { return m_unit.Unitctl(args); }
    TestUnit m_unit{TestUnitOptions{}};
    // A raw client speaking as thread 100 of this test process, so windows it creates belong to
    // that pid and tid.
    RawClient m_thread{m_unit.Socket(), 100};
};

TEST_F(UnitctlWindowTest, WindowsAreListedAndWaitedFor)
{
    const auto created = m_thread.Call<unit::WindowCreateReply>(
        unit::WindowCreate{"OzMainClass", "OzMain", unit::kStyleVisible, 0, 0, 0, 0, 10, 20, 300, 200});
    const auto list = Run({"windows"});
    ASSERT_EQ(list.status, kExitOk) << list.err;
    // The list line carries the creator's pid and tid, the position and size, the visibility and z
    // order.
    EXPECT_NE(list.out.find("pid " + std::to_string(::getpid()) + " tid 100 10,20 300x200 visible z 0"),
              std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("\"OzMain\" class \"OzMainClass\""), std::string::npos) << list.out;
    char handle[16];
    // Formats the handle the way wait-window prints it: 0x and eight uppercase hex digits.
    std::snprintf(handle, sizeof handle, "0x%08X", created.state.hwnd);
    const auto found = Run({"wait-window", "OzMain", "--timeout", "5"});
    EXPECT_EQ(found.status, kExitOk);
    EXPECT_EQ(found.out, std::string(handle) + "\n");
    // The window still exists, so waiting 0.05 seconds for it to go must fail.
    const auto stays = Run({"wait-window", "OzMain", "--gone", "--timeout", "0.05"});
    EXPECT_EQ(stays.status, kExitFailed);
    EXPECT_NE(stays.err.find("did not go"), std::string::npos) << stays.err;
    m_thread.Call<unit::WindowDestroyedReply>(unit::WindowDestroyed{created.state.hwnd});
    // Once the window is reported destroyed, waiting for it to go succeeds at once.
    EXPECT_EQ(Run({"wait-window", "OzMain", "--gone"}).status, kExitOk);
}

TEST_F(UnitctlWindowTest, TouchesKeysAndEventsReachTheWindowsThread)
{
    const uint32_t main = m_thread
                              .Call<unit::WindowCreateReply>(unit::WindowCreate{"Dialog", "OzMain", unit::kStyleVisible,
                                                                                0, 0, 0, 0, 0, 0, 800, 480})
                              .state.hwnd;
    // Focus goes to the window so that key events reach its thread.
    m_thread.Call<unit::FocusSetReply>(unit::FocusSet{main});
    const struct {
        std::vector<std::string> args;
        uint32_t msg;
        uint64_t wParam;
    } cases[] = {
        {{"tap", "12", "34"}, unit::kWmLButtonDown, unit::kMkLButton},
        {{"press", "5", "6"}, unit::kWmLButtonDown, unit::kMkLButton},
        {{"move", "7", "8"}, unit::kWmMouseMove, unit::kMkLButton},
        {{"release", "7", "8"}, unit::kWmLButtonUp, 0},
        {{"key", "f10", "--down"}, unit::kWmKeyDown, 0x79},
        {{"key", "VK_NUMPAD3", "--up"}, unit::kWmKeyUp, 0x63},
        {{"key", "0x0D"}, unit::kWmKeyDown, 0x0D},
    };
    // Only the first event after each command is checked, so a tap shows its press. Events left
    // over from the previous case are dropped before each command.
    for (const auto& c : cases) {
        m_thread.DropEvents();
        const auto result = Run(c.args);
        ASSERT_EQ(result.status, kExitOk) << c.args[0] << ": " << result.err;
        const auto input = m_thread.Take<unit::InputEvent>();
        ASSERT_TRUE(input) << c.args[0];
        EXPECT_EQ(input->msg, c.msg) << c.args[0];
        EXPECT_EQ(input->wParam, c.wParam) << c.args[0];
    }
    // The registered message's id is how the posted event is recognised among the thread's
    // messages.
    const uint32_t id = m_thread.Call<unit::MessageRegisterReply>(unit::MessageRegister{"DMSYS:MSG:EVENT"}).id;
    ASSERT_EQ(Run({"event", "0x2000", "0x790000"}).status, kExitOk);
    const auto event = m_thread.Take<unit::MessagePosted>([&](const unit::MessagePosted& m) { return m.msg == id; });
    ASSERT_TRUE(event);
    EXPECT_EQ(event->wParam, 0x2000u);
    EXPECT_EQ(event->lParam, 0x790000);
}

TEST_F(UnitctlWindowTest, TheClockScreenshotsAndTheIdleBarrier)
{
    // A fresh unit's manual clock reads exactly the step after one advance.
    const auto advanced = Run({"clock", "advance", "1500"});
    EXPECT_EQ(advanced.status, kExitOk) << advanced.err;
    EXPECT_EQ(advanced.out, "1500\n");
    EXPECT_EQ(Run({"idle", "--timeout", "30"}).status, kExitOk);
    const auto file = m_unit.Scratch() / "screen.png";
    ASSERT_EQ(Run({"screenshot", file.string()}).status, kExitOk);
    // The PNG written by the command and the pixels from the library must both be the full 800x480
    // screen.
    const auto picture = display::ReadPng(file);
    EXPECT_EQ(picture.width, 800);
    EXPECT_EQ(picture.height, 480);
    const auto pixels = m_unit.Control().Screenshot();
    EXPECT_EQ(pixels.width, 800);
    EXPECT_EQ(pixels.At(799, 479), 0) << "nothing on the screen yet: black";
}

// One line a placement, oldest first, in the form the help gives.
TEST_F(UnitctlWindowTest, ThePlaneListsEachPlacementOnALine)
{
    const uint32_t hwnd = m_thread
                              .Call<unit::WindowCreateReply>(unit::WindowCreate{"Player", "VUDARU", unit::kStyleVisible,
                                                                                0, 0, 0, 0, 100, 40, 400, 300})
                              .state.hwnd;
    // A second raw client speaks as thread 101 and plays the renderer.
    RawClient renderer(m_unit.Socket(), 101);
    ASSERT_EQ(renderer.Call<unit::VideoPictureOpenReply>(unit::VideoPictureOpen{4, 2}).error, 0u);
    EXPECT_EQ(Run({"plane"}).out, "") << "nothing shown yet";
    // The clock is advanced between shows so that the two placements carry unit-ms 250 and 500.
    m_unit.Control().ClockAdvance(250);
    ASSERT_EQ(renderer.Call<unit::VideoPictureShowReply>(unit::VideoPictureShow{hwnd, {0, 0, 400, 300}}).error, 0u);
    m_unit.Control().ClockAdvance(250);
    // Window 0 with a target starting at x -10 is cut to the screen: 20x20 at -10,0 shows as 10x20
    // at 0,0.
    ASSERT_EQ(renderer.Call<unit::VideoPictureShowReply>(unit::VideoPictureShow{0, {-10, 0, 20, 20}}).error, 0u);
    // Real time cannot be predicted, so the expected line takes it from the library.
    const uint64_t realUs = m_unit.Control().PlaneStamps().at(0).realUs;
    const auto plane = Run({"plane"});
    ASSERT_EQ(plane.status, kExitOk) << plane.err;
    char first[64];
    std::snprintf(first, sizeof first, "ended pid %d window 0x%08X ", ::getpid(), hwnd);
    // The earlier placement is listed first as ended. The program is this test process, because
    // the renderer client runs in it.
    EXPECT_EQ(plane.out.substr(0, plane.out.find('\n') + 1),
              std::string(first) + "target 100,40 400x300 shown 100,40 400x300 unit-ms 250 real-us " +
                  std::to_string(realUs) + " program \"" + program_invocation_short_name + "\" title \"VUDARU\"\n");
    EXPECT_NE(plane.out.find("\nshowing pid " + std::to_string(::getpid()) +
                             " window 0x00000000 target -10,0 20x20 shown 0,0 10x20 unit-ms 500 real-us "),
              std::string::npos)
        << plane.out;
    // A placement with no window has an empty title.
    EXPECT_NE(plane.out.find("\" title \"\"\n"), std::string::npos) << plane.out;
}

}  // namespace
}  // namespace oz::unitctl
