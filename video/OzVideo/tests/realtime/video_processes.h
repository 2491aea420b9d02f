// The OzVideoWnd processes of a unit root that still run, each by the argument it was started
// with ("path;mode;start;fourcc").
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ozvideo::test {

inline std::vector<std::string> VideoWindowArguments(const std::filesystem::path& root)
{
    const std::string program = (root / "NAND Flash" / "OzVideoWnd.exe").string();
    std::vector<std::string> arguments;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        std::ifstream cmdline(entry.path() / "cmdline");
        std::string first, argument;
        if (!std::getline(cmdline, first, '\0') || first != program) continue;
        // A zombie has ended; it waits only for its reaper.
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t paren = line.rfind(')');
        if (paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z') continue;
        std::getline(cmdline, argument, '\0');
        arguments.push_back(argument);
    }
    return arguments;
}

}  // namespace ozvideo::test
