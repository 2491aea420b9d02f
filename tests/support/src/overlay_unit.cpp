#include "overlay_unit.h"

#include <algorithm>
#include <filesystem>

#include "oz/base/utf.h"
#include "ozkernel.h"
#include "standin_names.h"
#include "standin_support.h"
#include "standin_unit.h"

namespace fs = std::filesystem;

namespace oz::test {

void OverlayUnit::SetUp()
{
    oz::test::TestUnitOptions options;
    // overwrite_existing lets the recursive copy succeed when skin files already exist in the
    // flash folder.
    options.prepare = [](const fs::path& root) {
        const fs::path flash = root / "NAND Flash";
        fs::create_directories(flash);
        fs::copy(OZ_SKINS_DIR, flash / "skin", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        oz::test::LayProgram(root, "\\NAND Flash\\OzVol.exe", OZ_VOL_PROGRAM);
        oz::test::LayProgram(root, "\\NAND Flash\\OzRun.exe", OZ_RUN_PROGRAM);
        for (const char* program : {"OzMain", "OzSetup", "OzAudio", "OzVideo"}) oz::test::Lay(root, program);
        // The navigation program's file is where the shell looks for it; its window only when a
        // test starts it.
        oz::test::LayProgram(root, "\\SDMMC Card\\Rivor\\Rivor.exe", oz::test::Program());
    };
    // The unit has to serve this process before StartStandIn below, because its CreateProcess and
    // Control calls go to that unit.
    m_unit = std::make_unique<oz::test::TestUnit>(options);
    m_unit->UseInThisProcess();
    StartStandIn("OzMain", u"\\NAND Flash\\OzMain.exe");
}

void OverlayUnit::TearDown()
{
    // Every handle is terminated, including those of processes that have already exited, such as
    // the ones StartAgain waited for, and is then closed.
    for (HANDLE process : m_processes) {
        TerminateProcess(process, 1);
        CloseHandle(process);
    }
}

HANDLE OverlayUnit::Start(const std::u16string& program)
{
    PROCESS_INFORMATION info{};
    // EXPECT rather than ASSERT: if creation fails, the test is marked failed but carries on, and
    // the zeroed hProcess is pushed and returned.
    EXPECT_TRUE(CreateProcess(program.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    // Only the process handle is kept, so the thread handle is closed right away.
    CloseHandle(info.hThread);
    m_processes.push_back(info.hProcess);
    return info.hProcess;
}

void OverlayUnit::StartStandIn(const std::string& window, const std::u16string& program)
{
    Start(program);
    Control().WaitWindow(window);
    Settle();
}

size_t OverlayUnit::StartAgain(const std::u16string& program, const std::string& title)
{
    // This waits up to 30000 ms for the new process to exit, then counts the depth-0 windows
    // titled title that remain; a result of 1 means only one such window is left.
    EXPECT_EQ(WaitForSingleObject(Start(program), 30000), WAIT_OBJECT_0);
    Settle();
    size_t windows = 0;
    // Each match adds the bool as 1.
    for (const auto& window : Control().Windows()) windows += window.depth == 0 && window.title == title;
    return windows;
}

// A fatal gtest assertion only returns from this helper, not from the test that called it.
void OverlayUnit::Settle() { ASSERT_TRUE(Control().Idle()); }

void OverlayUnit::Advance(uint32_t ms)
{
    Control().ClockAdvance(ms);
    Settle();
}

void OverlayUnit::Tap(int x, int y)
{
    Control().Tap(x, y);
    Settle();
}

// This returns the first depth-0 window with an exactly equal title, or nullopt if there is none.
std::optional<oz::unit::WindowSummary> OverlayUnit::Find(const std::string& title)
{
    for (const auto& window : Control().Windows())
        if (window.depth == 0 && window.title == title) return window;
    return std::nullopt;
}

bool OverlayUnit::Visible(const std::string& title)
{
    const auto window = Find(title);
    // A title that matches no window reads as not visible.
    return window && window->visible;
}

std::vector<std::string> OverlayUnit::Heard(const std::string& window)
{
    std::vector<std::string> heard;
    // Only the what field of each entry is kept, in log order.
    for (const auto& entry : oz::test::ReadLog(Root(), window)) heard.push_back(entry.what);
    return heard;
}

size_t OverlayUnit::Count(const std::string& window, const std::string& what)
{
    const auto heard = Heard(window);
    // This counts exact string matches, so "msg X 3 0" does not match "msg X 3 1".
    return static_cast<size_t>(std::count(heard.begin(), heard.end(), what));
}

std::string OverlayUnit::MsgName(const char16_t* message)
{
    // RegisterWindowMessage gives the id for the string, and MessageName turns that id back into a
    // name, giving "msg NAME ". Msg then appends wParam and lParam in decimal, so wParam 3 and
    // lParam 0 give "msg NAME 3 0".
    return "msg " + oz::ToUtf8(oz::test::MessageName(RegisterWindowMessage(message))) + " ";
}

std::string OverlayUnit::Msg(const char16_t* message, WPARAM wParam, LPARAM lParam)
{
    return MsgName(message) + std::to_string(static_cast<unsigned long long>(wParam)) + " " +
           std::to_string(static_cast<unsigned long long>(lParam));
}

::testing::AssertionResult OverlayUnit::ScreenMatches(const std::string& goldenDir, const std::string& name)
{
    // On a mismatch, the picture and diff are written to OZ_OVERLAY_FAILURE_DIR.
    return oz::test::ScreenMatches(Control(), goldenDir, name, {.failureDir = OZ_OVERLAY_FAILURE_DIR});
}

}  // namespace oz::test
