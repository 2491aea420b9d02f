/*
 * Implements the file manager's window-free rules: the viewer kind from a name's last three
 * characters, size and detail texts, the ordered refusal checks for copy and move, and the
 * arithmetic for list selection and the slider. Case folding covers ASCII letters only, through
 * Upper, and both the kind lookup and the folder-containment test rely on it. No function here
 * keeps state between calls.
 */
#include "FileRules.h"

#include <cstdio>

namespace ozfile {

namespace {

// Only a–z are folded, so Hangul and every other unit compare exactly as they stand.
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool SameIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    // The length check comes first, so "abc" against "ABCD" fails before the loop; empty against
    // empty is true.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

// Widens each byte to one char16_t unit, which gives the right text only for ASCII, such as the
// snprintf output it is fed here.
std::u16string Ascii(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

std::u16string_view WithoutTrailingSeparator(std::u16string_view path)
{
    while (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
    return path;
}

}  // namespace

int FileKind(std::u16string_view name)
{
    // A name shorter than three units has no tail to look up, so "mp" and "" give -1.
    if (name.size() < 3) return -1;
    // The tail is taken with no test for a dot, so "notmp3" matches MP3 and gives 3, while
    // "photo.jpeg" ends in "PEG" and gives -1.
    const std::u16string_view tail = name.substr(name.size() - 3);
    struct Kind {
        std::u16string_view tail;
        int app;
    };
    // The tails are stored in upper case and compared through SameIgnoringCase, so "b.Png" matches
    // PNG.
    static constexpr Kind kinds[] = {{u"JPG", 5}, {u"GIF", 5}, {u"PNG", 5}, {u"BMP", 5}, {u"MP3", 3},
                                     {u"WMA", 3}, {u"AVI", 4}, {u"WMV", 4}, {u"TXT", 9}, {u"EMF", 10}};
    for (const Kind& kind : kinds)
        if (SameIgnoringCase(tail, kind.tail)) return kind.app;
    return -1;
}

std::u16string FormatSize(std::uint64_t size)
{
    char text[32];
    // Units are tried from the largest down with truncating division: 1048575 gives 1023KB, 1500
    // gives 1KB, and 5<<30 gives 5120MB.
    if (size / 1048576 != 0)
        std::snprintf(text, sizeof text, "%lluMB", static_cast<unsigned long long>(size / 1048576));
    else if (size / 1024 != 0)
        std::snprintf(text, sizeof text, "%lluKB", static_cast<unsigned long long>(size / 1024));
    else
        std::snprintf(text, sizeof text, "%lluByte", static_cast<unsigned long long>(size));
    return Ascii(text);
}

std::u16string TitleOf(std::u16string_view name)
{
    // rfind finds the last dot, so "a.b.txt" gives "a.b"; a name with no dot is kept whole.
    const size_t dot = name.rfind(u'.');
    return std::u16string(dot == std::u16string_view::npos ? name : name.substr(0, dot));
}

std::u16string DetailText(std::u16string_view name, std::uint64_t size, const Moment& m)
{
    char when[64];
    // Year, month and day are not padded, but hour and minute are: {2008,5,17,9,5} gives "
    // 2008-5-17 09:05", and the leading space separates the date from the size.
    std::snprintf(when, sizeof when, " %d-%d-%d %02d:%02d", m.year, m.month, m.day, m.hour, m.minute);
    return TitleOf(name) + u" " + FormatSize(size) + Ascii(when);
}

bool IsSameOrInside(std::u16string_view path, std::u16string_view folder)
{
    // Trailing separators are dropped from both paths, so "\\a\\" and "\\a" count as the same
    // folder.
    path = WithoutTrailingSeparator(path);
    folder = WithoutTrailingSeparator(folder);
    // An empty folder (the storage list) never contains anything, and a path shorter than the
    // folder cannot lie inside it.
    if (folder.empty() || path.size() < folder.size()) return false;
    if (!SameIgnoringCase(path.substr(0, folder.size()), folder)) return false;
    // A separator must follow the matched prefix, so "\\SDMMC Card\\음악2" is not inside "\\SDMMC
    // Card\\음악".
    return path.size() == folder.size() || path[folder.size()] == u'\\';
}

std::optional<Refusal> RefuseCopy(bool move, std::u16string_view entryName, std::u16string_view sourceFolder,
                                  std::u16string_view targetFolder, std::u16string_view entryPath, bool isFolder,
                                  std::uint64_t size, std::optional<std::uint64_t> freeBytes)
{
    // The checks run in a fixed order that the tests pin down: an empty name wins over every other
    // case, the same folder included.
    if (entryName.empty()) return Refusal{std::u16string(kNoSelectionText), kWarning};
    // This comparison is exact and case-sensitive, unlike IsSameOrInside.
    if (sourceFolder == targetFolder)
        return Refusal{move ? u"같은 폴더로 이동이 되지 않습니다." : u"같은 폴더로 복사가 되지 않습니다.", kWarning};
    const Refusal cannot{move ? u"이동할 수 없는 폴더입니다." : u"복사할 수 없는 폴더입니다.", kCritical};
    // The two media rows, "..", and an empty target (the storage list) all share the one critical
    // refusal.
    if (entryName == u"SDMMC Card" || entryName == u"이동식디스크" || entryName == u".." || targetFolder.empty())
        return cannot;
    // The empty text tells the caller to stop without showing a box.
    if (entryName == u"[..]") return Refusal{};  // the pane's own silent refusal
    // Refuses a folder moved into itself or below itself: entry "\\SDMMC Card\\음악" with target
    // "\\SDMMC Card\\음악\\sub".
    if (isFolder && IsSameOrInside(targetFolder, entryPath)) return cannot;
    // Space is checked only for files and only when free space is known; a size equal to the free
    // space passes.
    if (!isFolder && freeBytes && *freeBytes < size) return Refusal{std::u16string(kNoSpaceText), kCritical};
    return std::nullopt;
}

int SelectionAfterRefresh(int index, int count)
{
    // A count of zero or less means there is no row to select.
    if (count <= 0) return -1;
    // An index past the end moves back to the last row, so (4, 4) gives 3.
    return index < count ? index : count - 1;
}

// The divisor is count - 1, so a count below two returns 0 instead of dividing by zero; (2, 5)
// gives 2*100/4 = 50.
int ScrollPercent(int index, int count) { return count < 2 ? 0 : index * 100 / (count - 1); }

// 259 units fit and 260 do not.
bool FitsOpenRequest(std::u16string_view path) { return path.size() <= 259; }

}  // namespace ozfile
