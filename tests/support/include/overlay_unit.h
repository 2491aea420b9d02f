// The fixture of the overlay programs' tests (OzVol, OzRun): a headless unit with a manual clock,
// the generated skins, the two programs, and stand-ins that record what reaches them ("OzMain",
// "OzSetup", "OzAudio", "OzVideo", and "Rivor" where a test starts it).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ozuser.h"
#include "test_unit.h"

namespace oz::test {

class OverlayUnit : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    oz::unitctl::UnitControl& Control() { return m_unit->Control(); }
    const std::filesystem::path& Root() const { return m_unit->Root(); }

    // Starts a program of the unit ("\NAND Flash\OzVol.exe") and keeps its handle.
    HANDLE Start(const std::u16string& program);
    // Starts a stand-in laid on the root under its program name and waits for its window.
    void StartStandIn(const std::string& window, const std::u16string& program);

    // Starts the program a second time and waits for that start to end; the number of top-level
    // windows of the title then.
    size_t StartAgain(const std::u16string& program, const std::string& title);

    void Settle();
    void Advance(uint32_t ms);
    void Tap(int x, int y);

    // The unit's summary of the top-level window of that title.
    std::optional<oz::unit::WindowSummary> Find(const std::string& title);
    bool Visible(const std::string& title);
    // What a stand-in logged ("msg OZ:MSG:MUTE 0 0", ...), oldest first.
    std::vector<std::string> Heard(const std::string& window);
    size_t Count(const std::string& window, const std::string& what);
    // How a stand-in writes a registered message it got: "msg <name> <wParam> <lParam>", the
    // name as it knows it (a number for the ones it does not).
    static std::string Msg(const char16_t* message, WPARAM wParam, LPARAM lParam);
    static std::string MsgName(const char16_t* message);

    // The screen against <golden dir>/<name>.png at zero tolerance; OZ_UPDATE_GOLDEN=1 writes it.
    ::testing::AssertionResult ScreenMatches(const std::string& goldenDir, const std::string& name);

    std::unique_ptr<oz::test::TestUnit> m_unit;
    std::vector<HANDLE> m_processes;
};

}  // namespace oz::test
