// The top of the stored application stack and the parent name the progress dialog expects.
#include <gtest/gtest.h>

#include <string>

#include "AppStack.h"
#include "oz/base/utf.h"

namespace {

TEST(AppStack, TopIsTheLastNumberAndMalformedStacksHaveNone)
{
    const struct {
        std::u16string stack;
        int top;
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
        EXPECT_EQ(ozutil::TopAppId(c.stack), c.top) << oz::ToUtf8(c.stack);
    }
}

TEST(AppStack, EveryAppIdHasItsParentNameAndOthersNone)
{
    EXPECT_EQ(ozutil::ProgressParentName(0), u"OzMain");
    EXPECT_EQ(ozutil::ProgressParentName(4), u"VUDARU") << "the video window, not the player";
    EXPECT_EQ(ozutil::ProgressParentName(7), u"OzVideoIn");
    EXPECT_EQ(ozutil::ProgressParentName(12), u"OzRun");
    EXPECT_TRUE(ozutil::ProgressParentName(13).empty());
    EXPECT_TRUE(ozutil::ProgressParentName(-1).empty());
}

}  // namespace
