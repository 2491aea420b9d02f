// The stand-in application in tests: laying it on a test root under a program's name, and
// reading back what it wrote to the unit's debug log (see standin.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace oz::test {

// The built stand-in (OZ_STANDIN overrides it).
std::filesystem::path Program();

// Lays the stand-in on `root` as "\NAND Flash\<program>.exe" ("OzDMB" gives window "VOVI").
void Lay(const std::filesystem::path& root, std::string_view program);

struct Entry {
    std::string window;  // the window it played: "VOVI", "OzAudio", ...
    uint64_t time = 0;   // the unit time when it was written
    std::string what;    // "start \"ARG\"", "msg WM_CLOSE 0 0", "sent OZ:MSG:APP_EXIT 3 0", ...
};

// Every stand-in line of the unit's debug log at `root`, oldest first; only `window`'s when given.
std::vector<Entry> ReadLog(const std::filesystem::path& root, std::string_view window = {});

}  // namespace oz::test
