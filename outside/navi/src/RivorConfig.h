// Rivor's settings, from "Rivor.ini" beside the program: how long the program takes to load
// before it reports its load end, or that it never does (a navigation program that hangs while
// loading), and whether it hangs at the first block of TPEG data it receives (its thread stops
// reading its queue for good). No window header: tested alone.
//
//     [Rivor]
//     LoadEndDelay=2000      ; milliseconds of unit time, or "never"
//     HangOnTpegData=no      ; yes or no
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rivor {

inline constexpr uint32_t kDefaultLoadEndDelayMs = 2000;
// A load longer than ten minutes is a mistyped value, not a slow map.
inline constexpr uint32_t kMaxLoadEndDelayMs = 600000;

struct RivorConfig {
    std::optional<uint32_t> loadEndDelayMs = kDefaultLoadEndDelayMs;  // none: never loads
    bool hangOnTpegData = false;
};

struct ParsedConfig {
    RivorConfig config;
    std::vector<std::string> problems;  // one line each; the value named keeps its default
};

// Reads the file's text (UTF-8 or ASCII; sections and keys without regard to case; ';' and '#'
// begin comments). Unknown sections and keys are passed over.
ParsedConfig ParseRivorConfig(std::string_view text);

}  // namespace rivor
