#include "shell_unit.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>

#include "oz/base/utf.h"
#include "oz/unit/board_protocol.h"
#include "oz/unit/window_protocol.h"
#include "ozkernel.h"
#include "wait_until.h"

namespace fs = std::filesystem;

namespace oz::test {
namespace {

constexpr auto kPatience = std::chrono::seconds(30);

std::u16string WindowOf(const std::string& program) { return program == "OzDMB" ? u"VOVI" : oz::ToUtf16(program); }

}  // namespace

ShellUnit::ShellUnit(const std::vector<std::string>& programs, bool calibrated, bool booted)
{
    const auto layShell = [](const fs::path& root) {
        const fs::path skins = root / "NAND Flash" / "skin";
        fs::create_directories(skins);
        fs::copy(OZ_SKINS_DIR, skins, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        oz::test::LayProgram(root, "\\NAND Flash\\OzMain.exe", OZMAIN_PROGRAM);
    };
    oz::test::TestUnitOptions options;
    if (booted) {
        options.boot = "\\NAND Flash\\OzMain.exe";
        // The shell starts as soon as the unit serves: what it reads at start is there before.
        options.prepare = [&](const fs::path& root) {
            layShell(root);
            const fs::path card = root / "SDMMC Card";
            fs::create_directories(card);
            std::ofstream(card / "card.txt") << "mounted\n";
        };
    }
    m_unit = std::make_unique<oz::test::TestUnit>(options);
    m_unit->UseInThisProcess();
    if (!booted) layShell(Root());
    for (const auto& program : programs) Lay(program);
    // Calibration has its own tests; the others start without it, and without a storage card,
    // whose empty folder would hold start-up for its 10 s.
    if (calibrated) Control().SetNumber(u"OZMAIN", u"NEEDTOUCHCAL", 0);
    if (!booted) Control().BoardInput(oz::unit::board::kBoardSdCard, false);
}

ShellUnit::~ShellUnit()
{
    for (HANDLE process : m_direct) {
        ::TerminateProcess(process, 1);
        ::CloseHandle(process);
    }
    if (m_shell) {
        ::TerminateProcess(m_shell, 1);
        ::CloseHandle(m_shell);
    }
}

void ShellUnit::Lay(const std::string& program) { oz::test::Lay(Root(), program); }

void ShellUnit::LayAt(const std::string& devicePath, const fs::path& hostProgram)
{
    oz::test::LayProgram(Root(), devicePath, hostProgram);
}

void ShellUnit::LaunchShell()
{
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(::CreateProcess(u"\\NAND Flash\\OzMain.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                nullptr, &process));
    ::CloseHandle(process.hThread);
    if (m_shell) ::CloseHandle(m_shell);
    m_shell = process.hProcess;
    m_shellPid = process.dwProcessId;
}

void ShellUnit::StartShell()
{
    LaunchShell();
    ASSERT_TRUE(WaitWindow(u"OzMain"));
    ASSERT_TRUE(Control().Idle());
}

void ShellUnit::KillShell()
{
    if (!m_shell) return;
    ::TerminateProcess(m_shell, 1);
    ::CloseHandle(m_shell);
    m_shell = nullptr;
    m_shellPid = 0;
    ASSERT_TRUE(WaitWindow(u"OzMain", true));
}

HANDLE ShellUnit::StartDirect(const std::string& program, const std::u16string& argument)
{
    PROCESS_INFORMATION process{};
    const std::u16string path = u"\\NAND Flash\\" + oz::ToUtf16(program) + u".exe";
    std::u16string line = argument;
    if (!::CreateProcess(path.c_str(), line.empty() ? nullptr : line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                         nullptr, nullptr, &process))
        return nullptr;
    ::CloseHandle(process.hThread);
    m_direct.push_back(process.hProcess);
    WaitWindow(WindowOf(program).c_str());
    return process.hProcess;
}

bool ShellUnit::StandInRunning() const
{
    const std::string programs = (Root() / "NAND Flash").string() + "/";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream cmdline(entry.path() / "cmdline");
        std::string first;
        if (!std::getline(cmdline, first, '\0') || first.rfind(programs, 0) != 0) continue;
        const std::string name = first.substr(programs.size());
        if (std::find_if(kPrograms.begin(), kPrograms.end(),
                         [&](const std::string& p) { return name == p + ".exe"; }) == kPrograms.end())
            continue;
        // A zombie has ended; it waits only for its reaper.
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t paren = line.rfind(')');
        if (paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z') continue;
        return true;
    }
    return false;
}

void ShellUnit::Reset()
{
    // A program the shell has just started may not have its window yet: the stack is settled only
    // when no stand-in process is left, and each window that appears meanwhile is asked once.
    std::set<HWND> asked;
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& program : kPrograms)
            if (const HWND window = ::FindWindow(nullptr, WindowOf(program).c_str());
                window && asked.insert(window).second)
                ::PostMessage(window, WM_CLOSE, 0, 0);
        return !StandInRunning();
    }));
    ASSERT_TRUE(WaitUntil([&] { return AppState() == u"0;"; }, 100));
    ASSERT_TRUE(Control().Idle());
}

