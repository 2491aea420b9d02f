// The CPU time another process has used so far, for benchmarks that measure programs they start.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace oz::bench {

// The fields of /proc/`pid`/stat from field 3 on (after the name), or nothing when it is gone.
inline std::vector<std::string> StatFields(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t end = line.rfind(')');
    if (end == std::string::npos) return {};
    std::istringstream text(line.substr(end + 2));
    std::vector<std::string> fields;
    for (std::string field; text >> field;) fields.push_back(field);
    return fields;
}

// User + system seconds of `pid`, from /proc; 0 when it is gone.
inline double ProcessCpu(pid_t pid)
{
    // Fields 14 and 15 (utime, stime).
    const std::vector<std::string> fields = StatFields(pid);
    if (fields.size() < 13) return 0;
    const unsigned long long ticks = std::stoull(fields[14 - 3]) + std::stoull(fields[15 - 3]);
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The minor page faults `pid` has taken so far (each a fresh page touched); 0 when it is gone.
inline unsigned long long ProcessMinorFaults(pid_t pid)
{
    // Field 10 (minflt).
    const std::vector<std::string> fields = StatFields(pid);
    return fields.size() < 8 ? 0 : std::stoull(fields[10 - 3]);
}

// Nanoseconds `pid` has run so far, summed over its threads (the scheduler's own account, finer
// than ProcessCpu's ticks, for processes that should hardly run at all); 0 when it is gone.
inline uint64_t ProcessRunNs(pid_t pid)
{
    uint64_t total = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream schedstat(task.path() / "schedstat");
        uint64_t ns = 0;
        if (schedstat >> ns) total += ns;
    }
    return total;
}

// Nanoseconds the calling thread has run so far (its own account of the scheduler).
inline uint64_t ThreadRunNs()
{
    std::ifstream schedstat("/proc/thread-self/schedstat");
    uint64_t ns = 0;
    schedstat >> ns;
    return ns;
}

// `root` and every process below it (children, their children, ...).
inline std::vector<pid_t> ProcessTree(pid_t root)
{
    std::vector<std::pair<pid_t, pid_t>> parents;  // (pid, parent)
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t end = line.rfind(')');
        if (end == std::string::npos) continue;
        std::istringstream fields(line.substr(end + 2));
        std::string state;
        pid_t parent = 0;
        if (fields >> state >> parent) parents.emplace_back(static_cast<pid_t>(std::stoi(name)), parent);
    }
    std::vector<pid_t> tree{root};
    for (size_t i = 0; i < tree.size(); ++i)
        for (const auto& [pid, parent] : parents)
            if (parent == tree[i]) tree.push_back(pid);
    return tree;
}

}  // namespace oz::bench
