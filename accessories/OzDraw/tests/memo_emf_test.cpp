// The memo file byte for byte: the writer's fixtures, the reader's refusals and the round trip.
#include <gtest/gtest.h>

#include <cstring>

#include "MemoEmf.h"

using memo::Memo;
using memo::Point;
using memo::ReadError;
using memo::WidthChange;

namespace {

// Every Write here uses it: 800 and 480 become the default right and bottom bounds (offsets 16 and
// 20), and 152 and 91 reappear times 100 at offsets 32 and 36.
const memo::Device kUnit{800, 480, 152, 91};

// Reads 4 bytes in host order; Append writes the lowest byte first, so the two agree on a
// little-endian host.
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void Append(std::vector<uint8_t>& b, std::initializer_list<uint32_t> words)
{
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(w >> (8 * i)));
}

// The records after the header and pens as (type, size) pairs.
std::vector<std::pair<uint32_t, uint32_t>> Records(const std::vector<uint8_t>& b)
{
    std::vector<std::pair<uint32_t, uint32_t>> records;
    // Starts after the three pens and steps by each record's size word at +4, stopping once fewer
    // than 8 bytes remain.
    for (size_t at = memo::kHeaderSize + 3 * memo::kPenSize; at + 8 <= b.size(); at += U32(b, at + 4))
        records.emplace_back(U32(b, at), U32(b, at + 4));
    return records;
}

// A valid file's bytes up to (not including) the end record.
std::vector<uint8_t> WithoutEnd(const Memo& m)
{
    auto bytes = memo::Write(m, kUnit);
    // Drops the 20-byte end record, leaving room to append records by hand.
    bytes.resize(bytes.size() - memo::kEofSize);
    return bytes;
}

}  // namespace

TEST(MemoEmfWrite, EmptyMemoIs212BytesWithTheScreenAsBounds)
{
    // 212 = a 108-byte header + three 28-byte pens at 108, 136 and 164 + the 20-byte end record at
    // 192.
    const auto b = memo::Write(Memo{}, kUnit);
    // clang-format off
    ASSERT_EQ(b.size(), 212u);
    const std::vector<std::pair<size_t, uint32_t>> fields = {
        {0, 1},     {4, 108},   {8, 0},        {12, 0},          {16, 800},   {20, 480},  {24, 0},
        {28, 0},    {32, 15200}, {36, 9100},   {40, 0x464D4520}, {44, 0x10000}, {48, 212}, {52, 5},
        {56, 3},    {72, 800},  {76, 480},     {80, 152},        {84, 91},    {100, 152000}, {104, 91000},
        // pens 1, 3, 5 pixels, white
        {108, 38},  {112, 28},  {116, 1},      {120, 0},         {124, 1},    {128, 1},   {132, 0xFFFFFF},
        {136 + 8, 2}, {136 + 16, 3}, {164 + 8, 3}, {164 + 16, 5}, {164 + 20, 5},
        // the end record
        {192, 14},  {196, 20},  {200, 0},      {204, 0},         {208, 20}};
    for (const auto& [offset, value] : fields) EXPECT_EQ(U32(b, offset), value) << "offset " << offset;
    // clang-format on
    Memo back{{Point{-5, 50}}, {}};
    EXPECT_EQ(memo::Read(b, back), ReadError::None);
    EXPECT_EQ(back, Memo{});
}

TEST(MemoEmfWrite, StrokesSelectTheirPenAfterTheStartPoint)
{
    struct Case {
        const char* name;
        Memo memo;
        size_t bytes;
        std::vector<std::pair<uint32_t, uint32_t>> records;  // (type, value): x, or the handle
        uint32_t right, bottom;
    };
    // A point is one 16-byte record and a width change one 12-byte select, e.g. 212 + 16 + 12 + 2
    // * 16 = 272 for the first case; a start point (x negated in the memo) is type 27 with x
    // positive, later points are type 54, and the select right after the start takes handle 1, 2
    // or 3 for width 1, 3 or 5.
    const std::vector<Case> cases = {
        {"one width-3 stroke of three points",
         {{{-10, 50}, {20, 60}, {30, 70}}, {{1, 3}}},
         272,
         {{27, 10}, {37, 2}, {54, 20}, {54, 30}, {14, 0}},
         800,
         480},
        {"width 5 then width 1",
         {{{-10, 50}, {20, 60}, {-100, 80}, {110, 90}}, {{1, 5}, {3, 1}}},
         212 + 24 + 64,
         {{27, 10}, {37, 3}, {54, 20}, {27, 100}, {37, 1}, {54, 110}, {14, 0}},
         800,
         480},
        {"a point at page y 700 and x 798",
         {{{-798, 700}, {5, 45}}, {{1, 3}}},
         212 + 12 + 32,
         {{27, 798}, {37, 2}, {54, 5}, {14, 0}},
         800,
         700},
        {"no width change: default pen, no selection",
         {{{-1, 43}, {2, 44}}, {}},
         244,
         {{27, 1}, {54, 2}, {14, 0}},
         800,
         480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto b = memo::Write(c.memo, kUnit);
        EXPECT_EQ(b.size(), c.bytes);
        EXPECT_EQ(U32(b, 48), c.bytes);
        EXPECT_EQ(U32(b, 52), 5 + c.memo.points.size() + c.memo.widths.size());
        // The bounds only grow past the screen: y 700 makes the bottom 700, while x 798 leaves the
        // right at 800.
        EXPECT_EQ(U32(b, 16), c.right);
        EXPECT_EQ(U32(b, 20), c.bottom);
        // Integer scaling, e.g. 700 * 9100 / 480 = 13270 for the third case.
        EXPECT_EQ(U32(b, 36), c.bottom * 91 * 100 / 480);
        const auto records = Records(b);
        ASSERT_EQ(records.size(), c.records.size());
        size_t at = memo::kHeaderSize + 3 * memo::kPenSize;
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].first, c.records[i].first) << "record " << i;
            if (c.records[i].first != 14) {
                EXPECT_EQ(U32(b, at + 8), c.records[i].second) << "record " << i;
            }
            at += records[i].second;
        }
        Memo back;
        EXPECT_EQ(memo::Read(b, back), ReadError::None);
        EXPECT_EQ(back, c.memo);
    }
}

