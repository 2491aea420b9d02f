// unitd's command line: unitd --root DIR --socket PATH [--headless] [--manual-clock] [--hello-timeout MS] [--boot PATH]
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace oz::unitd {

struct Options {
    std::filesystem::path root;    // --root, else OZ_UNIT_ROOT
    std::filesystem::path socket;  // --socket, else OZ_UNIT_SOCKET, else the board folder's unitd.sock
    bool headless = false;         // no window on the host's desktop
    bool manualClock = false;      // the unit clock moves only when told (unitctl clock advance)
    // Real milliseconds a new connection has to say hello before it is dropped. Tests shorten it.
    uint32_t helloTimeoutMs = 5000;
    // The unit path of the program to start once the unit serves (the shell), UTF-8; empty: none.
    std::string boot;
};

// Nothing with `error` set on a bad command line; nothing with `error` empty for --help.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);

inline constexpr const char* kUsage =
    "usage: unitd --root DIR --socket PATH [--headless] [--manual-clock] [--hello-timeout MS] [--boot PATH]\n";

}  // namespace oz::unitd
