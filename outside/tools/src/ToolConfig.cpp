#include "ToolConfig.h"

#include <algorithm>
#include <cctype>

namespace tools {

namespace {

std::string_view Trim(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

bool SameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

ToolConfig ParseToolConfig(std::string_view text, std::string_view section)
{
    ToolConfig config;
    bool inSection = false;
    size_t number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        line = Trim(line.substr(0, line.find_first_of(";#")));
        if (line.empty()) continue;
        if (line.front() == '[') {
            inSection = line.back() == ']' && SameText(Trim(line.substr(1, line.size() - 2)), section);
            continue;
        }
        if (!inSection) continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            config.problems.push_back("line " + std::to_string(number) + ": no '='");
            continue;
        }
        const std::string_view key = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        if (!SameText(key, "Result")) continue;
        if (SameText(value, "done"))
            config.result = ToolResult::Done;
        else if (SameText(value, "fail"))
            config.result = ToolResult::Fail;
        else if (SameText(value, "hang"))
            config.result = ToolResult::Hang;
        else
            config.problems.push_back("line " + std::to_string(number) + ": Result \"" + std::string(value) +
                                      "\" is none of done, fail, hang");
    }
    return config;
}

}  // namespace tools
