// The "\Windows\" tools: the calibration INI on its own, and the programs on a private headless
// unit, laid at their device paths and started as the shell starts them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "TClaunchTargets.h"
#include "ToolConfig.h"
#include "ozafx.h"
#include "oztestunit.h"

namespace fs = std::filesystem;

namespace {

using tools::ParseToolConfig;
using tools::ToolResult;

TEST(ToolConfig, ReadsTheResultOfItsOwnSection)
{
    struct Case {
        const char* text;
        ToolResult result;
        size_t problems;
    };
    // The cases trace the parser's rules: empty text gives the default Done; '[tclaunch]' and
    // 'HANG' match without regard to case and '; stuck' is a comment; a Result in another section
    // is passed over; 'maybe' and a line without '=' each add one problem and keep Done; a line
    // starting '#' is a comment; and '[TClaunch' without its ']' is no header, so its Result is
    // never read.
    const Case cases[] = {
        {"", ToolResult::Done, 0},
        {"[TClaunch]\nResult=fail\n", ToolResult::Fail, 0},
        {"[tclaunch]\r\n  result = HANG ; stuck\r\n", ToolResult::Hang, 0},
        {"[Other]\nResult=fail\n[TClaunch]\nResult=done\n", ToolResult::Done, 0},
        {"[Other]\nResult=fail\n", ToolResult::Done, 0},
        {"[TClaunch]\nResult=maybe\n", ToolResult::Done, 1},
        {"[TClaunch]\nResult\n# Result=fail\n", ToolResult::Done, 1},
        {"[TClaunch\nResult=fail\n", ToolResult::Done, 0},  // no section header: not ours
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto config = ParseToolConfig(c.text, "TClaunch");
        EXPECT_EQ(config.result, c.result);
        EXPECT_EQ(config.problems.size(), c.problems);
    }
}

class Tools : public ::testing::Test {
protected:
    // Each test gets a fresh TestUnit used by this process, with the three built tools linked into
    // the unit's Windows folder under their device names, so CreateProcess with a device path
    // starts them.
    void SetUp() override
    {
        m_unit = std::make_unique<oz::test::TestUnit>();
        m_unit->UseInThisProcess();
        fs::create_directories(m_unit->Root() / "Windows");
        for (const auto& [name, built] :
             {std::pair{"TClaunch.exe", OZ_TCLAUNCH}, std::pair{"capturecom.exe", OZ_CAPTURECOM},
              std::pair{"explorer.exe", OZ_EXPLORER}})
            fs::create_symlink(built, m_unit->Root() / "Windows" / name);
    }
    void TearDown() override
    {
        // A process still held here, such as the hanging TClaunch, is killed with exit code 9 and
        // its handles closed.
        if (m_process.hProcess) {
            TerminateProcess(m_process.hProcess, 9);
            CloseHandle(m_process.hProcess);
            CloseHandle(m_process.hThread);
        }
    }

    oz::unitctl::UnitControl& Control() { return m_unit->Control(); }

    // Writes TClaunch.ini beside the linked TClaunch.exe, where the tool reads it when it makes
    // its window.
    void WriteIni(const std::string& text) { std::ofstream(m_unit->Root() / "Windows" / "TClaunch.ini") << text; }
    void Start(const char16_t* program)
    {
        ASSERT_TRUE(CreateProcess(program, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &m_process));
    }
    DWORD ExitCode()
    {
        // Waits without limit, so a tool that never ends stalls the test here.
        EXPECT_EQ(WaitForSingleObject(m_process.hProcess, INFINITE), WAIT_OBJECT_0);
        DWORD code = 0;
        GetExitCodeProcess(m_process.hProcess, &code);
        return code;
    }
    // Polls without waiting: true only if the process has already ended.
    bool Ended() { return WaitForSingleObject(m_process.hProcess, 0) == WAIT_OBJECT_0; }

