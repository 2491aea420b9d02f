// The last entry of the stored application stack and the parent name the progress dialog expects.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "AppState.h"
#include "oz/base/utf.h"

namespace {

TEST(AppStack, TopIsTheLastNumberAndMalformedStacksHaveNone)
{
    const struct {
        std::u16string stack;
        AppId top;
    } cases[] = {
        {u"0;", 0},
        {u"0;5;", 5},
        {u"0;5;9;", 9},
        {u"0;10;", 10},
        {u"12;", 12},
        {u"0;5;9", 5},  // text after the last ';' is not an entry
        {u"0;007;", 7},
        {u"", -1},
        {u"OzMain", -1},
        {u";", -1},
        {u"0;;", -1},
        {u"0;5a;", -1},
        {u"0; 5;", -1},
        {u"0;-5;", -1},
        {u"0;99999999999999999999;", -1},
        {u"0;12345;", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LastAppStateEntry(c.stack), c.top) << oz::ToUtf8(c.stack);
    }
}

// One text, two readers: the stack repairs, the progress dialog takes the last entry as it is.
TEST(AppStack, TheStackAndTheLastEntryReadTheSameTextByTheirOwnRules)
{
    const struct {
        std::u16string_view stored;
        AppId top;   // TopAppState: the shell and the programs
        AppId last;  // LastAppStateEntry: the progress dialog
    } cases[] = {
        {u"0;3;5;", 5, 5},
        {u"0;5;9", 5, 5},
        {u"0;3;5;3;", 3, 3},
        {u"0;05;", 5, 5},
        {u"0;5;x;", 5, -1},   // the stack falls back past a damaged entry
        {u"0;5;;", 5, -1},
        {u"0;7;0;", 7, 0},    // the shell's own 0 is no entry of the stack
        {u"0;12;", 0, 12},    // OzRun is never on the stack
        {u"0;007;", 0, 7},    // the shell never writes three digits
        {u"0;0005;", 0, 5},
        {u"", 0, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TopAppState(c.stored), c.top) << oz::ToUtf8(c.stored);
        EXPECT_EQ(LastAppStateEntry(c.stored), c.last) << oz::ToUtf8(c.stored);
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
