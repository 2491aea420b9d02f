// A second program started by a test beside itself (a peer): a test program of the unit with a
// command line, its event log, and its end (killed with the test at the latest). Every helper
// program a test starts on the host goes through here, whatever its command line looks like.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace oz::test {

// How a peer is started and where it writes.
struct PeerCommand {
    // The command line after the program's name.
    std::vector<std::string> args = {};
    // The log the program writes, one event a line.
    std::filesystem::path log = {};
    // Where its standard output and error go (appended); empty: the test's own.
    std::filesystem::path output = {};
    // Its working folder; empty: the test's.
    std::filesystem::path folder = {};
    // Added to the test's own environment (which points at the test unit).
    std::vector<std::pair<std::string, std::string>> environment = {};
};

class PeerProcess {
public:
    PeerProcess(const std::filesystem::path& program, PeerCommand command);
    // The window peers' command line: "--log <folder>/<name>.log" and then `args`; their output
    // goes to <folder>/<name>.out.
    PeerProcess(const std::filesystem::path& program, const std::filesystem::path& folder, const std::string& name,
                std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> environment = {});
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    // Every line logged so far.
    std::vector<std::string> Lines() const;
    // Whether the log holds `line` after its first `from` lines.
    bool Has(const std::string& line, size_t from = 0) const;
    // Waits until a logged line satisfies `match` (30 s at most); returns it, or "" on time-out.
    std::string WaitFor(const std::function<bool(const std::string&)>& match) const;
    // Waits for a line that starts with `prefix`.
    std::string WaitForPrefix(const std::string& prefix) const;
    // Waits until the log holds `line` after its first `from` lines; false after 30 s.
    bool WaitForLine(const std::string& line, size_t from = 0) const;
    // What the program wrote to its standard output and error, when they go to a file.
    std::string Output() const;
    // Ends the program at once (SIGKILL) and waits for it.
    void Kill();
    // Waits for the program to end by itself; its exit status (128 + the signal for a program
    // killed by one), or -1 after 30 s.
    int Wait();

private:
    std::filesystem::path m_log;
    std::filesystem::path m_output;
    pid_t m_pid = 0;
};

}  // namespace oz::test