    // HKLM "\HARDWARE\DEVICEMAP\TOUCH" "CalFlag", as the shell reads it.
    std::optional<DWORD> CalFlag()
    {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"\\HARDWARE\\DEVICEMAP\\TOUCH", 0, 0, &key) != ERROR_SUCCESS)
            return std::nullopt;
        DWORD value = 0;
        DWORD size = sizeof value;
        const LONG result = RegQueryValueEx(key, u"CalFlag", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        // A missing key or value gives nullopt, which compares unequal to any number in the
        // EXPECT_EQ checks.
        if (result != ERROR_SUCCESS) return std::nullopt;
        return value;
    }
    void SetCalFlag(DWORD value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"\\HARDWARE\\DEVICEMAP\\TOUCH", 0, nullptr, 0, 0, nullptr, &key,
                                 nullptr),
                  ERROR_SUCCESS);
        RegSetValueEx(key, u"CalFlag", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }
    // Taps each target's exact centre in order, waiting for the unit to go idle after each so the
    // tool has handled one tap before the next.
    void TapTargets()
    {
        for (const POINT target : kTClaunchTargets) {
            Control().Tap(target.x, target.y);
            ASSERT_TRUE(Control().Idle());
        }
    }

    PROCESS_INFORMATION m_process{};

private:
    std::unique_ptr<oz::test::TestUnit> m_unit;
};

TEST_F(Tools, CalibrationEndsAfterTheLastTargetAndClearsTheFlag)
{
    // The flag is set to 1 first so that a later 0 can only come from TClaunch clearing it.
    SetCalFlag(1);
    Start(u"\\Windows\\TClaunch.exe");
    Control().WaitWindow("TClaunch");
    ASSERT_TRUE(Control().Idle());
    // A tap beside the target counts for nothing.
    Control().Tap(400, 240);
    ASSERT_TRUE(Control().Idle());
    // Taps the first four targets 5 pixels off centre, inside kTClaunchReach of 20, so each counts
    // while the program keeps running.
    for (size_t i = 0; i + 1 < std::size(kTClaunchTargets); ++i) {
        Control().Tap(kTClaunchTargets[i].x + 5, kTClaunchTargets[i].y - 5);
        ASSERT_TRUE(Control().Idle());
        EXPECT_FALSE(Ended()) << "after target " << i;
    }
    EXPECT_EQ(CalFlag(), 1u);
    // The fifth target is (400, 240), the point tapped at first; now that it is the one shown, the
    // tap counts and ends the program.
    Control().Tap(kTClaunchTargets[4].x, kTClaunchTargets[4].y);
    EXPECT_EQ(ExitCode(), 0u);
    EXPECT_EQ(CalFlag(), 0u);
}

TEST_F(Tools, CalibrationFailsOrHangsAsItsIniSays)
{
    SetCalFlag(1);
    WriteIni("[TClaunch]\nResult=fail\n");
    Start(u"\\Windows\\TClaunch.exe");
    EXPECT_EQ(ExitCode(), 1u);
    EXPECT_EQ(CalFlag(), 1u);
    // Handles are closed and m_process cleared by hand so the next Start can reuse it and TearDown
    // does not act on the ended process.
    CloseHandle(m_process.hProcess);
    CloseHandle(m_process.hThread);
    m_process = {};

    WriteIni("[TClaunch]\nResult=hang\n");
    Start(u"\\Windows\\TClaunch.exe");
    Control().WaitWindow("TClaunch");
    ASSERT_TRUE(Control().Idle());
    // Under hang all five targets count, yet after the last the program neither ends nor clears
    // the flag; TearDown then kills it.
    TapTargets();
    EXPECT_FALSE(Ended());
    EXPECT_EQ(CalFlag(), 1u);
}

TEST_F(Tools, OtherToolsShowTheirWindowAndEndOnATap)
{
    for (const auto& [program, title] :
         {std::pair{u"\\Windows\\capturecom.exe", "capturecom"}, std::pair{u"\\Windows\\explorer.exe", "explorer"}}) {
        SCOPED_TRACE(title);
        Start(program);
        Control().WaitWindow(title);
        ASSERT_TRUE(Control().Idle());
        // Any point ends these tools; (400, 240) is the screen's centre.
        Control().Tap(400, 240);
        EXPECT_EQ(ExitCode(), 0u);
        Control().WaitWindow(title, true);
        CloseHandle(m_process.hProcess);
        CloseHandle(m_process.hThread);
        m_process = {};
    }
}

}  // namespace
