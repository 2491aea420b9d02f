#include "standin_unit.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "oz/display/pixel_format.h"
#include "oz/display/png.h"
#include "standin_support.h"

namespace fs = std::filesystem;

namespace oz::layout {

void StandInUnit::StartUnit(const StandInLayout& layout)
{
    oz::unitctl::TestUnitOptions options;
    options.manualClock = true;
    // The layout is captured by value, so the prepare step does not depend on the caller's layout
    // still existing.
    options.prepare = [layout](const fs::path& root) {
        const fs::path flash = root / "NAND Flash";
        fs::create_directories(flash);
        fs::copy(layout.skins, flash / "skin", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        for (const auto& [path, built] : layout.programs) oz::unitctl::LayProgram(root, path, built);
        oz::standin::Lay(root, "OzMain");
        if (layout.more) layout.more(root);
    };
    m_unit = std::make_unique<oz::unitctl::TestUnit>(options);
    m_unit->UseInThisProcess();
    Start(u"\\NAND Flash\\OzMain.exe");
    Control().WaitWindow("OzMain");
}

void StandInUnit::TearDown()
{
    // Each process still listed is terminated with exit code 1 and its handle closed, whether or
    // not it had already exited.
    for (HANDLE process : m_processes) {
        TerminateProcess(process, 1);
        CloseHandle(process);
    }
    m_processes.clear();
}

HANDLE StandInUnit::Start(const std::u16string& program, const std::u16string& argument)
{
    PROCESS_INFORMATION info{};
    // The argument is copied because CreateProcess may write into its command-line buffer. An
    // empty argument passes no command line at all.
    std::u16string line = argument;
    EXPECT_TRUE(CreateProcess(program.c_str(), line.empty() ? nullptr : line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, nullptr, &info));
    // Only the process handle is kept, for TearDown to use.
    CloseHandle(info.hThread);
    m_processes.push_back(info.hProcess);
    return info.hProcess;
}

void StandInUnit::WaitLoaded(int appId, size_t loads)
{
    const std::string loaded = "msg OZ:MSG:M_LOAD_COMPLETE " + std::to_string(appId) + " 0";
    // This allows up to 1000 rounds of a 10 ms sleep and one clock step, about ten seconds of real
    // time. The check below also fails when more loads were logged than expected.
    for (int i = 0; i < 1000 && Count(loaded) < loads; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Advance(1);
    }
    EXPECT_EQ(Count(loaded), loads);
}

size_t StandInUnit::Count(const std::string& what)
{
    // The whole log is read again on each call, and only entries exactly equal to `what` are
    // counted.
    const auto log = oz::standin::ReadLog(Root(), "OzMain");
    return static_cast<size_t>(std::count_if(log.begin(), log.end(), [&](const auto& e) { return e.what == what; }));
}

::testing::AssertionResult StandInUnit::ScreenMatches(const fs::path& dir, const std::string& name,
                                                      const std::vector<RECT>& masked)
{
    return layout::ScreenMatches(Control(), dir, name, {.masked = masked});
}

::testing::AssertionResult ScreenMatches(unitctl::UnitControl& control, const fs::path& dir, const std::string& name,
                                         const ScreenCompare& how)
{
    const auto& area = how.area;
    const auto& masked = how.masked;
    const auto shown = control.Screenshot();
    const auto write = [&](const fs::path& path) {
        fs::create_directories(path.parent_path());
        oz::display::WritePng(path, oz::display::Image565{shown.pixels.data(), shown.width, shown.height, shown.width});
    };
    const fs::path reference = dir / (name + ".png");
    // When OZ_UPDATE_GOLDEN is exactly "1", the screen becomes the reference and the check passes
    // without comparing.
    if (const char* update = std::getenv("OZ_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        write(reference);
        return ::testing::AssertionSuccess();
    }
    oz::display::RgbImage expected;
    try {
        expected = oz::display::ReadPng(reference);
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << "no readable reference " << reference << " (" << e.what()
                                             << "; OZ_UPDATE_GOLDEN=1 writes it)";
    }
    const auto isMasked = [&](size_t i) {
        // This turns a row-major index back into a point: with width 800, i = 1601 gives x = 1 and
        // y = 2. A rectangle includes its left and top edges but not its right and bottom.
        const auto x = static_cast<LONG>(i % static_cast<size_t>(shown.width));
        const auto y = static_cast<LONG>(i / static_cast<size_t>(shown.width));
        return std::any_of(masked.begin(), masked.end(),
                           [&](const RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; });
    };
    // Differing sizes fail before any pixel is read. Otherwise the area, by default the whole
    // screen, is clipped to the screen, and the loops stop at the first unmasked pixel whose
    // reference, packed to 565, differs.
    bool same = expected.width == shown.width && expected.height == shown.height;
    const RECT compared = area.value_or(RECT{0, 0, shown.width, shown.height});
    for (int y = std::max(0, static_cast<int>(compared.top)); same && y < std::min(shown.height, static_cast<int>(compared.bottom)); ++y)
        for (int x = std::max(0, static_cast<int>(compared.left)); same && x < std::min(shown.width, static_cast<int>(compared.right)); ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(shown.width) + static_cast<size_t>(x);
            same = oz::display::Pack565(expected.pixels[i]) == shown.pixels[i] || isMasked(i);
        }
    if (same) return ::testing::AssertionSuccess();
    const fs::path actual =
        (how.failureDir.empty() ? fs::path(OZ_STANDIN_UNIT_OUTPUT_DIR) : how.failureDir) / (name + ".actual.png");
    write(actual);
    return ::testing::AssertionFailure() << name << " differs from " << reference << "; the screen is in " << actual;
}

}  // namespace oz::layout
