// A second program of the unit started by a test beside itself (a peer): a test program of the
// unit with a command line, its event log, and its end (killed with the test at the latest).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace oz::test {

class PeerProcess {
public:
    // Starts `program` with `args` and "--log <folder>/<name>.log"; `environment` adds to the
    // test's own environment (which points at the test unit).
    PeerProcess(const std::filesystem::path& program, const std::filesystem::path& folder, const std::string& name,
                std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> environment = {});
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    // Every line logged so far.
    std::vector<std::string> Lines() const;
    // Waits until a logged line satisfies `match` (30 s at most); returns it, or "" on time-out.
    std::string WaitFor(const std::function<bool(const std::string&)>& match) const;
    // Waits for a line that starts with `prefix`.
    std::string WaitForPrefix(const std::string& prefix) const;
    // Ends the program at once (SIGKILL) and waits for it.
    void Kill();
    // Waits for the program to end by itself; its exit status, or -1 after 30 s.
    int Wait();

private:
    std::filesystem::path m_log;
    pid_t m_pid = 0;
};

}  // namespace oz::test