TEST(MemoEmfRead, RefusesWhatIsNotAMemoAndKeepsWhatWasRead)
{
    // 272 bytes: the start at 192, the select at 208, the lines at 220 and 236, and the end at
    // 252.
    const Memo stroke{{{-10, 50}, {20, 60}, {30, 70}}, {{1, 5}}};
    const auto good = memo::Write(stroke, kUnit);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        ReadError error;
        size_t pointsKept;
    };
    std::vector<Case> cases;
    {
        auto b = good;
        b[40] = 'X';
        cases.push_back({"bad signature", b, ReadError::Signature, 0});
    }
    // A file too short for a header counts as a bad signature.
    cases.push_back(
        {"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 60), ReadError::Signature, 0});
    {
        auto b = good;
        // Offset 136 is the second pen's type word.
        b[108 + 28] = 37;  // the second pen is another record
        cases.push_back({"missing pen", b, ReadError::Pens, 0});
    }
    cases.push_back({"two pens only", std::vector<uint8_t>(good.begin(), good.begin() + 108 + 56), ReadError::Pens, 0});
    // The cut falls inside the last line: the two points before it stay in m.
    cases.push_back(
        {"truncated inside a point", std::vector<uint8_t>(good.begin(), good.end() - 20 - 4), ReadError::Truncated, 2});
    // A missing end record is Truncated even though all three points were read.
    cases.push_back({"no end record", WithoutEnd(stroke), ReadError::Truncated, 3});
    {
        auto b = WithoutEnd(stroke);
        // Sizes that are not a multiple of 4, that are under the 8-byte head, or that run past the
        // data are all refused, and the three points already read are kept.
        Append(b, {70, 7, 0});  // a size that is no multiple of 4
        cases.push_back({"foreign record of size 7", b, ReadError::BadRecord, 3});
    }
    {
        auto b = WithoutEnd(stroke);
        Append(b, {70, 4});
        cases.push_back({"foreign record of size 4", b, ReadError::BadRecord, 3});
    }
    {
        auto b = WithoutEnd(stroke);
        // The line inside the claimed payload is never read, so 3 points are kept, not 4.
        Append(b, {70, 0x7FFFFFF0, 54, 16, 1, 1});
        cases.push_back({"foreign record past the end", b, ReadError::BadRecord, 3});
    }
    {
        // Refused on size alone, before any point is read.
        std::vector<uint8_t> b(memo::kMaxFileSize + 1);
        std::copy(good.begin(), good.end(), b.begin());
        cases.push_back({"oversized", b, ReadError::TooLarge, 0});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Memo m;
        EXPECT_EQ(memo::Read(c.bytes, m), c.error);
        EXPECT_EQ(m.points.size(), c.pointsKept);
        EXPECT_FALSE(memo::Describe(c.error).empty());
    }
}

TEST(MemoEmfRead, SkipsForeignRecordsBySizeAndUnknownHandles)
{
    auto b = WithoutEnd(Memo{{{-10, 50}, {20, 60}}, {{1, 3}}});
    // An 8-byte record reads on with the next head; a longer one's payload (which looks like a
    // line) is skipped; a selection of handle 9 selects nothing.
    Append(b, {70, 8, 75, 24, 54, 16, 666, 666, 37, 12, 9, 54, 16, 30, 70, 14, 20, 0, 0, 20});
    Memo m;
    ASSERT_EQ(memo::Read(b, m), ReadError::None);
    EXPECT_EQ(m, (Memo{{{-10, 50}, {20, 60}, {30, 70}}, {{1, 3}}}));
}

TEST(MemoEmfRoundTrip, MultiWidthMemoReadsBackTheSame)
{
    Memo m;
    const int32_t widths[] = {3, 5, 1, 5};
    // 40 strokes of 25 points each; every third stroke changes width, giving 14 changes cycling 3,
    // 5, 1, 5.
    for (int stroke = 0; stroke < 40; ++stroke) {
        const auto start = static_cast<int32_t>(m.points.size());
        // The start x stays in 1..798, so its negation is never zero; y reaches 1324, so the
        // bottom bound grows.
        m.points.push_back(Point{-(1 + stroke * 19 % 798), 43 + stroke * 31});
        if (stroke % 3 == 0) m.widths.push_back(WidthChange{start + 1, widths[stroke / 3 % 4]});
        for (int i = 1; i < 25; ++i) m.points.push_back(Point{1 + (stroke + i * 7) % 798, 43 + stroke * 31 + i * 3});
    }
    const auto bytes = memo::Write(m, kUnit);
    // 212 + 12 * 14 + 16 * 1000 = 16380.
    EXPECT_EQ(bytes.size(), 212 + 12 * m.widths.size() + 16 * m.points.size());
    Memo back;
    ASSERT_EQ(memo::Read(bytes, back), ReadError::None);
    EXPECT_EQ(back, m);
    // Rewriting what was read gives the same bytes.
    EXPECT_EQ(memo::Write(back, kUnit), bytes);
}
