// A headless unit for tests: unitd on a private temporary root and socket, started and waited
// for (until it answers a ping), stopped and cleaned away with the object. Tests of every part
// of the system that needs a running unit use it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "oz/unit/unique_fd.h"
#include "oz/unitctl/unit_control.h"

namespace oz::test {

struct ProgramResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

struct TestUnitOptions {
    // unitd --manual-clock: the unit clock moves only by ClockAdvance, so no case waits on real
    // time; the cases that keep pace with the real clock say false and live in realtime/ folders.
    bool manualClock = true;
    uint32_t helloTimeoutMs = 0;  // unitd --hello-timeout MS when not 0
    // unitd --boot PATH when not empty: the unit path (UTF-8) of the program unitd starts once it
    // serves, and again whenever it ends.
    std::string boot = {};
    // Without --headless: unitd shows the unit in an SDL window on the environment's display.
    bool headless = true;
    // Called with the root before unitd first starts, to lay programs (LayProgram) and files.
    std::function<void(const std::filesystem::path& root)> prepare = {};
};

class TestUnit {
public:
    // Creates the private folder and starts the unit; throws std::runtime_error on failure.
    explicit TestUnit(TestUnitOptions options = {});
    // Stops the unit (killing it if it does not stop) and removes the folder.
    ~TestUnit();
    TestUnit(const TestUnit&) = delete;
    TestUnit& operator=(const TestUnit&) = delete;

    const std::filesystem::path& Root() const { return m_root; }
    std::filesystem::path BoardFolder() const { return m_root / ".board"; }
    const std::filesystem::path& Socket() const { return m_socket; }
    // A folder of the test's own beside the unit root, removed with it.
    const std::filesystem::path& Scratch() const { return m_folder; }

    // Starts unitd on the same root and socket and waits until it answers.
    void Start();
    // Asks unitd to stop and waits for it to end.
    void Stop();
    // Ends unitd with SIGKILL, as a power cut would, and waits for it.
    void Kill();
    // Sends `signal` to unitd, waits for it to end and returns its exit status (128 + signal
    // when the signal ended it).
    int Terminate(int signal);
    bool Running() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    // What unitd wrote to standard error, every run of it so far.
    std::string LogText() const;

    unitctl::UnitControl& Control() { return m_control; }

    // Points this process's kernel at the unit (OZ_UNIT_ROOT and OZ_UNIT_SOCKET), so that
    // CreateFile("TBT0:") and every other client of the unit reach this one.
    void UseInThisProcess() const;

    // Runs unitctl against this unit and collects its output.
    ProgramResult Unitctl(const std::vector<std::string>& args) const;

private:
    // Returns the exit status, as ProgramResult::status.
    int WaitForExit(int timeoutMs);

    std::filesystem::path m_folder;
    std::filesystem::path m_root;
    std::filesystem::path m_socket;
    std::filesystem::path m_log;
    TestUnitOptions m_options;
    pid_t m_pid = 0;
    unit::UniqueFd m_pidFd;
    unitctl::UnitControl m_control;
};

// Lays the host program `program` on `root` as the program file at the unit path `devicePath`
// ("\NAND Flash\OzDMB.exe"), folders made as needed, so that starting that path starts it.
// It is a link, so the program sees its own file name as the one it was laid under.
void LayProgram(const std::filesystem::path& root, std::string_view devicePath, const std::filesystem::path& program);

// Runs a program with arguments (never through a shell) and collects its output.
ProgramResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args);

// The built unitd and unitctl (OZ_UNITD / OZ_UNITCTL override them).
std::filesystem::path UnitdProgram();
std::filesystem::path UnitctlProgram();

}  // namespace oz::test
