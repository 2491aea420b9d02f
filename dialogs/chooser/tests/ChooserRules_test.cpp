// The chooser's rules without a window: the parent-path split, the nearest existing folder, the
// parent row, the file order and the slider arithmetic of every variant.
#include <gtest/gtest.h>

#include <set>

#include "ChooserRules.h"

using namespace chooser;
using Paths = std::vector<std::u16string>;

TEST(ChooserRules, SplitParentPaths)
{
    // Each parent comes out with a trailing backslash, from the root down to the path itself:
    // "\SDMMC Card\PHOTO\2008" gives four entries.
    EXPECT_EQ(SplitParentPaths(u"\\SDMMC Card\\PHOTO\\2008"),
              (Paths{u"\\", u"\\SDMMC Card\\", u"\\SDMMC Card\\PHOTO\\", u"\\SDMMC Card\\PHOTO\\2008\\"}));
    // A path that already ends in a backslash gains a second one in its last entry, and an empty
    // path gives the root twice.
    EXPECT_EQ(SplitParentPaths(u"\\"), (Paths{u"\\", u"\\\\"}));
    EXPECT_EQ(SplitParentPaths(u"\\SDMMC Card\\"), (Paths{u"\\", u"\\SDMMC Card\\", u"\\SDMMC Card\\\\"}));
    EXPECT_EQ(SplitParentPaths(u""), (Paths{u"\\", u"\\"}));
}

TEST(ChooserRules, NearestExistingFolder)
{
    // Folders that hold entries, as "<folder>\*.*" searches find them.
    const std::set<std::u16string> full{u"\\*.*", u"\\SDMMC Card\\*.*", u"\\SDMMC Card\\PHOTO\\*.*"};
    // Only an exact pattern from the set counts as a folder with entries, so "\SDMMC
    // Card\EMPTY\*.*" finds nothing.
    const HasEntry hasEntry = [&](std::u16string_view pattern) { return full.count(std::u16string(pattern)) > 0; };
    const HasEntry nothing = [](std::u16string_view) { return false; };
    struct Case {
        const char16_t* path;
        const char16_t* unchanged;
        const HasEntry* search;
        const char16_t* nearest;
    } cases[] = {
        {u"", u"\\x", &hasEntry, u"\\"},
        {u"\\SDMMC Card\\PHOTO", u"", &hasEntry, u"\\SDMMC Card\\PHOTO"},
        {u"\\SDMMC Card\\PHOTO\\*.*", u"", &hasEntry, u"\\SDMMC Card\\PHOTO"},
        {u"\\SDMMC Card\\EMPTY", u"", &hasEntry, u"\\SDMMC Card"},
        {u"\\SDMMC Card\\gone\\deeper", u"", &hasEntry, u"\\SDMMC Card"},
        {u"\\이동식디스크\\a", u"", &hasEntry, u"\\"},
        {u"\\이동식디스크\\a", u"\\kept", &nothing, u"\\kept"},
        {u"\\이동식디스크\\a", u"", &nothing, u"\\"},
    };
    // A missing or empty folder climbs to the nearest parent that has entries, and a trailing
    // "\*.*" is dropped. When no search finds anything, a non-empty unchanged value is kept;
    // otherwise the result is the root.
    for (const auto& c : cases) EXPECT_EQ(NearestExistingFolder(c.path, c.unchanged, *c.search), c.nearest);
}

TEST(ChooserRules, ParentRowLeadsOneFolderUp)
{
    EXPECT_EQ(ParentFolder(u"\\SDMMC Card\\Books"), u"\\SDMMC Card");
    EXPECT_EQ(ParentFolder(u"\\SDMMC Card"), u"\\");
    EXPECT_EQ(ParentFolder(u"\\"), u"\\");
}

TEST(ChooserRules, FilesSortByCodeUnit)
{
    std::vector<std::u16string> names{u"b.TXT", u"A.txt", u"a.txt", u"가.txt", u"alpha.txt", u"Zeta.txt"};
    SortFileNames(names);
    // The order is by UTF-16 code unit, so capitals come before lower case and Hangul comes last.
    EXPECT_EQ(names, (Paths{u"A.txt", u"Zeta.txt", u"a.txt", u"alpha.txt", u"b.TXT", u"가.txt"}));
}

TEST(ChooserRules, SliderArithmetic)
{
    // These fit position = row * 100 / (count - 1) truncated: 3 * 100 / 4 = 75, and 99 * 49 / 100
    // = 48.51 gives 48.
    EXPECT_EQ(SliderForTap(4, 5), 80);
    EXPECT_EQ(SliderForButton(3, 5), 75);
    EXPECT_EQ(SliderForButton(0, 1), 0);
    EXPECT_EQ(RowForDrag(99, 50), 48);
    struct Release {
        int position, count, row, slider;
    } snaps[] = {{50, 7, 3, 50}, {99, 7, 6, 100}, {55, 10, 5, 55}, {95, 10, 9, 100}, {5, 10, 0, 0}};
    // A release rounds to the nearest row and then snaps the slider to it: 55 of 10 gives 4.95, so
    // row 5 and slider 500 / 9 = 55.
    for (const auto& r : snaps) {
        const auto got = SnapRelease(r.position, r.count);
        EXPECT_EQ(got.row, r.row) << r.position << " of " << r.count;
        EXPECT_EQ(got.slider, r.slider) << r.position << " of " << r.count;
    }
    // One row: row 0, the slider left where it is.
    EXPECT_EQ(PlainRelease(60, 1).row, 0);
    EXPECT_EQ(PlainRelease(60, 1).slider, 60);
}
