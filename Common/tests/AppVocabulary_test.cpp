// The application tables, the application stack's text and the WM_COPYDATA blocks, without a unit.
#include <gtest/gtest.h>

#include <cstring>

#include "AppState.h"
#include "AppVocabulary.h"
#include "OpenFileRequest.h"
#include "TpegRequest.h"

namespace {

// Each id must give its window name and its program path, and the name must lead back to the id.
// OzRun (12) and every unknown name lead back to 0, so a 0 from GetAppIdByWindowName does not tell
// the shell from a miss.
TEST(AppVocabulary, AppTablesMapIdsNamesAndFiles)
{
    struct Case {
        AppId id;
        std::u16string_view name;
        std::u16string_view exe;
        AppId back;  // GetAppIdByWindowName(name)
    };
    const Case cases[] = {
        {0, u"OzMain", u"\\NAND Flash\\OzMain.exe", 0},
        {1, u"Rivor", u"\\SDMMC Card\\Rivor\\Rivor.exe", 1},
        {2, u"VOVI", u"\\NAND Flash\\OzDMB.exe", 2},
        {3, u"OzAudio", u"\\NAND Flash\\OzAudio.exe", 3},
        {7, u"OzVideoIn", u"\\NAND Flash\\OzVideoIn.exe", 7},
        {11, u"OzCalc", u"\\NAND Flash\\OzCalc.exe", 11},
        {12, u"OzRun", u"\\NAND Flash\\OzRun.exe", 0},
        // Ids from outside the table index nothing.
        {13, u"", u"", 0},
        {14, u"", u"", 0},
        {-1, u"", u"", 0},
        {0x7FFFFFFF, u"", u"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(AppWindowName(c.id), c.name);
        EXPECT_EQ(AppExePath(c.id), c.exe);
        EXPECT_EQ(GetAppIdByWindowName(c.name), c.back);
    }
    // The lookup is exact: a different case or a trailing blank finds nothing. VUDARU,
    // AppFrontWindowName's name for id 4, is not in this table either.
    for (std::u16string_view stranger : {u"VUDARU", u"ozmain", u"OzMain ", u"TPEGSHELL"})
        EXPECT_EQ(GetAppIdByWindowName(stranger), 0);
}

TEST(AppState, WriteGivesEachIdFollowedBySemicolon)
{
    const AppId stack[] = {0, 1, 3, 10};
    EXPECT_EQ(WriteAppState(stack), u"0;1;3;10;");
    // An empty stack is written as empty text, not as the shell alone.
    EXPECT_EQ(WriteAppState({}), u"");
}

TEST(AppState, ReadKeepsValidEntriesAndTheLastPlaceOfRepeats)
{
    struct Case {
        std::u16string_view text;
        std::vector<AppId> stack;
    };
    // A read always puts 0 at the bottom and keeps only ids 1 to 11 written as closed decimal
    // pieces. A repeated id moves to its later place.
    const Case cases[] = {
        {u"0;", {0}},
        {u"", {0}},
        {u"0;1;3;", {0, 1, 3}},
        {u"0;1;10;11;", {0, 1, 10, 11}},  // the top is the last number, not its last digit
        {u"0;1;3;1;", {0, 3, 1}},         // a repeat keeps its later place
        {u"0;3;3;3;", {0, 3}},
        {u"0;12;13;99;-1;4;", {0, 4}},  // outside 1-11
        {u"0;0;5;", {0, 5}},            // the shell is only the bottom
        {u"0;x;5a; 6;;7;", {0, 7}},     // not decimal
        {u"0;1;3", {0, 1}},             // cut short: the unclosed piece may be part of 31
        {u"0;100000000000000000002;2;", {0, 2}},
        {u"3;1;", {0, 3, 1}},  // a missing bottom is the shell
        {u";;;;", {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(ReadAppState(c.text), c.stack);
        // TopAppState must agree with the last id that ReadAppState keeps, which is 0 when only
        // the shell remains.
        EXPECT_EQ(TopAppState(c.text), c.stack.back());
    }
}

TEST(AppState, WrittenStackReadsBack)
{
    const std::vector<AppId> stack = {0, 2, 1, 9, 11};
    // A stack with no repeats and with every id in range survives a write and a read unchanged.
    EXPECT_EQ(ReadAppState(WriteAppState(stack)), stack);
}

std::vector<std::byte> Block(std::u16string_view path, AppId id) { return EncodeOpenFileRequest(path, id); }

TEST(OpenFileRequest, DecodesPathAndTarget)
{
    const std::u16string path = u"\\SDMMC Card\\VIDEO\\여름 휴가 01.avi";
    auto block = Block(path, APP_VIDEO);
    ASSERT_EQ(block.size(), kOpenFileRequestSize);
    auto request = DecodeOpenFileRequest(block);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->path, path);
    EXPECT_EQ(request->appId, APP_VIDEO);

    // The id is little-endian at 520, whatever it is; the path may fill 259 units.
    const std::u16string longest(259, u'가');
    // 259 units and the terminator take 260 units, which is 520 bytes, so the id starts right
    // after them. Its lowest byte, for -2 in little-endian order, is 0xFE.
    block = Block(longest, -2);
    EXPECT_EQ(block[520], std::byte{0xFE});
    request = DecodeOpenFileRequest(block);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->path, longest);
    EXPECT_EQ(request->appId, -2);

    // Bytes past the block are not the decoder's business.
    block.resize(600, std::byte{0x41});
    EXPECT_TRUE(DecodeOpenFileRequest(block));
}

TEST(OpenFileRequest, RefusesShortBlocksAndUnterminatedPaths)
{
    auto block = Block(u"\\SDMMC Card\\a.mp3", APP_AUDIO);
    // Sizes up to 523 all fail: a block too short to hold the four id bytes after byte 520 is
    // refused.
    for (size_t size : {size_t{0}, size_t{2}, size_t{520}, size_t{523}})
        EXPECT_FALSE(DecodeOpenFileRequest(std::span(block).first(size))) << size;

    std::vector<std::byte> unterminated(kOpenFileRequestSize, std::byte{0x41});
    EXPECT_FALSE(DecodeOpenFileRequest(unterminated));
    // A terminator only in the id's bytes is no terminator of the path.
    std::memset(unterminated.data() + 520, 0, 4);
    EXPECT_FALSE(DecodeOpenFileRequest(unterminated));

    // 260 units leave no room for the terminator, so the encoder returns an empty block.
    EXPECT_TRUE(EncodeOpenFileRequest(std::u16string(260, u'a'), APP_AUDIO).empty());
}

TEST(OpenFileRequest, TargetsAreTheFileOpeningPrograms)
{
    std::vector<AppId> targets;
    // Scanning from -1 to 15, only 3, 4, 5, 9 and 10 are accepted.
    for (AppId id = -1; id <= 15; ++id)
        if (IsOpenFileTarget(id)) targets.push_back(id);
    EXPECT_EQ(targets, (std::vector<AppId>{3, 4, 5, 9, 10}));
}

TEST(TpegRequest, DecodesTheFourRequestsOnly)
{
    EXPECT_EQ(DecodeTpegRequest(0x10000), TpegRequest::Open);
    EXPECT_EQ(DecodeTpegRequest(0x10001), TpegRequest::Close);
    EXPECT_EQ(DecodeTpegRequest(0x10002), TpegRequest::ReqTpegInfo);
    EXPECT_EQ(DecodeTpegRequest(0x10003), TpegRequest::ReqTpegStatus);
    // 0x1'0001'0000 has 0x10000 in its low 32 bits, yet it is refused, so the bits above those
    // count too.
    for (uint64_t other : {0ull, 0xFFFFull, 0x10004ull, 0x8000ull, 0x1'0001'0000ull})
        EXPECT_FALSE(DecodeTpegRequest(other)) << other;
}

TEST(TpegRequest, RepliesHaveTheirFixedBytes)
{
    const auto info = EncodeTpegInfo();
    // Only the first eight bytes are listed; the rest, up to kTpegInfoSize, are zero. The second
    // value decodes as 130 from its byte pair 130, 0.
    const unsigned char expected[kTpegInfoSize] = {100, 0, 130, 0, 1, 0, 1, 0};
    EXPECT_EQ(std::memcmp(info.data(), expected, kTpegInfoSize), 0);
    auto decoded = DecodeTpegInfo(RES_TPEGINFO, info);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->values[1], 130);
    EXPECT_FALSE(DecodeTpegInfo(RES_TPEGSTATUS, info));
    // The reply's kind must match, and a block cut to 19 bytes is refused.
    EXPECT_FALSE(DecodeTpegInfo(RES_TPEGINFO, std::span(info).first(19)));

    for (TpegStatus status : {TpegStatus::Weak, TpegStatus::Good, TpegStatus::NoTpeg}) {
        const auto block = EncodeTpegStatus(status);
        // A status block holds the status in byte 0 and 0 in byte 1. A one-byte block is refused.
        EXPECT_EQ(block[0], static_cast<std::byte>(status));
        EXPECT_EQ(block[1], std::byte{0});
        EXPECT_EQ(DecodeTpegStatus(RES_TPEGSTATUS, block), status);
        EXPECT_FALSE(DecodeTpegStatus(RES_TPEGINFO, block));
        EXPECT_FALSE(DecodeTpegStatus(RES_TPEGSTATUS, std::span(block).first(1)));
    }
    const std::byte bad[2] = {std::byte{3}, std::byte{0}};
    // Status 3 and the bytes 0xFF 0xFF are not among the statuses, so both are refused.
    EXPECT_FALSE(DecodeTpegStatus(RES_TPEGSTATUS, bad));
    const std::byte negative[2] = {std::byte{0xFF}, std::byte{0xFF}};
    EXPECT_FALSE(DecodeTpegStatus(RES_TPEGSTATUS, negative));
}

}  // namespace
