/*
 * Writes and reads the settings store's text form and its journal's records. A store is a version
 * line, an optional journal line, then sections, each a bracketed quoted name followed by its
 * name=value lines, then an end line that counts the values, so that a file cut short is caught.
 * ParseSettings refuses anything else, as well as a section given twice (compared after case
 * folding) and a value given twice. A journal is a header with its generation, then one line per
 * write, each led by a CRC-32 of the rest; ParseJournal stops at the first unfinished or damaged
 * line and reports how many bytes come before it. Quote and Unquote carry UTF-16 text through
 * UTF-8, escaping what UTF-8 cannot hold.
 */
#include "settings_file.h"

#include <zlib.h>

#include <cstdio>
#include <set>

#include "oz/base/utf.h"

namespace oz::unitd {

namespace {

constexpr std::string_view kVersionLine = "oz-settings 1";
constexpr std::string_view kJournalLine = "journal ";
// Followed by the generation and a newline, as JournalHeader writes it.
constexpr std::string_view kJournalVersionLine = "oz-settings-journal 1 ";

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void AppendEscapedUnit(std::string& out, char16_t unit)
{
    char text[8];
    std::snprintf(text, sizeof text, "\\u%04X", static_cast<unsigned>(unit));
    out.append(text);
}

std::string Quote(std::u16string_view text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'"' || c == u'\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20 || c == 0x7F) {
            AppendEscapedUnit(out, c);
        } else if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // A pair becomes one code point, e.g. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            AppendEscapedUnit(out, c);  // a lone half of a pair has no UTF-8 form
        } else {
            AppendUtf8(out, c);
        }
    }
    out.push_back('"');
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes one UTF-8 sequence at `pos`, refusing overlong forms, encoded surrogates and values
// beyond U+10FFFF.
bool DecodeUtf8(std::string_view s, size_t& pos, char32_t& cp)
{
    // Unquote calls this only with pos inside the string.
    const auto b0 = static_cast<unsigned char>(s[pos]);
    size_t extra;
    char32_t min;
    if (b0 < 0x80) {
        cp = b0;
        ++pos;
        return true;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        return false;
    }
    // The last continuation byte sits at pos + extra, which must lie within the string.
    if (pos + extra >= s.size()) return false;
    for (size_t i = 1; i <= extra; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (b & 0x3F);
    }
    // The least value per length refuses overlong forms, e.g. C0 80 decodes to 0, below 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    pos += extra + 1;
    return true;
}

// Reads a quoted text starting at `pos`; leaves `pos` after the closing quote.
bool Unquote(std::string_view line, size_t& pos, std::u16string& out)
{
    out.clear();
    if (pos >= line.size() || line[pos] != '"') return false;
    ++pos;
    while (pos < line.size()) {
        const char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c == '\\') {
            // A backslash as the line's last character cannot begin an escape.
            if (pos + 1 >= line.size()) return false;
            const char e = line[pos + 1];
            if (e == '"' || e == '\\') {
                out.push_back(static_cast<char16_t>(e));
                pos += 2;
            } else if (e == 'u') {
                if (pos + 6 > line.size()) return false;
                unsigned v = 0;
                for (size_t i = 0; i < 4; ++i) {
                    const int d = HexDigit(line[pos + 2 + i]);
                    if (d < 0) return false;
                    v = (v << 4) | static_cast<unsigned>(d);
                }
                out.push_back(static_cast<char16_t>(v));
                pos += 6;
            } else {
                return false;
            }
            continue;
        }
        // Raw control characters are refused, since Quote always escapes them.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
        char32_t cp;
        if (!DecodeUtf8(line, pos, cp)) return false;
        // A code point above U+FFFF becomes a pair, e.g. 0x1F600 - 0x10000 = 0xF600 gives 0xD800 +
        // 0x3D and 0xDC00 + 0x200.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    // The line ended before the closing quote.
    return false;
}

bool ValidName(const std::u16string& s) { return s.size() <= kMaxSettingName && s.find(u'\0') == std::u16string::npos; }
bool ValidText(const std::u16string& s) { return s.size() <= kMaxSettingText && s.find(u'\0') == std::u16string::npos; }

std::string LineError(size_t line, const char* what) { return "line " + std::to_string(line) + ": " + what; }

// A decimal count of at most 18 digits, nothing else.
std::optional<uint64_t> Decimal(std::string_view text)
{
    // Eighteen digits stay below 10^18, so n * 10 + 9 never overflows uint64_t.
    if (text.empty() || text.size() > 18) return std::nullopt;
    uint64_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    return n;
}

