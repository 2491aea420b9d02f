// The shell's start-up: the stored settings applied to the board, touch calibration, the
// storage card's wait and its write protection, a second shell, the wallpaper and the menu as
// drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "oz/unit/board_protocol.h"
#include "shell_screens.h"
#include "wait_until.h"

namespace fs = std::filesystem;

namespace oz::test {
namespace {

// How many times the threads of a process went to sleep of their own accord and were woken.
long Wakeups(DWORD pid)
{
    long total = 0;
    const std::string key = "voluntary_ctxt_switches:";
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.compare(0, key.size(), key) == 0) total += std::stol(line.substr(key.size()));
    }
    return total;
}

// The home menu with nothing to do sleeps: none of the shell's threads wakes to look for work
// (a change of the storage, a frame to send) while nothing happens.
TEST(Startup, TheIdleMenuSleeps)
{
    ShellUnit shell(kNoPrograms);
    shell.StartShell();
    ASSERT_TRUE(shell.Control().Idle());
    // The last frame of the start-up may still be on its way: settled once 100 ms pass without a
    // wake-up (a shell that never settles fails below all the same).
    long before = 0;
    oz::test::WaitSteady([&] { return Wakeups(shell.ShellPid()); }, before,
                         {.limit = {}, .pause = std::chrono::milliseconds(100), .looks = 51});
    // Real time (the unit's clock stands still), long enough for a thread that looks in turns
    // to look many times; there is nothing to wait for.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(Wakeups(shell.ShellPid()) - before, 0);
}

