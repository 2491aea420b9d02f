#include "Sami.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "oz/base/codepage.h"
#include "oz/base/utf.h"

namespace ozvideo {
namespace {

constexpr std::size_t kTimeSkip = 12;  // "<SYNC Start=": the attribute is not checked
constexpr std::size_t kTimeScan = 30;
constexpr int kWrapLimit = 700;
constexpr std::size_t kWrapFrom = 20;
constexpr int kMergeWindowMs = 500;

enum class Encoding { kCp949, kUtf8 };

int LeadingNumber(std::string_view text)
{
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        if (value > 0x7FFFFFFF) return 0x7FFFFFFF;
    }
    return static_cast<int>(value);
}

// Every `from` replaced by `to`, left to right, in one pass over the text.
std::u16string ReplaceAll(std::u16string_view text, std::u16string_view from, std::u16string_view to)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (std::size_t hit = text.find(from); hit != std::u16string_view::npos; hit = text.find(from, at)) {
        out.append(text.substr(at, hit - at)).append(to);
        at = hit + from.size();
    }
    return out.append(text.substr(at));
}

// Each "<" with a ">" after it goes with everything up to that ">"; from a "<" without one on,
// the text stays as it is.
std::u16string WithoutMarkup(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (std::size_t open = text.find(u'<'); open != std::u16string_view::npos; open = text.find(u'<', at)) {
        const std::size_t close = text.find(u'>', open);
        if (close == std::u16string_view::npos) break;
        out.append(text.substr(at, open - at));
        at = close + 1;
    }
    return out.append(text.substr(at));
}

// The character a reference names ("amp", "#60", "#x3C"), when it names one.
std::optional<char32_t> Referenced(std::u16string_view name)
{
    static constexpr std::pair<std::u16string_view, char32_t> kNamed[] = {
        {u"amp", U'&'}, {u"lt", U'<'}, {u"gt", U'>'}, {u"quot", U'"'}};
    for (const auto& [named, c] : kNamed)
        if (name == named) return c;
    if (name.size() < 2 || name[0] != u'#') return std::nullopt;
    const bool hex = name[1] == u'x' || name[1] == u'X';
    const std::u16string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return std::nullopt;
    char32_t value = 0;
    for (const char16_t d : digits) {
        int digit = -1;
        if (d >= u'0' && d <= u'9')
            digit = d - u'0';
        else if (hex && d >= u'a' && d <= u'f')
            digit = d - u'a' + 10;
        else if (hex && d >= u'A' && d <= u'F')
            digit = d - u'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
        if (value > 0x10FFFF) return std::nullopt;
    }
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return value;
}

