#include "Sami.h"

#include <algorithm>

#include "oz/base/codepage.h"

namespace ozvideo {
namespace {

constexpr std::size_t kTimeSkip = 12;   // "<SYNC Start=": the attribute is not checked
constexpr std::size_t kTimeScan = 30;
constexpr int kWrapLimit = 700;
constexpr std::size_t kWrapFrom = 20;
constexpr int kMergeWindowMs = 500;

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

void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to)
{
    for (std::size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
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

std::u16string CleanText(std::string_view bytes)
{
    if (bytes.starts_with("&nb")) return {};
    std::u16string text = oz::Cp949ToUtf16(bytes);
    ReplaceAll(text, u"&nbsp;", u" ");
    ReplaceAll(text, u"nbsp", u" ");
    ReplaceAll(text, u"nbs", u" ");
    for (std::size_t open = text.find(u'<'); open != std::u16string::npos; open = text.find(u'<')) {
        const std::size_t close = text.find(u'>', open);
        if (close == std::u16string::npos) break;
        text.erase(open, close - open + 1);
    }
    text.erase(0, std::min(text.find_first_not_of(u' '), text.size()));
    // The blanks that CR and LF became before the next tag are no part of the text.
    text.erase(std::min(text.find_last_not_of(u' ') + 1, text.size()));
    if (text.size() > kWrapFrom) text = WrapSubtitle(text);
    for (std::size_t at = text.find(u'\n'); at != std::u16string::npos; at = text.find(u'\n', at + 1)) {
        const std::size_t end = std::min(text.find_first_not_of(u' ', at + 1), text.size());
        text.erase(at + 1, end - at - 1);
    }
    return text;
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
    std::string data(input);
    std::replace_if(data.begin(), data.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');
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
            entry.text = CleanText(std::string_view(data).substr(from, end - from));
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