TEST(Startup, AppliesTheStoredSettingsToTheBoard)
{
    struct Case {
        const char* name;
        std::map<std::u16string, uint32_t> stored;  // "OZSETUP" values ("EQUALIZER" is OZAUDIO's)
        std::map<std::string, uint32_t> board;
    };
    // clang-format off
    const Case cases[] = {
        {"defaults", {},
         {{"backlight", 255}, {"fm on", 1}, {"fm frequency", 107900}, {"fm level", 1}, {"dual display", 1},
          {"line 88", 1}, {"remote enable", 1}, {"output enable 2", 1}, {"layer 0 display 1", 0}, {"equalizer", 0}}},
        {"stored", {{u"BrightnessOut", 2}, {u"Output", 1}, {u"FMT frequency", 88100}, {u"FMT level", 3},
                    {u"EQUALIZER", 2}, {u"DualDisplay", 0}},
         {{"backlight", 50}, {"fm on", 1}, {"fm frequency", 88100}, {"fm level", 3}, {"dual display", 0},
          {"equalizer", 2}}},
        {"speakers only", {{u"Output", 0}, {u"BrightnessOut", 0}}, {{"backlight", 20}, {"fm on", 0}}},
        {"level out of range", {{u"BrightnessOut", 9}}, {{"backlight", 255}}},
        // The stored audio state reaches the codec at boot: mute, the volume's register and the
        // FM line.
        {"muted", {{u"Mute", 1}, {u"Volume", 2}}, {{"mute", 1}, {"codec reg 9", 0x8000}}},
        {"volume", {{u"Mute", 0}, {u"Volume", 2}}, {{"mute", 0}, {"codec reg 7", 0x1900}, {"codec reg 9", 0x0800}}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShellUnit shell(kNoPrograms);
        for (const auto& [name, value] : c.stored)
            shell.Control().SetNumber(name == u"EQUALIZER" ? u"OZAUDIO" : u"OZSETUP", name, value);
        shell.StartShell();
        for (const auto& [name, value] : c.board) EXPECT_EQ(shell.Control().BoardValue(name), value) << name;
        EXPECT_EQ(shell.Control().GetNumber(u"OZSETUP", u"earphone"), 0u) << "the earphone line is stored";
    }
}

std::optional<uint32_t> CalibrationFlag()
{
    HKEY key = nullptr;
    if (::RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"\\HARDWARE\\DEVICEMAP\\TOUCH", 0, 0, &key) != ERROR_SUCCESS) return {};
    DWORD value = 0, size = sizeof value, type = 0;
    const LONG result = ::RegQueryValueEx(key, u"CalFlag", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    ::RegCloseKey(key);
    return result == ERROR_SUCCESS ? std::optional<uint32_t>(value) : std::nullopt;
}

TEST(Startup, CalibratesATouchScreenThatNeedsItAndWaitsForTheTool)
{
    ShellUnit shell(kNoPrograms, /*calibrated=*/false);
    shell.LayAt("\\Windows\\TClaunch.exe", oz::test::Program());
    ASSERT_FALSE(shell.Control().GetNumber(u"OZMAIN", u"NEEDTOUCHCAL").has_value());
    shell.LaunchShell();
    ASSERT_TRUE(shell.WaitWindow(u"TClaunch", false, 100));
    // The shell clears the flag once the tool is started, which may show its window first.
    EXPECT_TRUE(shell.WaitUntil([] { return CalibrationFlag() == 0u; }));
    EXPECT_FALSE(shell.Control().GetNumber(u"OZMAIN", u"NEEDTOUCHCAL").has_value()) << "the shell waits for the tool";
    ::PostMessage(::FindWindow(nullptr, u"TClaunch"), WM_CLOSE, 0, 0);
    EXPECT_TRUE(shell.WaitUntil([&] { return shell.Control().GetNumber(u"OZMAIN", u"NEEDTOUCHCAL") == 0u; }, 100));
}

TEST(Startup, WithoutTheCalibrationToolTheFlagStays)
{
    ShellUnit shell(kNoPrograms);
    shell.Control().SetNumber(u"OZMAIN", u"NEEDTOUCHCAL", 1);
    shell.StartShell();
    EXPECT_EQ(shell.Control().GetNumber(u"OZMAIN", u"NEEDTOUCHCAL"), 1u);
    EXPECT_FALSE(CalibrationFlag().has_value());
}

TEST(Startup, ACardThatNeverMountsHoldsStartUpForTenSeconds)
{
    ShellUnit shell({"OzVol"});
    // The detect line reports a card, but its folder stays empty.
    shell.Control().BoardInput(oz::unit::board::kBoardLine, false, 45);
    shell.LaunchShell();
    // The wait begins once the detect line was read; the volume overlay hears of the last step
    // of start-up.
    ASSERT_TRUE(shell.WaitUntil([&] {
        for (const auto& request : shell.Control().Log("TBT0:"))
            if (!request.input.empty() && request.input[0] == 45) return true;
        return false;
    }));
    // The clock moves only while the shell sleeps between two looks at the slot, so that every
    // step is one it waited through.
    const auto sleeping = [&] { return shell.WaitUntil([&] { return shell.ShellSleeps(); }); };
    ASSERT_TRUE(sleeping());
    // The shell starts the overlay first thing but does not wait for it, and tells it only if its
    // window exists: on a loaded machine the wait could otherwise end before the window came.
    ASSERT_TRUE(shell.WaitWindow(u"OzVol"));
    const uint64_t waiting = shell.Control().ClockAdvance(9999) - 9999;
    ASSERT_TRUE(sleeping());
    EXPECT_EQ(shell.Count("OzVol", "msg OZ:MSG:M_VOLUME_SHOW 0 0"), 0u) << "start-up went on before 10 s";
    // The last sleep of the wait ends within its 10 ms.
    const uint64_t held = shell.Control().ClockAdvance(10);
    ASSERT_TRUE(shell.WaitLogged("OzVol", "msg OZ:MSG:M_VOLUME_SHOW 0 0"));
    EXPECT_GE(shell.Log("OzVol").back().time, waiting + 10000);
    EXPECT_LE(shell.Log("OzVol").back().time, held);
}

TEST(Startup, AWriteProtectedCardShowsTheCriticalBoxUntilItCloses)
{
    ShellUnit shell({"OzVol"});
    shell.Control().BoardInput(oz::unit::board::kBoardSdCard, true);
    std::ofstream(shell.Root() / "SDMMC Card" / "a.txt") << "x";
    shell.Control().BoardInput(oz::unit::board::kBoardSdLock, true);
    shell.LaunchShell();
    ASSERT_TRUE(shell.WaitWindow(u"OzMessage", false, 10));
    ASSERT_TRUE(shell.Control().Idle());
    EXPECT_EQ(shell.Count("OzVol", "msg OZ:MSG:M_VOLUME_SHOW 0 0"), 0u) << "start-up waits for the box";
    // The overlay hears of the last step only if its window exists by then, which the shell does
    // not wait for: on a loaded machine the box could otherwise close before the window came.
    ASSERT_TRUE(shell.WaitWindow(u"OzVol"));
    ::PostMessage(::FindWindow(nullptr, u"OzMessage"), WM_CLOSE, 0, 0);
    EXPECT_TRUE(shell.WaitLogged("OzVol", "msg OZ:MSG:M_VOLUME_SHOW 0 0"));
}

// The channel file as the unit's image ships it (zeros until the first scan is saved), or none at
// all, is no damaged file; one whose copies both fail their check is.
TEST(Startup, OnlyADamagedChannelFileIsLoggedAsCorrupted)
{
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"shipped image", std::string(65536, '\0')}, {"missing", std::nullopt}, {"damaged", std::string(65536, 'x')}};
    for (const auto& [what, contents] : cases) {
        SCOPED_TRACE(what);
        ShellUnit shell(kNoPrograms);
        if (contents) std::ofstream(shell.Root() / "NAND Flash" / "dmb.chi", std::ios::binary) << *contents;
        shell.StartShell();
        std::ifstream in(shell.Root() / ".board" / "debug.log", std::ios::binary);
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(log.find("dmb.chi file corrupted") != std::string::npos, std::string(what) == "damaged") << log;
    }
}