LRESULT ShellUnit::Send(const char16_t* name, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessage(Shell(), ::RegisterWindowMessage(name), wParam, lParam);
}

namespace {

// The futex wait the process's main thread is blocked in, if it is.
struct FutexWait {
    uint64_t address = 0;
    bool timed = false;
};

std::optional<FutexWait> MainThreadFutexWait(DWORD pid)
{
    if (!pid) return std::nullopt;
    // "NR ARG1 ... ARG6 SP PC" for a blocked thread, "running" otherwise. The kernel's timed
    // waits pass a time-out; locks and waits without a limit pass none.
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string address, operation, value, timeout;
    if (!(file >> number >> address >> operation >> value >> timeout) || number != SYS_futex) return std::nullopt;
    return FutexWait{std::stoull(address, nullptr, 16), std::stoull(timeout, nullptr, 16) != 0};
}

}  // namespace

bool ShellUnit::ShellWaitsForTime() const
{
    const auto wait = MainThreadFutexWait(m_shellPid);
    return wait && wait->timed;
}

bool ShellUnit::ShellSleeps() const
{
    const auto wait = MainThreadFutexWait(m_shellPid);
    if (!wait || !wait->timed) return false;
    // Where the process maps the unit's clock page: "START-END PERMS OFFSET DEVICE INODE PATH".
    const std::string clock = (fs::canonical(Root()) / ".board" / oz::unit::kClockFileName).string();
    std::ifstream maps("/proc/" + std::to_string(m_shellPid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        if (!line.ends_with(" " + clock)) continue;
        const size_t dash = line.find('-');
        const uint64_t start = std::stoull(line.substr(0, dash), nullptr, 16);
        const uint64_t end = std::stoull(line.substr(dash + 1), nullptr, 16);
        if (wait->address >= start && wait->address < end) return true;
    }
    return false;
}

std::u16string ShellUnit::AppState()
{
    return Control().GetString(u"OZMAIN", u"APPSTATE").value_or(u"0;");  // missing reads as the shell alone
}

std::vector<oz::test::Entry> ShellUnit::Log(std::string_view window) const { return oz::test::ReadLog(Root(), window); }

std::vector<oz::test::Entry> ShellUnit::LogSince(size_t from, std::string_view window) const
{
    const auto all = Log();
    std::vector<oz::test::Entry> since;
    for (size_t i = from; i < all.size(); ++i)
        if (window.empty() || all[i].window == window) since.push_back(all[i]);
    return since;
}

bool ShellUnit::WaitUntil(const std::function<bool()>& condition, uint32_t stepMs)
{
    oz::test::Patience patience{.limit = kPatience, .pause = std::chrono::milliseconds(5)};
    if (stepMs)
        patience.step = [this, stepMs] {
            // The clock moves on only once what the last step started is done (or after a
            // moment, for a program that never rests, as the air does): on a slow machine a
            // bounded send would otherwise expire under an exchange still on its way. The
            // moment grows with the step, so that a few seconds of the unit's time always leave
            // about two seconds of real time.
            Control().Idle(std::clamp(static_cast<int>(stepMs) * 2 / 5, 10, 200));
            Control().ClockAdvance(stepMs);
        };
    return oz::test::WaitUntil(condition, patience);
}

bool ShellUnit::WaitWindow(const char16_t* title, bool gone, uint32_t stepMs)
{
    return WaitUntil([&] { return (::FindWindow(nullptr, title) != nullptr) != gone; }, stepMs);
}

size_t ShellUnit::Count(std::string_view window, std::string_view what, size_t from) const
{
    size_t count = 0;
    for (const auto& entry : LogSince(from, window))
        if (entry.what == what) ++count;
    return count;
}

std::vector<std::string> ShellUnit::DebugLines(std::string_view tag, size_t from) const
{
    std::ifstream log(Root() / ".board" / "debug.log");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(log, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(tag, 0) == 0) lines.push_back(line.substr(tag.size()));
    }
    lines.erase(lines.begin(), lines.begin() + static_cast<long>(std::min(from, lines.size())));
    return lines;
}

