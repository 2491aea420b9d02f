/*
 * Implements the chooser's window-free rules. Parent paths are cut at each "\" after the first
 * character. NearestExistingFolder walks those parents deepest first through the HasEntry
 * callback. The slider functions turn rows and 0..100 positions into each other with integer
 * division.
 */
#include "ChooserRules.h"

#include <algorithm>

namespace chooser {

std::vector<std::u16string> SplitParentPaths(std::u16string_view path)
{
    std::vector<std::u16string> parts;
    size_t start = 0;
    size_t from = 1;
    while (true) {
        // Example "\A\B": the first cut at 2 gives "\A", then "B" remains, so the list is "\",
        // "\A\", "\A\B\".
        const size_t cut = from < path.size() ? path.find(u'\\', from) : std::u16string_view::npos;
        if (cut == std::u16string_view::npos) break;
        parts.emplace_back(path.substr(start, cut - start));
        start = cut + 1;
        from = start;
    }
    // The remainder after the last cut is the final part; for the root, that is "\" itself, which
    // is why it gives "\\".
    parts.emplace_back(path.substr(std::min(start, path.size())));

    std::vector<std::u16string> list{u"\\"};
    std::u16string prefix;
    for (const auto& part : parts) {
        prefix += part;
        prefix += u'\\';
        list.push_back(prefix);
    }
    return list;
}

std::u16string NearestExistingFolder(std::u16string_view path, std::u16string_view unchanged, const HasEntry& hasEntry)
{
    if (path.empty()) return u"\\";
    std::u16string result(unchanged);
    if (hasEntry(std::u16string(path) + u"\\*.*")) {
        result = path;
    } else {
        const auto parents = SplitParentPaths(path);
        for (auto it = parents.rbegin(); it != parents.rend(); ++it) {
            // Example "\A\B" with only "\A\" holding an entry gives "\A"; an entry found only at
            // "\" gives "", which becomes "\" below.
            if (hasEntry(*it + u"*.*")) {
                result = it->substr(0, it->size() - 1);
                break;
            }
        }
    }
    if (result.empty()) result = u"\\";
    return result;
}

std::u16string ParentFolder(std::u16string_view folder)
{
    const size_t last = folder.rfind(u'\\');
    // Example "\SDMMC Card\Books" keeps "\SDMMC Card\" and drops its "\"; a folder without any "\"
    // gives an empty string.
    std::u16string parent(last == std::u16string_view::npos ? std::u16string_view{} : folder.substr(0, last + 1));
    if (parent != u"\\" && !parent.empty() && parent.back() == u'\\') parent.pop_back();
    return parent;
}

// The stable sort keeps equal names in their found order; comparing char16_t values puts upper
// case before lower.
void SortFileNames(std::vector<std::u16string>& names) { std::stable_sort(names.begin(), names.end()); }

std::u16string UpperCase(std::u16string_view text)
{
    std::u16string upper(text);
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return upper;
}

// Example: row 3 of 7 gives 3 × 100 / 6 = 50; one row or none gives 0.
int SliderForButton(int row, int count) { return count > 1 ? row * 100 / (count - 1) : 0; }

int SliderForTap(int row, int count) { return count > 0 ? row * 100 / count : 0; }

int RowForDrag(int position, int count) { return position * (count - 1) / 100; }

SliderRelease SnapRelease(int position, int count)
{
    SliderRelease release{position * count / 100, position};
    if (release.row == 0) release.slider = 0;
    // Example: 10 rows, position 95 gives row 9, the last, so the slider goes to 100.
    if (release.row + 1 == count) release.slider = 100;
    return release;
}

SliderRelease PlainRelease(int position, int count) { return {position * (count - 1) / 100, position}; }

}  // namespace chooser