TEST(Startup, ASecondShellHandsOverAndEnds)
{
    ShellUnit shell(kNoPrograms);
    shell.StartShell();
    PROCESS_INFORMATION second{};
    ASSERT_TRUE(::CreateProcess(u"\\NAND Flash\\OzMain.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                nullptr, &second));
    EXPECT_EQ(::WaitForSingleObject(second.hProcess, 30000), WAIT_OBJECT_0);
    DWORD code = 1;
    ::GetExitCodeProcess(second.hProcess, &code);
    EXPECT_EQ(code, 0u);
    ::CloseHandle(second.hThread);
    ::CloseHandle(second.hProcess);
    size_t shells = 0;
    for (const auto& w : shell.Control().Windows()) shells += w.title == "OzMain";
    EXPECT_EQ(shells, 1u);
}

// The shell's window carries the application icon as its big and its small icon.
TEST(Startup, TheShellsWindowCarriesTheApplicationIcon)
{
    ShellUnit shell(kNoPrograms);
    shell.StartShell();
    const LRESULT big = ::SendMessage(shell.Shell(), WM_GETICON, ICON_BIG, 0);
    EXPECT_NE(big, 0);
    EXPECT_EQ(::SendMessage(shell.Shell(), WM_GETICON, ICON_SMALL, 0), big);
}

TEST(Startup, AWindowOfAnotherProgramTitledLikeTheShellDoesNotKeepItFromRunning)
{
    ShellUnit shell(kNoPrograms);
    const HWND impostor = ImpostorWindow(u"OzMain");
    ASSERT_NE(impostor, nullptr);
    const auto shells = [&] {
        size_t n = 0;
        for (const auto& w : shell.Control().Windows()) n += w.title == "OzMain";
        return n;
    };
    shell.LaunchShell();
    // The shell makes its own window beside it: it got past its single-instance check.
    EXPECT_TRUE(shell.WaitUntil([&] { return shells() == 2; }));
    ::DestroyWindow(impostor);
}

TEST(Startup, TheHomeMenuMatchesItsReferenceAndAMissingWallpaperFallsBack)
{
    ShellUnit shell(kNoPrograms);
    shell.StartShell();
    const auto menu = shell.Control().Screenshot();
    EXPECT_TRUE(ScreenMatchesReference(shell, "home_menu"));

    // Wallpaper 2 ("screensaver3.bmp") without its file: the shell shows wallpaper 0, so the
    // screen is the same.
    shell.KillShell();
    ASSERT_TRUE(fs::remove(shell.Root() / "NAND Flash" / "skin" / "OzMain" / "screensaver3.bmp"));
    shell.Control().SetNumber(u"OZSETUP", u"ScreenSaver", 2);
    shell.StartShell();
    EXPECT_TRUE(shell.Control().Screenshot().pixels == menu.pixels);
    // An index out of the table is wallpaper 0 too.
    shell.KillShell();
    shell.Control().SetNumber(u"OZSETUP", u"ScreenSaver", 77);
    shell.StartShell();
    EXPECT_TRUE(shell.Control().Screenshot().pixels == menu.pixels);
}

}  // namespace
}  // namespace oz::test
