// The TPEG chain's pure rules: the service to tune among the channel list's entries, and the
// kind each decoder event goes out as.
#include <gtest/gtest.h>

#include <vector>

#include "brodix/TpegChoice.h"

namespace {

constexpr uint32_t kZip = 0xF1E00448;
constexpr uint32_t kZip2 = 0xF1E00248;
constexpr uint32_t kPlain = 0xF1E00445;
constexpr uint32_t kPlain2 = 0xF1E00245;
constexpr uint32_t kOther = 0xF1E00101;

// A channel list of `size` plain services with TPEG services at the given indices.
std::vector<uint32_t> List(size_t size, std::initializer_list<std::pair<size_t, uint32_t>> tpeg)
{
    std::vector<uint32_t> ids(size, kOther);
    for (const auto& [index, id] : tpeg) ids[index] = id;
    return ids;
}

struct ChoiceCase {
    const char* name;
    std::vector<uint32_t> ids;
    std::vector<int> chosen;  // by successive calls
    int zipAfter;
};

TEST(TpegChoice, SuccessiveCallsOverOneList)
{
    const ChoiceCase cases[] = {
        {"compressed at 4 and 9 alternate", List(12, {{4, kZip}, {9, kZip2}}), {4, 9, 4}, 1},
        {"compressed at 0 and 5: the first call passes 0 over", List(8, {{0, kZip}, {5, kZip}}), {5, 0, 5}, 1},
        {"uncompressed only at 2: always 2", List(6, {{2, kPlain}}), {2, 2, 2}, 0},
        {"uncompressed at 1 and 3 alternate", List(6, {{1, kPlain2}, {3, kPlain}}), {1, 3, 1}, 0},
        {"compressed wins over uncompressed", List(6, {{1, kPlain}, {4, kZip}}), {4, 4}, 1},
        {"three compressed: only the first two take turns",
         List(9, {{2, kZip}, {5, kZip}, {7, kZip}}),
         {2, 5, 2, 5},
         1},
        {"no TPEG service", List(5, {}), {-1, -1}, 0},
        {"empty list", {}, {-1}, 0},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        int zip = 0;
        int last = 0;
        std::vector<int> chosen;
        for (size_t i = 0; i < c.chosen.size(); ++i) chosen.push_back(brodix::ChooseTpegChannel(c.ids, zip, last));
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(zip, c.zipAfter);
    }
}

TEST(TpegChoice, CompressedFlagStaysUntilTheListIsParsedAgain)
{
    int zip = 0;
    int last = 0;
    EXPECT_EQ(brodix::ChooseTpegChannel(List(4, {{3, kZip}}), zip, last), 3);
    // The new list has only an uncompressed service: the sticky flag hides it.
    EXPECT_EQ(brodix::ChooseTpegChannel(List(4, {{1, kPlain}}), zip, last), -1);
    EXPECT_EQ(zip, 1);
    zip = 0;  // what a new parse leaves for a list without compressed TPEG
    EXPECT_EQ(brodix::ChooseTpegChannel(List(4, {{1, kPlain}}), zip, last), 1);
}

TEST(TpegChoice, EventKinds)
{
    const std::pair<int, int> table[] = {
        {6124, 1},  {6125, 21}, {6126, 31}, {6127, -1}, {6128, 41}, {6129, 11}, {6130, 4}, {6131, 2},   {6132, 3},
        {6133, 21}, {6134, -1}, {6135, -1}, {6136, 51}, {6123, -1}, {6137, -1}, {0, -1},   {-6124, -1},
    };
    for (const auto& [code, kind] : table) {
        SCOPED_TRACE(code);
        const std::optional<uint32_t> got = brodix::TpegDataKindOf(code);
        EXPECT_EQ(got ? static_cast<int>(*got) : -1, kind);
    }
}

}  // namespace
