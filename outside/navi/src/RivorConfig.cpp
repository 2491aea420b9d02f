/*
 * Turns the [Rivor] section's entries into settings in file order, so a later line for a key
 * overrides an earlier one; unknown keys and key-less lines are ignored, and each bad value adds
 * one problem naming its line.
 */
#include "RivorConfig.h"

#include <charconv>

#include "IniFile.h"

namespace rivor {

namespace {

std::optional<uint32_t> ParseDelay(std::string_view value)
{
    uint32_t ms = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), ms);
    // from_chars into an unsigned type takes digits only: "-5" and "" fail, "12abc" leaves
    // characters over, a value beyond uint32_t is out of range, and 600001 exceeds the ten-minute
    // cap.
    if (error != std::errc() || end != value.data() + value.size() || ms > kMaxLoadEndDelayMs) return std::nullopt;
    return ms;
}

}  // namespace

ParsedConfig ParseRivorConfig(std::string_view text)
{
    ParsedConfig parsed;
    // Lines without a value are passed over, as unknown keys are.
    for (const inifile::Entry& entry : inifile::ReadSection(text, "Rivor").entries) {
        if (inifile::SameText(entry.key, "HangOnTpegData")) {
            const bool yes = inifile::SameText(entry.value, "yes");
            if (!yes && !inifile::SameText(entry.value, "no"))
                parsed.problems.push_back("line " + std::to_string(entry.line) + ": HangOnTpegData \"" +
                                          std::string(entry.value) + "\" is neither \"yes\" nor \"no\"");
            // Any value but "yes" turns hanging off, a reported one included.
            parsed.config.hangOnTpegData = yes;
            continue;
        }
        if (!inifile::SameText(entry.key, "LoadEndDelay")) continue;
        if (inifile::SameText(entry.value, "never")) {
            parsed.config.loadEndDelayMs.reset();
        } else if (const std::optional<uint32_t> ms = ParseDelay(entry.value)) {
            parsed.config.loadEndDelayMs = ms;
        } else {
            // A bad value also undoes an earlier good line: "never" followed by "soon" ends at the
            // default.
            parsed.config.loadEndDelayMs = kDefaultLoadEndDelayMs;
            parsed.problems.push_back("line " + std::to_string(entry.line) + ": LoadEndDelay \"" +
                                      std::string(entry.value) + "\" is neither milliseconds up to " +
                                      std::to_string(kMaxLoadEndDelayMs) + " nor \"never\"");
        }
    }
    return parsed;
}

}  // namespace rivor
