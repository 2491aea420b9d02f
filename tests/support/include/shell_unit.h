// The shell on a headless unit with a manual clock: the generated skins, OzMain and the
// stand-in application laid as the programs a test needs, the shell started and ended by the
// test, and what the stand-ins logged read back.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ozkernel.h"
#include "oztestunit.h"
#include "ozuser.h"
#include "standin_support.h"

namespace oz::test {

// The stand-in programs of the application stack (window names differ only for OzDMB).
inline const std::vector<std::string> kPrograms = {"OzDMB",     "OzAudio", "OzVideo", "OzPhoto", "OzSetup",
                                                   "OzVideoIn", "OzFile",  "OzText",  "OzDraw",  "OzCalc"};

inline const std::vector<std::string> kNoPrograms;

// Centres of the home menu's buttons by position 1..7 (the generated skin's places).
inline constexpr POINT kMenuButton[8] = {{0, 0},     {110, 142}, {304, 142}, {498, 142},
                                         {692, 142}, {206, 332}, {400, 332}, {594, 332}};

class ShellUnit {
public:
    // `programs`: the stand-ins to lay ("OzAudio", ...); the skins and OzMain are always laid.
    // Unless `calibrated` is false, the touch screen needs no calibration. A `booted` shell is
    // started by unitd itself, as the unit boots it (with a storage card that has a file), and
    // started again by unitd's watchdog whenever it ends.
    explicit ShellUnit(const std::vector<std::string>& programs = kPrograms, bool calibrated = true,
                       bool booted = false);
    ~ShellUnit();

    oz::test::TestUnit& Unit() { return *m_unit; }
    oz::unitctl::UnitControl& Control() { return m_unit->Control(); }
    const std::filesystem::path& Root() const { return m_unit->Root(); }

    void Lay(const std::string& program);
    void LayAt(const std::string& devicePath, const std::filesystem::path& hostProgram);

    // Starts OzMain and waits until its home menu is up (start-up done).
    void StartShell();
    // Starts OzMain without waiting for anything.
    void LaunchShell();
    // Ends OzMain at once, as a power cut would, and waits until its window is gone.
    void KillShell();
    // Starts a stand-in directly, as a program started by something other than the shell.
    // It returns once the window exists, which can be before the program has told the shell:
    // a test that needs two programs stacked in order waits for the first in the stack before
    // it starts the second.
    HANDLE StartDirect(const std::string& program, const std::u16string& argument = u"");
    HWND Shell() const { return ::FindWindow(nullptr, u"OzMain"); }
    DWORD ShellPid() const { return m_shellPid; }
    // Whether the shell's main thread is blocked in a wait with a time limit (a wait for an
    // object bounded in unit time, or a Sleep), as opposed to running or waiting for a message
    // or a lock; and whether it sleeps on the unit clock itself (a Sleep). With the manual
    // clock, a step taken only then is a step the shell sees whole: moving the clock while it
    // still works on the last step lets unit time pass that it never waited.
    bool ShellWaitsForTime() const;
    bool ShellSleeps() const;

    // Closes every stand-in of the stack and waits until the stack is the shell's alone.
    void Reset();
    // Whether a stand-in of the stack still runs, with or without a window.
    bool StandInRunning() const;

    // Sends a registered message to the shell and returns its result.
    LRESULT Send(const char16_t* name, WPARAM wParam, LPARAM lParam = 0);

    std::u16string AppState();
    std::vector<oz::test::Entry> Log(std::string_view window = {}) const;
    // Entries from index `from` of the whole log on.
    std::vector<oz::test::Entry> LogSince(size_t from, std::string_view window = {}) const;
    size_t LogSize() const { return Log().size(); }

    // Polls until the condition holds (30 s of real time at most), moving the manual clock on by
    // `stepMs` between polls when it is not 0.
    bool WaitUntil(const std::function<bool()>& condition, uint32_t stepMs = 0);
    bool WaitWindow(const char16_t* title, bool gone = false, uint32_t stepMs = 0);
    bool WaitLogged(std::string_view window, std::string_view what, size_t from = 0, uint32_t stepMs = 0);
    size_t Count(std::string_view window, std::string_view what, size_t from = 0) const;
    // The navigation stand-in's debug-log lines (without "[RIVOR]"), from line `from` of its own
    // on, and how many of them start with `prefix`.
    std::vector<std::string> RivorLog(size_t from = 0) const;
    size_t RivorCount(std::string_view prefix, size_t from = 0) const;
    // OzDMB's debug-log lines (without "[OZDMB] "), from line `from` of its own on.
    std::vector<std::string> DmbLog(size_t from = 0) const;

    bool Visible(const char16_t* title) const;

private:
    // The unit's debug-log lines that start with `tag`, without it, from the `from`th on.
    std::vector<std::string> DebugLines(std::string_view tag, size_t from) const;

    std::unique_ptr<oz::test::TestUnit> m_unit;
    HANDLE m_shell = nullptr;
    DWORD m_shellPid = 0;
    std::vector<HANDLE> m_direct;
};

}  // namespace oz::test

namespace oz::test {

// A hidden top-level window of the test's own process, which is no program of the unit, with
// the title a program of the unit uses: any process may take any title.
HWND ImpostorWindow(const char16_t* title);

// The selected look of a home-menu position, read from the screen (the menu must be shown):
// the pixel just inside the button's corner, against the selected look position 1 has at
// start.
bool MenuSelected(ShellUnit& shell, int position);
// The positions drawn selected, on any unit that shows the home menu with the generated skin.
std::vector<int> SelectedPositions(oz::unitctl::UnitControl& control);
inline std::vector<int> SelectedPositions(ShellUnit& shell) { return SelectedPositions(shell.Control()); }

}  // namespace oz::test
