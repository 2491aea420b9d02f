// For tests: a headless unit on a manual clock that runs one program of the system beside a
// recording "OzMain" stand-in, so that a test drives the program and counts what it told the
// shell. The program's own fixture derives from StandInUnit and calls StartUnit in its SetUp.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ozkernel.h"
#include "test_unit.h"

namespace oz::test {

// What the unit's root holds besides the stand-in.
struct StandInLayout {
    std::filesystem::path skins;  // the generated skins, laid as "\NAND Flash\skin"
    // Unit path ("\NAND Flash\OzCalc.exe") and built file of each program under test.
    std::vector<std::pair<std::string, std::string>> programs;
    // Anything else the root needs before the unit starts (folders, samples).
    std::function<void(const std::filesystem::path& root)> more = {};
};

// How a screen is compared: only inside `area` when given (the reference holds the whole screen
// all the same), never in the `masked` rectangles (what the host decides, not the program); a
// differing screen is kept in `failureDir` (the tree's test output when empty).
struct ScreenCompare {
    std::optional<RECT> area = {};
    std::vector<RECT> masked = {};
    std::filesystem::path failureDir = {};
};

// The unit's screen against <dir>/<name>.png at zero tolerance; with OZ_UPDATE_GOLDEN=1 the
// screen is written there instead.
::testing::AssertionResult ScreenMatches(unitctl::UnitControl& control, const std::filesystem::path& dir,
                                         const std::string& name, const ScreenCompare& how = {});

class StandInUnit : public ::testing::Test {
protected:
    // Starts the unit with the layout and the "OzMain" stand-in, and waits for its window.
    void StartUnit(const StandInLayout& layout);
    // Ends every process a test started.
    void TearDown() override;

    oz::unitctl::UnitControl& Control() { return m_unit->Control(); }
    const std::filesystem::path& Root() const { return m_unit->Root(); }

    // Starts a program of the unit with an optional command line and keeps its handle.
    HANDLE Start(const std::u16string& program, const std::u16string& argument = u"");
    // Steps the clock (the programs start on timers) until the stand-in has heard `loads`
    // M_LOAD_COMPLETE from the application in all; a test failure when it does not.
    void WaitLoaded(int appId, size_t loads);

    void Settle() { ASSERT_TRUE(Control().Idle()); }
    void Advance(uint32_t ms)
    {
        Control().ClockAdvance(ms);
        Settle();
    }
    // How often the stand-in logged exactly this line ("msg OZ:MSG:APP_EXIT 11 0").
    size_t Count(const std::string& what);

    // The whole screen against <dir>/<name>.png at zero tolerance, but for the `masked` rectangles
    // (what the host decides, not the program); with OZ_UPDATE_GOLDEN=1 the screen is written
    // there instead. A differing screen is kept in the tree's test output.
    ::testing::AssertionResult ScreenMatches(const std::filesystem::path& dir, const std::string& name,
                                             const std::vector<RECT>& masked = {});

    std::unique_ptr<oz::test::TestUnit> m_unit;
    std::vector<HANDLE> m_processes;
};

}  // namespace oz::test
