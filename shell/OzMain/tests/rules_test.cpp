// The shell's rules that need no window: the conflict rows and the recovery list.
#include <gtest/gtest.h>

#include <vector>

#include "ShellRules.h"

namespace ozmain {
namespace {

std::vector<int> Row(int id)
{
    const auto row = ConflictRow(id);
    return {row.begin(), row.end()};
}

TEST(ConflictRow, NamesTheProgramsToCloseInOrderAndNothingForForeignIds)
{
    EXPECT_EQ(Row(0), (std::vector<int>{5, 4, 3, 1, 2, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(Row(1), (std::vector<int>{6}));
    EXPECT_EQ(Row(2), (std::vector<int>{3, 4, 6, 7}));
    EXPECT_EQ(Row(3), (std::vector<int>{4, 2, 6, 7}));
    EXPECT_EQ(Row(4), (std::vector<int>{3, 2, 6, 5, 7}));
    EXPECT_EQ(Row(5), (std::vector<int>{4, 2, 6}));
    EXPECT_EQ(Row(7), (std::vector<int>{3, 2, 6, 4}));
    for (const int id : {6, 8, 9, 10, 11, -1, 12, 14, 1 << 30}) EXPECT_TRUE(Row(id).empty()) << id;
}

TEST(RecoveryList, FollowsTheStartModeAndKeepsWhatADamagedTextStillNames)
{
    struct Case {
        uint32_t mode;
        std::u16string_view stored;
        std::vector<int> want;
    };
    const Case cases[] = {
        {0, u"0;1;3;", {}},
        {1, u"0;", {}},
        {1, u"0;1;3;6;", {1, 3}},
        {1, u"0;3;x;99;-2;12;3;1;", {3, 1}},  // foreign entries go, a repeat counts once
        {1, u"0;1;6;3", {1}},                 // an entry cut short by a power cut
        {2, u"", {1}},
        {3, u"", {2}},
        {4, u"", {1, 2}},
        {5, u"0;3;", {}},
        {9, u"0;3;", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(RecoveryList(c.mode, c.stored), c.want) << c.mode;
}

}  // namespace
}  // namespace ozmain