// Exactly the hex digits given, at most 8.
std::optional<uint32_t> Hex32(std::string_view hex)
{
    // Both callers in this file pass exactly eight characters, so no digit is shifted out.
    uint32_t v = 0;
    for (const char c : hex) {
        const int d = HexDigit(c);
        if (d < 0) return std::nullopt;
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    return v;
}

// `"name"=dword:0000000a` or `"name"="text"`.
void AppendValue(std::string& out, const StoredSetting& setting)
{
    out += Quote(setting.name);
    if (setting.value.isNumber) {
        char text[24];
        // Eight lowercase digits, e.g. 10 as 0000000a; Hex32 reads either case back.
        std::snprintf(text, sizeof text, "=dword:%08x", setting.value.number);
        out += text;
    } else {
        out += "=" + Quote(setting.value.text);
    }
}

// Reads what AppendValue wrote, from `pos` to the end of the line.
bool ParseValue(std::string_view line, size_t pos, StoredSetting& setting, const char*& what)
{
    // `what` names the part that failed, for the caller's error message, and is set anew before
    // each stage.
    what = "bad value name";
    if (!Unquote(line, pos, setting.name) || !ValidName(setting.name) || pos >= line.size() || line[pos] != '=') {
        return false;
    }
    ++pos;
    const std::string_view rest = line.substr(pos);
    if (rest.starts_with("dword:")) {
        what = "bad number";
        // "dword:" and eight hex digits make exactly 14 characters, with nothing after them.
        const auto v = rest.size() == 14 ? Hex32(rest.substr(6)) : std::nullopt;
        if (!v) return false;
        setting.value = {true, *v, {}};
        return true;
    }
    what = "bad string value";
    // Anything else is a quoted text, which must end the line.
    setting.value.isNumber = false;
    return Unquote(line, pos, setting.value.text) && pos == line.size() && ValidText(setting.value.text);
}

// zlib's CRC-32, started from the value crc32 gives for no data.
uint32_t Crc(std::string_view text)
{
    return static_cast<uint32_t>(
        ::crc32(::crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

}  // namespace

// Only ASCII a to z are raised; every other unit stays as it is.
std::u16string FoldSection(std::u16string_view section)
{
    std::u16string folded(section);
    for (char16_t& c : folded) {
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return folded;
}

// A section header is written each time key.first differs from the entry before, so each run of
// entries with the same key.first gets one header, quoting the section as the setting holds it.
std::string SerializeSettings(const SettingMap& settings, uint64_t journal)
{
    std::string out(kVersionLine);
    out.push_back('\n');
    // Journal 0 writes no journal line, and ParseSettings reads its absence as 0.
    if (journal != 0) out += std::string(kJournalLine) + std::to_string(journal) + "\n";
    const std::u16string* section = nullptr;
    for (const auto& [key, setting] : settings) {
        if (!section || *section != key.first) {
            section = &key.first;
            out += "[" + Quote(setting.section) + "]\n";
        }
        AppendValue(out, setting);
        out.push_back('\n');
    }
    // The count lets a reader tell a whole file from one cut short after a value line.
    out += "end " + std::to_string(settings.size()) + "\n";
    return out;
}

std::optional<SettingMap> ParseSettings(std::string_view text, std::string& error, uint64_t* journal)
{
    if (journal) *journal = 0;
    // With the last character a newline, the find below never returns npos.
    if (text.empty() || text.back() != '\n') {
        error = "the file is empty or cut short";
        return std::nullopt;
    }
    SettingMap settings;
    std::set<std::u16string> sections;
    std::u16string section;
    bool inSection = false;
    bool ended = false;
    size_t lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // Nothing may follow the end line, not even a blank or comment line.
        if (ended) {
            error = LineError(lineNumber, "text after the end line");
            return std::nullopt;
        }
        if (lineNumber == 1) {
            if (line != kVersionLine) {
                error = "not a settings store of a known version";
                return std::nullopt;
            }
            continue;
        }
        // Blank lines and lines starting with # are skipped; SerializeSettings writes neither.
        if (line.empty() || line.front() == '#') continue;
        size_t pos = 0;
        if (line.front() == '[') {
            pos = 1;
            // The line must be exactly an opening bracket, a quoted name and a closing bracket.
            if (!Unquote(line, pos, section) || pos + 1 != line.size() || line[pos] != ']' || !ValidName(section)) {
                error = LineError(lineNumber, "bad section line");
                return std::nullopt;
            }
            // Sections are compared folded, so "Foo" after "FOO" is refused.
            if (!sections.insert(FoldSection(section)).second) {
                error = LineError(lineNumber, "a section given twice");
                return std::nullopt;
            }
            inSection = true;
            continue;
        }
        if (line.front() == '"') {
            StoredSetting setting;
            if (!inSection) {
                error = LineError(lineNumber, "a value outside any section");
                return std::nullopt;
            }
            const char* what = nullptr;
            if (!ParseValue(line, 0, setting, what)) {
                error = LineError(lineNumber, what);
                return std::nullopt;
            }
            // The setting keeps the section as written in its line, not folded.
            setting.section = section;
            auto key = MakeSettingKey(section, setting.name);
            if (!settings.emplace(std::move(key), std::move(setting)).second) {
                error = LineError(lineNumber, "a value given twice");
                return std::nullopt;
            }
            continue;
        }
        if (line.starts_with("end ")) {
            const auto n = Decimal(line.substr(4));
            if (!n || *n > 999999999) {
                error = LineError(lineNumber, "bad end line");
                return std::nullopt;
            }
            // A differing count, e.g. end 3 after two values, means lines were lost or added.
            if (*n != settings.size()) {
                error = LineError(lineNumber, "the end line counts a different number of values");
                return std::nullopt;
            }
            ended = true;
            continue;
        }
        // Which journal the file already holds; only right below the version line.
        if (lineNumber == 2 && line.starts_with(kJournalLine)) {
            const auto n = Decimal(line.substr(kJournalLine.size()));
            if (!n) {
                error = LineError(lineNumber, "bad journal line");
                return std::nullopt;
            }
            if (journal) *journal = *n;
            continue;
        }
        error = LineError(lineNumber, "not a line of a settings store");
        return std::nullopt;
    }
    if (!ended) {
        error = "the end line is missing: the file was cut short";
        return std::nullopt;
    }
    return settings;
}

// E.g. generation 7 gives "oz-settings-journal 1 7" and a newline.
std::string JournalHeader(uint64_t generation)
{
    return std::string(kJournalVersionLine) + std::to_string(generation) + "\n";
}

// A record is one line: eight lowercase hex digits of the CRC-32 of the body, a space, then the
// body, which is the bracketed quoted section followed by name=value as in the store.
std::string JournalRecord(const StoredSetting& setting)
{
    std::string body = "[" + Quote(setting.section) + "]";
    AppendValue(body, setting);
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08x ", Crc(body));
    return crc + body + "\n";
}

std::optional<Journal> ParseJournal(std::string_view text, std::string& error)
{
    Journal journal;
    const size_t headerEnd = text.find('\n');
    const std::string_view header = text.substr(0, headerEnd);
    // A header without its newline, or with another version, is refused as a whole.
    const auto generation = header.starts_with(kJournalVersionLine) && headerEnd != std::string_view::npos
                                ? Decimal(header.substr(kJournalVersionLine.size()))
                                : std::nullopt;
    if (!generation) {
        error = "not a settings journal of a known version";
        return std::nullopt;
    }
    journal.generation = *generation;
    // wholeBytes counts the bytes up to the end of the last whole line: the header first, then
    // each accepted record.
    size_t start = headerEnd + 1;
    journal.wholeBytes = start;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        // A last line without its newline is a write cut short; the records before it are
        // returned.
        if (end == std::string_view::npos) {
            journal.tail = Journal::Tail::Unfinished;
            return journal;
        }
        const std::string_view line = text.substr(start, end - start);
        StoredSetting setting;
        const char* what = nullptr;
        // The section's opening quote sits at 10: eight CRC digits, a space and the bracket.
        size_t pos = 10;
        // The CRC, over everything after the space, is checked before the body is parsed at all.
        const bool whole = line.size() > 9 && line[8] == ' ' && Hex32(line.substr(0, 8)) == Crc(line.substr(9)) &&
                           line[9] == '[' && Unquote(line, pos, setting.section) && ValidName(setting.section) &&
                           pos < line.size() && line[pos] == ']' && ParseValue(line, pos + 1, setting, what);
        // The reading stops here: the records before this line are kept, and wholeBytes ends
        // before it.
        if (!whole) {
            journal.tail = Journal::Tail::Corrupt;
            error = "record " + std::to_string(journal.records.size() + 1) + " is damaged";
            return journal;
        }
        journal.records.push_back(std::move(setting));
        start = end + 1;
        journal.wholeBytes = start;
    }
    return journal;
}

}  // namespace oz::unitd
