/*
 * Builds a test unit whose root holds skins, linked programs and OzMain, then starts OzMain in it
 * from this process and waits for its window. It keeps every process handle it starts so that
 * TearDown can end them. WaitLoaded and Count read OzMain's log for load-complete lines, with
 * WaitLoaded calling Advance(1) between looks. ScreenMatches compares the unit's screenshot with a
 * reference PNG, optionally over one area and with masked rectangles.
 */
#include "standin_unit.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "reference_screen.h"
#include "standin_support.h"
#include "wait_until.h"

namespace fs = std::filesystem;

namespace oz::test {

void StandInUnit::StartUnit(const StandInLayout& layout)
{
    oz::test::TestUnitOptions options;
    // Runs inside the TestUnit constructor before unitd starts, so the files are in place when it
    // boots; the layout is captured by value. Skins are copied over any existing copy, then each
    // program is linked at its device path, then OzMain is laid, and the optional more hook runs
    // last so it can change what the others laid.
    options.prepare = [layout](const fs::path& root) {
        const fs::path flash = root / "NAND Flash";
        fs::create_directories(flash);
        fs::copy(layout.skins, flash / "skin", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        for (const auto& [path, built] : layout.programs) oz::test::LayProgram(root, path, built);
        oz::test::Lay(root, "OzMain");
        if (layout.more) layout.more(root);
    };
    m_unit = std::make_unique<oz::test::TestUnit>(options);
    // Exports the unit's root and socket paths into this process's environment before OzMain is
    // started below.
    m_unit->UseInThisProcess();
    Start(u"\\NAND Flash\\OzMain.exe");
    Control().WaitWindow("OzMain");
}

void StandInUnit::TearDown()
{
    // Every handle Start recorded is terminated with exit code 1 and closed, whether or not that
    // process is still running; clearing the list makes a second TearDown do nothing.
    for (HANDLE process : m_processes) {
        TerminateProcess(process, 1);
        CloseHandle(process);
    }
    m_processes.clear();
}

HANDLE StandInUnit::Start(const std::u16string& program, const std::u16string& argument)
{
    PROCESS_INFORMATION info{};
    std::u16string line = argument;
    // CreateProcess gets a writable copy of the argument, or a null command line when it is empty.
    // The thread handle is closed at once; the process handle is kept for TearDown and also
    // returned, so callers must not close it themselves.
    EXPECT_TRUE(CreateProcess(program.c_str(), line.empty() ? nullptr : line.data(), nullptr, nullptr, FALSE, 0,
                              nullptr, nullptr, nullptr, &info));
    CloseHandle(info.hThread);
    m_processes.push_back(info.hProcess);
    return info.hProcess;
}

void StandInUnit::WaitLoaded(int appId, size_t loads)
{
    // The exact log text to count, e.g. appId 12 gives "msg OZ:MSG:M_LOAD_COMPLETE 12 0".
    const std::string loaded = "msg OZ:MSG:M_LOAD_COMPLETE " + std::to_string(appId) + " 0";
    // No time limit, but at most 1001 looks, so Advance(1) runs at most 1000 times. The EXPECT_EQ
    // afterwards fails on more loads than asked for as well as on fewer.
    oz::test::WaitUntil([&] { return Count(loaded) >= loads; },
                        {.limit = {}, .looks = 1001, .between = [this] { Advance(1); }});
    EXPECT_EQ(Count(loaded), loads);
}

size_t StandInUnit::Count(const std::string& what)
{
    const auto log = oz::test::ReadLog(Root(), "OzMain");
    // Rereads the whole log on each call and counts entries whose text equals what exactly.
    return static_cast<size_t>(std::count_if(log.begin(), log.end(), [&](const auto& e) { return e.what == what; }));
}

::testing::AssertionResult StandInUnit::ScreenMatches(const fs::path& dir, const std::string& name,
                                                      const std::vector<RECT>& masked)
{
    return test::ScreenMatches(Control(), dir, name, {.masked = masked});
}

::testing::AssertionResult ScreenMatches(unitctl::UnitControl& control, const fs::path& dir, const std::string& name,
                                         const ScreenCompare& how)
{
    // RECT fields are narrowed to int for PictureArea, in left, top, right, bottom order.
    const auto toArea = [](const RECT& r) {
        return oz::test::PictureArea{static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
                                     static_cast<int>(r.bottom)};
    };
    oz::test::ReferenceCompare compare;
    if (how.area) compare.area = toArea(*how.area);
    for (const RECT& r : how.masked) compare.masked.push_back(toArea(r));
    const auto shown = control.Screenshot();
    // The reference is dir/name.png; failure output goes to how.failureDir, or to
    // OZ_STANDIN_UNIT_OUTPUT_DIR when that is empty.
    return oz::test::MatchesReference(shown.pixels, shown.width, dir / (name + ".png"),
                                      how.failureDir.empty() ? fs::path(OZ_STANDIN_UNIT_OUTPUT_DIR) : how.failureDir,
                                      compare);
}

}  // namespace oz::test
