#include "RivorConfig.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace rivor {

namespace {

std::string_view Trim(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

bool SameWord(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::optional<uint32_t> ParseDelay(std::string_view value)
{
    uint32_t ms = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), ms);
    if (error != std::errc() || end != value.data() + value.size() || ms > kMaxLoadEndDelayMs) return std::nullopt;
    return ms;
}

}  // namespace

ParsedConfig ParseRivorConfig(std::string_view text)
{
    ParsedConfig parsed;
    bool inRivor = false;
    int number = 0;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        ++number;
        line = Trim(line.substr(0, std::min(line.find_first_of(";#"), line.size())));
        if (line.empty()) continue;
        if (line.front() == '[') {
            inRivor = line.back() == ']' && SameWord(Trim(line.substr(1, line.size() - 2)), "Rivor");
            continue;
        }
        const size_t equals = line.find('=');
        if (!inRivor || equals == std::string_view::npos) continue;
        const std::string_view key = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        if (!SameWord(key, "LoadEndDelay")) continue;
        if (SameWord(value, "never")) {
            parsed.config.loadEndDelayMs.reset();
        } else if (const std::optional<uint32_t> ms = ParseDelay(value)) {
            parsed.config.loadEndDelayMs = ms;
        } else {
            parsed.config.loadEndDelayMs = kDefaultLoadEndDelayMs;
            parsed.problems.push_back("line " + std::to_string(number) + ": LoadEndDelay \"" + std::string(value) +
                                      "\" is neither milliseconds up to " + std::to_string(kMaxLoadEndDelayMs) +
                                      " nor \"never\"");
        }
    }
    return parsed;
}

}  // namespace rivor