// Character references as the format means them; anything else that starts with "&" is text.
std::u16string DecodeReferences(std::u16string_view text)
{
    // Longer than any reference this reads ("#x10FFFF" and "#1114111" are eight).
    constexpr std::size_t kLongestName = 8;
    std::u16string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (std::size_t amp = text.find(u'&'); amp != std::u16string_view::npos; amp = text.find(u'&', at)) {
        const std::size_t semicolon = text.substr(amp + 1, kLongestName + 1).find(u';');
        const auto c =
            semicolon == std::u16string_view::npos ? std::nullopt : Referenced(text.substr(amp + 1, semicolon));
        if (!c) {
            out.append(text.substr(at, amp + 1 - at));
            at = amp + 1;
            continue;
        }
        out.append(text.substr(at, amp - at));
        if (*c > 0xFFFF) {
            out += static_cast<char16_t>(0xD800 + ((*c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((*c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(*c);
        }
        at = amp + 1 + semicolon + 1;
    }
    return out.append(text.substr(at));
}

// Blanks directly after a line feed are no part of the next line.
std::u16string WithoutLeadingBlanks(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    bool lineStart = false;
    for (const char16_t c : text) {
        if (lineStart && c == u' ') continue;
        lineStart = c == u'\n';
        out += c;
    }
    return out;
}

// Where the text of a block ends: a "<SYN" or "</BO" tag, or the end of the data. Line-break
// tags on the way become a line feed and blanks, so that their bytes stay in place.
std::size_t TextEnd(std::string& data, std::size_t from)
{
    std::size_t i = from;
    for (; i < data.size(); ++i) {
        if (data[i] != '<') continue;
        const std::string_view rest = std::string_view(data).substr(i + 1, 3);
        if (rest.starts_with("SYN") || rest.starts_with("/BO")) break;
        if (rest.starts_with("br") || rest.starts_with("BR")) {
            const std::size_t n = std::min<std::size_t>(4, data.size() - i);
            data.replace(i, n, std::string("\n   ").substr(0, n));
        }
    }
    return i;
}

std::u16string CleanText(std::string_view bytes, Encoding encoding)
{
    if (bytes.starts_with("&nb")) return {};
    std::u16string text = encoding == Encoding::kUtf8 ? oz::ToUtf16(bytes) : oz::Cp949ToUtf16(bytes);
    text = ReplaceAll(text, u"&nbsp;", u" ");
    text = ReplaceAll(text, u"nbsp", u" ");
    text = ReplaceAll(text, u"nbs", u" ");
    text = DecodeReferences(WithoutMarkup(text));
    text.erase(0, std::min(text.find_first_not_of(u' '), text.size()));
    // The blanks that CR and LF became before the next tag are no part of the text.
    text.erase(std::min(text.find_last_not_of(u' ') + 1, text.size()));
    if (text.size() > kWrapFrom) text = WrapSubtitle(text);
    return WithoutLeadingBlanks(text);
}

// The file's bytes as the parser reads them: its own code page, or UTF-8 from a file whose
// byte-order mark says it is UTF-8 or UTF-16.
std::pair<std::string, Encoding> Readable(std::string_view file)
{
    if (file.starts_with("\xEF\xBB\xBF")) return {std::string(file.substr(3)), Encoding::kUtf8};
    const bool little = file.starts_with("\xFF\xFE");
    if (!little && !file.starts_with("\xFE\xFF")) return {std::string(file), Encoding::kCp949};
    std::u16string units(file.size() / 2 - 1, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto first = static_cast<unsigned char>(file[2 + 2 * i]);
        const auto second = static_cast<unsigned char>(file[3 + 2 * i]);
        units[i] = static_cast<char16_t>(little ? (second << 8) | first : (first << 8) | second);
    }
    return {oz::ToUtf8(units), Encoding::kUtf8};
}

}  // namespace

int SubtitleCharWidth(char16_t c)
{
    if (c > 256) return 32;
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return 17;
    if (c >= u'0' && c <= u'9') return 18;
    if (c == u' ') return 11;
    if ((c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 127)) return 30;
    return 25;
}

std::u16string WrapSubtitle(std::u16string_view text)
{
    std::u16string wrapped;
    int width = 0;
    for (const char16_t c : text) {
        if (c == u'\n') {
            width = 0;
        } else {
            width += SubtitleCharWidth(c);
            if (width > kWrapLimit) {
                wrapped += u'\n';
                width = SubtitleCharWidth(c);
            }
        }
        wrapped += c;
    }
    return wrapped;
}

std::vector<SubtitleEntry> ParseSami(std::string_view input)
{
    auto [data, encoding] = Readable(input);
    std::replace_if(
        data.begin(), data.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');
    std::vector<SubtitleEntry> entries;
    bool captionTag = true;  // "CC>" until a block has only "TL>"
    std::size_t cursor = 0;
    while (true) {
        const std::size_t sync = data.find("<SYNC", cursor);
        if (sync == std::string::npos) break;
        const std::size_t timeFrom = std::min(sync + kTimeSkip, data.size());
        const std::string_view timeText = std::string_view(data).substr(timeFrom, kTimeScan);
        SubtitleEntry entry;
        entry.start = LeadingNumber(timeText.substr(0, timeText.find('>')));

        // A block's text tag is its own: one missing never takes the next block's text.
        const std::size_t blockEnd = std::min(data.find("<SYNC", sync + 1), data.size());
        const std::string_view block = std::string_view(data).substr(sync, blockEnd - sync);
        std::size_t tag = captionTag ? block.find("CC>") : std::string_view::npos;
        if (tag == std::string_view::npos) {
            tag = block.find("TL>");
            if (captionTag && tag != std::string_view::npos) captionTag = false;
        }
        std::size_t end = blockEnd;
        if (tag != std::string_view::npos) {
            const std::size_t from = sync + tag + 3;
            end = TextEnd(data, from);
            entry.text = CleanText(std::string_view(data).substr(from, end - from), encoding);
        }
        entry.lines = 1 + static_cast<int>(std::count(entry.text.begin(), entry.text.end(), u'\n'));
        if (!entry.text.empty() && !entries.empty() && entries.back().text.empty() &&
            entry.start - entries.back().start < kMergeWindowMs)
            entries.pop_back();
        entry.index = static_cast<int>(entries.size());
        entries.push_back(std::move(entry));
        cursor = std::max(end, sync + 1);
    }
    return entries;
}

}  // namespace ozvideo
