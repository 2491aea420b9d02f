// The launcher bar's rules as tables: the stack split, the page layouts, the markers and the
// selection's moves, with the edge cases the bar must keep.
#include <gtest/gtest.h>

#include "LauncherRules.h"

using namespace launcher;

namespace {

TEST(LauncherRules, SplitKeepsEveryPieceAndTheRemainder)
{
    struct Case {
        std::u16string_view text;
        std::vector<int> list;
        int top;
    };
    const Case cases[] = {
        {u"0;3;2;", {0, 3, 2, 0}, 2},
        {u"0;", {0, 0}, 0},
        {u"", {0}, 0},
        {u"0;3;3;", {0, 3, 3, 0}, 3},  // nothing dropped, unlike the shell's own reading
        {u"0;11;", {0, 11, 0}, 11},
        {u"0;4;7", {0, 4, 7}, 4},  // cut short: the remainder is read too
        {u"0; 5;x;", {0, 5, 0, 0}, 0},
        {u"0;12;", {0, 12, 0}, 0},  // no slot shows 12: no top of it
        {u"0;-3;", {0, -3, 0}, 0},
        {u"0;99999999999;", {0, 2147483647, 0}, 0},
        {u"0;-99999999999;", {0, -2147483647 - 1, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        const auto list = ReadAppStatePieces(c.text);
        EXPECT_EQ(list, c.list);
        EXPECT_EQ(TopOfList(list), c.top);
    }
}

TEST(LauncherRules, LayoutStartByModeAndClamps)
{
    struct Case {
        PageMode mode;
        int current, start, want;
    };
    const Case cases[] = {
        {PAGE_CURRENT_IN_SLOT1, 0, 5, 0},
        {PAGE_CURRENT_IN_SLOT1, 1, 0, 0},
        {PAGE_CURRENT_IN_SLOT1, 2, 0, 1},
        {PAGE_CURRENT_IN_SLOT1, 3, 0, 2},
        {PAGE_CURRENT_IN_SLOT1, 9, 0, 8},
        {PAGE_CURRENT_IN_SLOT1, 10, 0, 8},
        {PAGE_CURRENT_IN_SLOT1, 11, 0, 8},
        {PAGE_CURRENT_IN_SLOT0, 1, 4, 0},
        {PAGE_CURRENT_IN_SLOT0, 2, 0, 2},
        {PAGE_CURRENT_IN_SLOT0, 8, 0, 8},
        {PAGE_CURRENT_IN_SLOT0, 9, 0, 8},
        {PAGE_CURRENT_IN_SLOT3, 2, 4, 0},
        {PAGE_CURRENT_IN_SLOT3, 3, 4, 0},
        {PAGE_CURRENT_IN_SLOT3, 8, 0, 5},
        {PAGE_CURRENT_IN_SLOT3, 9, 0, 8},
        {PAGE_CURRENT_IN_SLOT3, 11, 0, 8},
        {PAGE_BACK, 0, 0, 0},
        {PAGE_BACK, 0, 2, 0},
        {PAGE_BACK, 0, 8, 4},
        {PAGE_FORWARD, 0, 8, 8},
        {PAGE_FORWARD, 0, 6, 8},
        {PAGE_FORWARD, 0, 0, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LayoutStart(c.mode, c.current, c.start), c.want) << c.mode << " " << c.current << " " << c.start;
}

TEST(LauncherRules, MarkersShowRunningProgramsOfThePageOnly)
{
    using Marks = std::array<bool, kSlots>;
    struct Case {
        std::u16string_view text;
        int start;
        Marks want;
    };
    const Case cases[] = {
        {u"0;3;", 2, {false, true, false, false}},      {u"0;3;2;", 2, {true, true, false, false}},
        {u"0;", 0, {false, false, false, false}},  // the shell's own 0 is no running program
        {u"0;5;9;", 4, {false, true, false, false}},    {u"0;11;", 8, {false, false, false, true}},
        {u"0;12;-1;", 8, {false, false, false, false}},  // foreign ids mark nothing
        {u"0;4;7", 4, {true, false, false, false}},      // the remainder is never a program
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(RunningMarkers(ReadAppStatePieces(c.text), c.start), c.want);
    }
}

TEST(LauncherRules, SelectionMovesAndTurnsThePage)
{
    struct Case {
        Selection from;
        bool down;
        Selection want;
    };
    const Case cases[] = {
        {{5, -1, 2}, true, {6, 5, 6}},     // off the page's right end: the new one in slot 0
        {{4, -1, 4}, false, {3, 4, 0}},    // off its left end: the new one in slot 3
        {{3, -1, 2}, true, {4, 3, 2}},     // within the page
        {{11, -1, 8}, true, {11, -1, 8}},  // nothing past the ends
        {{0, -1, 0}, false, {0, -1, 0}},  {{10, 9, 8}, true, {11, 10, 8}},  // the last page cannot move further
        {{8, -1, 4}, true, {9, 8, 8}},    {{1, -1, 0}, false, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        const Selection got = MoveSelection(c.from, c.down);
        EXPECT_EQ(got.current, c.want.current) << c.from.current << (c.down ? " down" : " up");
        EXPECT_EQ(got.previous, c.want.previous) << c.from.current << (c.down ? " down" : " up");
        EXPECT_EQ(got.start, c.want.start) << c.from.current << (c.down ? " down" : " up");
    }
    EXPECT_EQ(SlotOf(6, 6), 0);
    EXPECT_EQ(SlotOf(3, 4), -1);
    EXPECT_EQ(SlotOf(8, 4), -1);
}

}  // namespace
