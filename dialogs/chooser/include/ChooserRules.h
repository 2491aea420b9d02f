// The chooser's rules that need no window: the parent-path split and the nearest existing
// folder, the parent of a folder, the file order, and the slider arithmetic of the variants.
// Nothing here includes a window or drawing header, so it is tested and fuzzed alone.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace chooser {

// "\" and then every parent of the path with its trailing "\": \SDMMC Card\PHOTO\2008 gives
// "\", "\SDMMC Card\", "\SDMMC Card\PHOTO\", "\SDMMC Card\PHOTO\2008\". The first "\" is looked
// for from index 1, so a leading "\" stays with the first part; the root "\" gives "\" and "\\".
std::vector<std::u16string> SplitParentPaths(std::u16string_view path);

// Whether a search for the pattern finds a first entry.
using HasEntry = std::function<bool(std::u16string_view pattern)>;

// The folder to show for a path: the path itself when "<path>\*.*" finds an entry, else the
// deepest of its parents that holds an entry (without its trailing "\"), else `unchanged`; an
// empty result is "\". A folder counts only when it holds an entry, so an empty one yields its
// nearest non-empty parent.
std::u16string NearestExistingFolder(std::u16string_view path, std::u16string_view unchanged, const HasEntry& hasEntry);

// Where "[..]" leads: the folder part up to its last "\", without that "\" unless it is the root
// (\SDMMC Card\Books gives \SDMMC Card, \SDMMC Card gives "\").
std::u16string ParentFolder(std::u16string_view folder);

// File names in ascending UTF-16 code-unit order, case-sensitive, equal names kept in the order
// found (Zeta.txt before alpha.txt, Hangul after Latin).
void SortFileNames(std::vector<std::u16string>& names);

// ASCII letters in capitals, every other code unit as it is.
std::u16string UpperCase(std::u16string_view text);

// ---- Selection and slider (rows counted from 0, slider 0..100, integer division) -------------

// The slider after the up or down button selected `row` of `count`.
int SliderForButton(int row, int count);
// The slider after a tap selected `row` of `count` (divided by the count, not the count less one).
int SliderForTap(int row, int count);
// The row a dragged slider names (only with more than one row).
int RowForDrag(int position, int count);

// A released slider: the row it names and where the slider is put.
struct SliderRelease {
    int row;
    int slider;
};
// row = position × count / 100; the slider goes to 0 on the first row and to 100 on the last one.
SliderRelease SnapRelease(int position, int count);
// row = position × (count − 1) / 100, the slider left where it is (as given).
SliderRelease PlainRelease(int position, int count);

}  // namespace chooser
