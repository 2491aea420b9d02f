// SAMI subtitles without any window: the file's bytes in (code page 949, or the encoding a leading
// byte-order mark names: UTF-8, UTF-16 of either byte order), the entries out, and the wrapping of
// a long line for the 720-pixel subtitle picture. The work grows with the file, never with its
// square.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ozvideo {

struct SubtitleEntry {
    int index = 0;        // place in the list when it was added
    int start = 0;        // milliseconds
    std::u16string text;  // lines separated by '\n'
    int lines = 1;

    bool operator==(const SubtitleEntry&) const = default;
};

// Larger subtitle files are taken as missing: the whole file is held in memory.
inline constexpr std::size_t kMaxSamiBytes = 8u * 1024u * 1024u;

// Every "<SYNC" block of the data, in file order; a block without a text tag gives an empty
// entry, malformed numbers give 0. Markup goes; "&amp;", "&lt;", "&gt;", "&quot;" and numeric
// character references become their characters. Never reads outside `data`.
std::vector<SubtitleEntry> ParseSami(std::string_view data);

// The width of one character in units of the wrap limit (700).
int SubtitleCharWidth(char16_t c);
// Breaks the text where a line would pass 700 units; the breaking character starts the new line.
std::u16string WrapSubtitle(std::u16string_view text);

}  // namespace ozvideo
