/*
 * Holds the video player's rules as plain functions. The window argument line is built and parsed
 * as a path plus three fields split from the right. File names and codec codes are matched in
 * upper case, milliseconds become the time text and slider percent, seeks move 100-ns positions,
 * and sizes and touch points are sorted into a size question and a tap strip.
 */
#include "VideoRules.h"

#include <algorithm>
#include <array>

namespace ozvideo {
namespace {

// Positions are in 100-ns units: 10,000 per millisecond and 10,000,000 per second.
constexpr std::int64_t kUnitsPerMs = 10000;
constexpr std::int64_t kSecond = 10000000;

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// Only `text` is upper-cased, so `ending` must be given in upper case; "clip.wmv" matches ".WMV".
bool EndsWithUpper(std::u16string_view text, std::u16string_view ending)
{
    if (text.size() < ending.size()) return false;
    const std::u16string_view tail = text.substr(text.size() - ending.size());
    return std::equal(tail.begin(), tail.end(), ending.begin(), [](char16_t a, char16_t b) { return Upper(a) == b; });
}

// The leading decimal number as wcstol reads it (blanks, a sign, digits), 0 without one.
int LeadingNumber(std::u16string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // The value is clamped, so "99999999999" reads 2147483647, and a minus sign gives at most
        // -2147483647.
        if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
    }
    return static_cast<int>(negative ? -value : value);
}

std::u16string Ascii(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

// Zero-pads to `width` digits: Number(7, 2) is "07", while Number(123, 2) stays "123".
std::u16string Number(long long value, int width)
{
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    return Ascii(digits.c_str());
}

}  // namespace

std::u16string FormatVideoWndArgs(const VideoWndArgs& args)
{
    return args.path + u";" + Number(args.screenMode, 1) + u";" + Number(args.startSeconds, 1) + u";" + args.fourcc;
}

std::optional<VideoWndArgs> ParseVideoWndArgs(std::u16string_view line)
{
    // Fields from the right: at most three after the path, the last one found first.
    std::array<std::u16string_view, 3> fields{};
    size_t found = 0;
    std::u16string_view rest = line;
    // For "a;b.avi;1;30;XVID" the loop collects "XVID", "30" and "1" and leaves "a;b.avi" as the
    // path; field(0) is then "1", the screen mode.
    for (; found < fields.size(); ++found) {
        const size_t cut = rest.rfind(u';');
        if (cut == std::u16string_view::npos) break;
        fields[found] = rest.substr(cut + 1);
        rest = rest.substr(0, cut);
    }
    VideoWndArgs args;
    args.path = std::u16string(rest);
    if (args.path.empty()) return std::nullopt;
    const auto field = [&](size_t index) { return fields[found - 1 - index]; };
    if (found > 0) args.screenMode = LeadingNumber(field(0));
    if (found > 1) args.startSeconds = LeadingNumber(field(1));
    if (found > 2) args.fourcc = std::u16string(field(2));
    return args;
}

std::optional<CodecCheck> CodecByName(std::u16string_view path)
{
    if (EndsWithUpper(path, u".WMV") || EndsWithUpper(path, u".MPG")) return CodecCheck::Supported;
    return std::nullopt;
}

CodecCheck CodecByFourcc(std::u16string_view upperCode)
{
    static constexpr std::array<std::u16string_view, 16> kFourccTable{
        u"DIV3", u"DIV4", u"DIV5", u"DIV6", u"DIVX", u"DX50", u"M4S2", u"MP42",
        u"MP43", u"MP4S", u"MP4V", u"MPG4", u"WMV1", u"WMV2", u"WMV3", u"XVID"};
    // The code ends at its first zero byte, as a C string read into a zeroed buffer does.
    const std::u16string_view code = upperCode.substr(0, upperCode.find(u'\0'));
    // Only an empty code is Unknown; the table match is case-sensitive, so a lower-case code is
    // Unsupported.
    if (code.empty()) return CodecCheck::Unknown;
    return std::find(kFourccTable.begin(), kFourccTable.end(), code) != kFourccTable.end() ? CodecCheck::Supported
                                                                                           : CodecCheck::Unsupported;
}

bool IsVideoName(std::u16string_view name)
{
    return EndsWithUpper(name, u".AVI") || EndsWithUpper(name, u".WMV") || EndsWithUpper(name, u".MPG");
}

std::u16string TickText(std::uint32_t positionMs, std::int32_t durationMs)
{
    // Both values are in whole seconds, and hours wrap at 24. With 65,000 ms of 3,725,000 the text
    // is "01:05 / 1:02:05", because the position gets an hour field only when its own hours are
    // non-zero.
    const long long pos = positionMs / 1000, dur = durationMs / 1000;
    const auto hours = [](long long s) { return (s / 3600) % 24; };
    const auto minutes = [](long long s) { return (s / 60) % 60; };
    const auto seconds = [](long long s) { return s % 60; };
    const std::u16string durHms =
        Number(hours(dur), 1) + u":" + Number(minutes(dur), 2) + u":" + Number(seconds(dur), 2);
    if (hours(dur) != 0) {
        if (hours(pos) != 0)
            return Number(hours(pos), 1) + u":" + Number(minutes(pos), 2) + u":" + Number(seconds(pos), 2) + u" / " +
                   durHms;
        return Number(minutes(pos), 2) + u":" + Number(seconds(pos), 2) + u" / " + durHms;
    }
    return Number(minutes(pos), 2) + u":" + Number(seconds(pos), 2) + u" / " + Number(minutes(dur), 2) + u":" +
           Number(seconds(dur), 2);
}

int SliderPosition(std::uint32_t positionMs, std::int32_t durationMs)
{
    const long long dur = durationMs / 1000;
    // Durations under a second give 0. Otherwise whole seconds are used, so 59,000 of 600,000 ms
    // gives 59 × 100 / 600 = 9.
    if (dur <= 0) return 0;
    return static_cast<int>(static_cast<long long>(positionMs / 1000) * 100 / dur);
}

std::int64_t SeekBack(std::int64_t position, std::int64_t duration)
{
    // Moves five seconds back in milliseconds, and anything under one second snaps to 0: 8 s gives
    // 3 s, and 5.5 s gives 0.
    std::int64_t ms = position / kUnitsPerMs - 5000;
    if (ms < 1000) ms = 0;
    return std::min(ms * kUnitsPerMs, duration);
}

std::int64_t SeekForward(std::int64_t position, std::int64_t duration)
{
    std::int64_t target = position + 5 * kSecond;
    // The target is capped one second before the end, so at 18 s of 20 s the target 23 s becomes
    // 19 s.
    if (target > duration - kSecond) target = duration - kSecond;
    return std::max<std::int64_t>(target, 0);
}

std::int64_t SeekPercent(std::int64_t duration, int percent)
{
    return static_cast<std::int64_t>(static_cast<double>(duration) * (percent / 100.0));
}

int SizeLimitQuestion(std::u16string_view path, std::u16string_view fourcc, long width, long height)
{
    if (width == 0 || height == 0) return 0;
    // The extension test is exact-case, so ".wmv" and ".WMV" match but ".Wmv" does not; the fourcc
    // must also be upper-case.
    const std::u16string_view last4 = path.size() >= 4 ? path.substr(path.size() - 4) : path;
    const bool small =
        last4 == u".WMV" || last4 == u".wmv" || fourcc == u"WMV1" || fourcc == u"WMV2" || fourcc == u"WMV3";
    const long limitW = small ? 320 : 720, limitH = small ? 240 : 480;
    // Either side over the limit asks. 640 × 480 is a 320 question for a WMV file and 0 for
    // others, and 800 × 600 asks 720.
    if (width > limitW || height > limitH) return small ? 320 : 720;
    return 0;
}

TapStrip FullScreenStrip(int x, int y)
{
    // The tests run in order over an 800 × 480 area, so the side strips take the corners: (700,
    // 50) is Right, not Top. Top and Bottom are left only for x from 200 to 599.
    if (x >= 600 && x < 800 && y >= 0 && y < 480) return TapStrip::Right;
    if (x >= 0 && x < 200 && y >= 0 && y < 480) return TapStrip::Left;
    if (x >= 0 && x < 800 && y >= 0 && y < 120) return TapStrip::Top;
    if (x >= 0 && x < 800 && y >= 360 && y < 480) return TapStrip::Bottom;
    return TapStrip::None;
}

}  // namespace ozvideo
