/*
 * Scans INI text line by line without copying it, keeping one flag for whether the current
 * section's name matches and a count of every line read, blank and comment lines included; Trim
 * and SameText serve that scan.
 */
#include <algorithm>
#include <cctype>

#include "IniFile.h"

namespace inifile {

namespace {

std::string_view Trim(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

bool SameText(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

Section ReadSection(std::string_view text, std::string_view name)
{
    Section section;
    bool inSection = false;
    size_t number = 0;
    while (!text.empty()) {
        // A last line without '\n' ends at the text's end; removing end + 1, capped at the size,
        // never steps past it.
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        ++number;
        // Everything from the first ';' or '#' is dropped, so neither can appear in a value:
        // "a=b;c" reads as the value "b".
        line = Trim(line.substr(0, line.find_first_of(";#")));
        if (line.empty()) continue;
        if (line.front() == '[') {
            // Any line opening with '[' ends the current section, a broken one too; "[]" names the
            // empty section, and a repeated section name is read again and appended to.
            inSection = line.back() == ']' && SameText(Trim(line.substr(1, line.size() - 2)), name);
            continue;
        }
        if (!inSection) continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            section.linesWithoutKey.push_back(number);
            continue;
        }
        section.entries.push_back({number, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))});
    }
    return section;
}

}  // namespace inifile
