/*
 * Reads the application stack to find the AppId on top, and maps an AppId to the window name that
 * the progress dialog expects of its parent. TopAppId walks back from the last ';' to the one
 * before it and parses the digits in between. ProgressParentName turns that id into an index into
 * a fixed table of names.
 */
#include "AppStack.h"

#include <array>

namespace ozutil {

namespace {

constexpr std::array<std::u16string_view, 13> kParentNames = {
    u"OzMain", u"Rivor", u"VOVI", u"OzAudio", u"VUDARU", u"OzPhoto", u"OzSetup",
    u"OzVideoIn", u"OzFile", u"OzText", u"OzDraw", u"OzCalc", u"OzRun",
};

// More digits than this cannot be an AppId; the bound keeps the value far from overflowing.
constexpr size_t kMaxDigits = 4;

}  // namespace

int TopAppId(std::u16string_view stack)
{
    const size_t last = stack.rfind(u';');
    if (last == std::u16string_view::npos) return -1;
    // The last == 0 guard keeps last - 1 from wrapping round when the only ';' is the first
    // character. For "0;5;9;" it gives last 5, before 3 and first 4, so the entry is "9" and the
    // value is 9. For "7;" before is npos, so the entry starts at 0.
    const size_t before = last == 0 ? std::u16string_view::npos : stack.rfind(u';', last - 1);
    const size_t first = before == std::u16string_view::npos ? 0 : before + 1;
    const std::u16string_view digits = stack.substr(first, last - first);
    // Four digits at most, so value stays at or below 9999.
    if (digits.empty() || digits.size() > kMaxDigits) return -1;
    int value = 0;
    for (const char16_t c : digits) {
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

std::u16string_view ProgressParentName(int appId)
{
    // Every id outside 0 to 12, including the -1 that TopAppId returns on bad input, gives an
    // empty view.
    if (appId < 0 || appId >= static_cast<int>(kParentNames.size())) return {};
    return kParentNames[static_cast<size_t>(appId)];
}

}  // namespace ozutil
