// The small INI files beside the outside programs, which tests write to make them misbehave:
//
//     [Section]            ; sections and keys without regard to case
//     Key = value          ; ';' and '#' begin comments
//
// Each program reads its own section and judges its own values.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace inifile {

struct Entry {
    size_t line;  // from 1
    std::string_view key;
    std::string_view value;
};

struct Section {
    std::vector<Entry> entries;           // in the file's order: a key given twice is there twice
    std::vector<size_t> linesWithoutKey;  // lines of the section that hold no '='
};

// Every line of every section named `name` in `text` (UTF-8 or ASCII). The views point into
// `text`. A section line without its ']' opens no section.
Section ReadSection(std::string_view text, std::string_view name);

// Equal without regard to ASCII case.
bool SameText(std::string_view a, std::string_view b);

// The text of the file at a device path; empty when it is missing or unreadable, so that the
// defaults hold. Anything past 64 KiB is not an INI of a few lines and is left unread.
std::string ReadFile(const char16_t* devicePath);

}  // namespace inifile
