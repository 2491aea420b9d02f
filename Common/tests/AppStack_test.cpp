// The stored application stack as its three readers see it, and the parent name the progress
// dialog expects.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "AppState.h"
#include "oz/base/utf.h"

namespace {

TEST(AppStack, TopIsTheLastNumberAndMalformedStacksHaveNone)
{
    const struct {
        std::u16string stack;
        AppId top;
    } cases[] = {
        {u"0;", 0},        {u"0;5;", 5},   {u"0;5;9;", 9},
        {u"0;10;", 10},    {u"12;", 12},   {u"0;5;9", 5},  // text after the last ';' is not an entry
        {u"0;007;", 7},    {u"", -1},      {u"OzMain", -1},
        {u";", -1},        {u"0;;", -1},   {u"0;5a;", -1},
        {u"0; 5;", -1},    {u"0;-5;", -1}, {u"0;99999999999999999999;", -1},
        {u"0;12345;", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LastAppStateEntry(c.stack), c.top) << oz::ToUtf8(c.stack);
    }
}

// One text, three readers: the stack repairs, the progress dialog takes the last entry as it is,
// the launcher bar keeps every piece and the unclosed rest by their leading numbers.
TEST(AppStack, TheStackAndTheLastEntryReadTheSameTextByTheirOwnRules)
{
    const struct {
        std::u16string_view stored;
        AppId top;                // TopAppState: the shell and the programs
        AppId last;               // LastAppStateEntry: the progress dialog
        std::vector<int> pieces;  // ReadAppStatePieces: the launcher bar
    } cases[] = {
        {u"0;3;5;", 5, 5, {0, 3, 5, 0}},
        {u"0;5;9", 5, 5, {0, 5, 9}},
        {u"0;3;5;3;", 3, 3, {0, 3, 5, 3, 0}},
        {u"0;05;", 5, 5, {0, 5, 0}},
        {u"0;5;x;", 5, -1, {0, 5, 0, 0}},  // the stack falls back past a damaged entry
        {u"0;5;;", 5, -1, {0, 5, 0, 0}},
        {u"0;7;0;", 7, 0, {0, 7, 0, 0}},  // the shell's own 0 is no entry of the stack
        {u"0;12;", 0, 12, {0, 12, 0}},    // OzRun is never on the stack
        {u"0;007;", 0, 7, {0, 7, 0}},     // the shell never writes three digits
        {u"0;0005;", 0, 5, {0, 5, 0}},
        {u"", 0, -1, {0}},
        // The launcher bar's own cases: nothing dropped, the rest read too, leading numbers.
        {u"0;3;2;", 2, 2, {0, 3, 2, 0}},
        {u"0;", 0, 0, {0, 0}},
        {u"0;3;3;", 3, 3, {0, 3, 3, 0}},
        {u"0;11;", 11, 11, {0, 11, 0}},
        {u"0;4;7", 4, 4, {0, 4, 7}},
        {u"0; 5;x;", 0, -1, {0, 5, 0, 0}},  // a blank before the digits counts for the bar alone
        {u"0;5a;", 0, -1, {0, 5, 0}},       // as do digits with something after them
        {u"0;+5;", 0, -1, {0, 5, 0}},
        {u"0;-3;", 0, -1, {0, -3, 0}},
        {u"0;99999999999;", 0, -1, {0, 2147483647, 0}},
        {u"0;-99999999999;", 0, -1, {0, -2147483647 - 1, 0}},
        {u"7", 0, -1, {7}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TopAppState(c.stored), c.top) << oz::ToUtf8(c.stored);
        EXPECT_EQ(LastAppStateEntry(c.stored), c.last) << oz::ToUtf8(c.stored);
        EXPECT_EQ(ReadAppStatePieces(c.stored), c.pieces) << oz::ToUtf8(c.stored);
    }
}

TEST(AppStack, EveryAppIdHasItsParentNameAndOthersNone)
{
    EXPECT_EQ(AppFrontWindowName(0), u"OzMain");
    EXPECT_EQ(AppFrontWindowName(4), u"VUDARU") << "the video window, not the player";
    EXPECT_EQ(AppFrontWindowName(7), u"OzVideoIn");
    EXPECT_EQ(AppFrontWindowName(12), u"OzRun");
    EXPECT_TRUE(AppFrontWindowName(13).empty());
    EXPECT_TRUE(AppFrontWindowName(-1).empty());
}

}  // namespace