std::vector<std::string> ShellUnit::RivorLog(size_t from) const { return DebugLines("[RIVOR]", from); }

std::vector<std::string> ShellUnit::DmbLog(size_t from) const { return DebugLines("[OZDMB] ", from); }

size_t ShellUnit::RivorCount(std::string_view prefix, size_t from) const
{
    size_t n = 0;
    for (const std::string& line : RivorLog(from)) n += line.rfind(prefix, 0) == 0;
    return n;
}

bool ShellUnit::WaitLogged(std::string_view window, std::string_view what, size_t from, uint32_t stepMs)
{
    return WaitUntil([&] { return Count(window, what, from) > 0; }, stepMs);
}

bool ShellUnit::Visible(const char16_t* title) const
{
    const HWND window = ::FindWindow(nullptr, title);
    return window && ::IsWindowVisible(window);
}

}  // namespace oz::test

namespace oz::test {
namespace {

// The top-left corners of the menu buttons by position.
constexpr POINT kButtonCorner[8] = {{0, 0},    {26, 62},   {220, 62},  {414, 62},
                                    {608, 62}, {122, 252}, {316, 252}, {510, 252}};
// Inside the corner's rounding, on the button's face.
constexpr int kInset = 12;
// The selected face's colour (blue) in RGB565: strong blue, little red.
bool IsSelectedFace(uint16_t pixel)
{
    const int red = pixel >> 11, blue = pixel & 0x1F;
    return blue >= 24 && red <= 12;
}

}  // namespace

bool MenuSelected(ShellUnit& shell, int position)
{
    const auto screen = shell.Control().Screenshot();
    return IsSelectedFace(screen.At(kButtonCorner[position].x + kInset, kButtonCorner[position].y + kInset));
}

std::vector<int> SelectedPositions(oz::unitctl::UnitControl& control)
{
    const auto screen = control.Screenshot();
    std::vector<int> selected;
    for (int position = 1; position <= 7; ++position)
        if (IsSelectedFace(screen.At(kButtonCorner[position].x + kInset, kButtonCorner[position].y + kInset)))
            selected.push_back(position);
    return selected;
}

HWND ImpostorWindow(const char16_t* title)
{
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = DefWindowProc;
    windowClass.lpszClassName = u"ShellTestImpostor";
    ::RegisterClass(&windowClass);
    return ::CreateWindowEx(0, u"ShellTestImpostor", title, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace oz::test
