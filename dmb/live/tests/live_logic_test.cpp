// The live picture's pure rules: label conversion and history, the event table, the slide flip
// and the status control's arithmetic.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "brodix/live_logic.h"

namespace brodix {
namespace {

// Runs DlsHangulToCp949 on the first length bytes of text and returns the count bytes it reports.
// The buffer starts filled with 0xEE, so any byte the converter did not write keeps that value.
std::vector<unsigned char> Convert(std::vector<unsigned char> text, int length)
{
    // Exactly the text's bytes on the heap, so that a read past them is caught by the sanitizer.
    std::vector<unsigned char> out(text.size() + 1, 0xEE);
    int count = -1;
    DlsHangulToCp949(text.data(), length, out.data(), &count);
    // The converter must put a zero right after the last byte it counts; a missing terminator
    // still reads 0xEE here.
    EXPECT_EQ(out[static_cast<size_t>(count)], 0);
    out.resize(static_cast<size_t>(count));
    return out;
}

// Text is big-endian UCS-2 pairs. A syllable from U+AC00 to U+D7A3 becomes two CP949 bytes, a pair
// with a zero high byte becomes that one byte, and any other pair is dropped. A length below two
// gives nothing. In the first case 0xAC00 gives 0xB0 0xA1 and 0x0041 gives 'A'.
TEST(LiveGraphDls, HangulPairsBecomeCp949)
{
    struct Case {
        std::vector<unsigned char> text;
        int length;
        std::vector<unsigned char> expected;
    } cases[] = {
        {{0xAC, 0x00, 0x00, 0x41}, 4, {0xB0, 0xA1, 'A'}},  // 가 then "A"
        {{0x30, 0x00}, 2, {}},                             // outside the syllables, high byte set
        {{0xD7, 0xA3, 0xD7, 0xA4}, 4, {0xC6, 0x52}},       // last syllable 힣; the next is dropped
        {{0xAB, 0xFF, 0x00, 0x20}, 4, {' '}},              // just below the syllables
        {{0x00, 0x41, 0x00}, 3, {'A'}},                    // odd: the last byte has no partner
        {{0x00, 0x41}, 1, {}},
        {{0x00, 0x41}, 0, {}},
        {{0x00, 0x41}, -2, {}},
        {{0xBC, 0x15, 0xB6, 0x20}, 4, {0xB9, 0xDA, 0x8C, 0x63}},  // 박, and 똠 from the extended range
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Convert(c.text, c.length), c.expected) << "length " << c.length;
    }
}

// Compares the converter with the system iconv, UTF-16BE to CP949, for each of the 11172 syllables
// from 0xAC00 to 0xD7A3.
TEST(LiveGraphDls, EverySyllableMatchesIconv)
{
    iconv_t cd = iconv_open("CP949", "UTF-16BE");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (unsigned code = 0xAC00; code <= 0xD7A3; ++code) {
        char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        char expected[4] = {};
        char* inPtr = in;
        char* outPtr = expected;
        size_t inLeft = 2, outLeft = sizeof expected;
        ASSERT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<size_t>(-1));
        // Two of the four output bytes left means iconv wrote exactly two bytes.
        ASSERT_EQ(outLeft, 2u);
        const auto got = Convert({static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code)}, 2);
        ASSERT_EQ(got, (std::vector<unsigned char>{static_cast<unsigned char>(expected[0]),
                                                   static_cast<unsigned char>(expected[1])}))
            << std::hex << code;
    }
    iconv_close(cd);
}

// Lays out a block: the text, cut to kDlsTextBytes, goes at kDlsTextAt, and the length and charset
// go as four raw bytes each, in the host's byte order, at their own offsets.
std::array<unsigned char, kDlsBlockBytes> Block(const std::vector<unsigned char>& text, int32_t length, int32_t charset)
{
    std::array<unsigned char, kDlsBlockBytes> block{};
    block.fill('Z');  // whatever follows the text must never show up in it
    std::memcpy(&block[kDlsTextAt], text.data(), std::min(text.size(), kDlsTextBytes));
    std::memcpy(&block[kDlsLengthAt], &length, 4);
    std::memcpy(&block[kDlsCharsetAt], &charset, 4);
    return block;
}

// Charset 4 reads big-endian UCS-2, and charsets 0 and 1 read CP949. A length past the 192-byte
// field is held to it, so 193 and 100000 give the same 192 characters, and the 'Z' fill never
// appears. A negative length gives an empty string. A zero byte or zero pair ends the text early.
// Length 3 of CP949 cuts 녕 after its first byte, which comes out as U+FFFD.
TEST(LiveGraphDls, BlockTextIsBoundedAndConverted)
{
    const std::vector<unsigned char> ucs2 = {0xC5, 0x48, 0xB1, 0x55, 0x00, 0x21};  // 안녕!
    const std::vector<unsigned char> cp949 = {0xBE, 0xC8, 0xB3, 0xE7, '!'};        // 안녕! in CP949
    const std::vector<unsigned char> full(kDlsTextBytes, 'a');
    struct Case {
        std::vector<unsigned char> text;
        int32_t length;
        int32_t charset;
        std::u16string expected;
    } cases[] = {
        {ucs2, 6, 4, u"안녕!"},
        {ucs2, 5, 4, u"안녕"},  // odd length: the lone last byte goes
        {cp949, 5, 1, u"안녕!"},
        {cp949, 3, 0, u"안\uFFFD"},  // cut inside a character
        {full, 192, 0, std::u16string(192, u'a')},
        {full, 193, 0, std::u16string(192, u'a')},
        {full, 100000, 0, std::u16string(192, u'a')},
        {full, 191, 4, u""},  // 0x61 0x61 pairs are no syllables
        {full, -1, 0, u""},
        {full, INT32_MIN, 4, u""},
        {{'a', 0, 'b'}, 3, 0, u"a"},
        {{0x00, 'a', 0x00, 0x00, 0x00, 'b'}, 6, 4, u"a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DlsText(Block(c.text, c.length, c.charset)), c.expected)
            << "length " << c.length << " charset " << c.charset;
    }
}

// Store compares the text with the slot the caller's index names and returns false on a match.
// Otherwise it moves the index one slot on, round five slots, and writes there. "one" lands in
// slot 1, "two" to "five" in 2, 3, 4 and 0, and "six" wraps to slot 1.
TEST(LiveGraphDls, HistoryKeepsFiveAndSkipsRepeats)
{
    DlsHistory history;
    int index = 0;
    EXPECT_TRUE(history.Store(index, u"one"));
    EXPECT_FALSE(history.Store(index, u"one"));
    EXPECT_EQ(index, 1);
    for (const char16_t* text : {u"two", u"three", u"four", u"five", u"six"}) EXPECT_TRUE(history.Store(index, text));
    EXPECT_EQ(index, 1);  // the sixth took the first one's slot
    EXPECT_EQ(history.At(1), u"six");
    EXPECT_EQ(history.At(0), u"five");
    // A second receiver of the process compares against its own newest slot.
    int other = 0;
    // other names slot 0, which holds "five", so "six" counts as new and is written again to slot
    // 1.
    EXPECT_TRUE(history.Store(other, u"six"));
    EXPECT_EQ(history.At(1), u"six");
    history.Clear();
    EXPECT_EQ(history.At(1), u"");
}

// ActionFor carries a count of weak events in weak from call to call, and each case starts it at
// zero. Every third weak event posts PostLow, so six give two. A strong event among weak ones
// gives one PostHigh and no PostLow. Unknown codes such as 0x1234 and -1 give None. NewFormat and
// Label give only Reconfigure on television and only ReadLabel otherwise.
TEST(LiveGraphEvents, EventTable)
{
    struct Case {
        std::vector<long> codes;
        bool television;
        std::vector<GraphAction> expected;  // the actions that are not None
    } cases[] = {
        {{kEventWeak, kEventWeak, kEventWeak}, false, {GraphAction::PostLow}},
        {{kEventWeak, kEventStrong, kEventWeak, kEventWeak}, true, {GraphAction::PostHigh}},
        {{kEventWeak, kEventWeak, kEventWeak, kEventWeak, kEventWeak, kEventWeak},
         true,
         {GraphAction::PostLow, GraphAction::PostLow}},
        {{kEventComplete, kEventRunning, 0xA200, kEventSlide, 0xA311, 0xA312, 0xA313, 0x1234, -1},
         false,
         {GraphAction::Restart, GraphAction::PostRun, GraphAction::PostSlide}},
        {{kEventNewFormat, kEventLabel}, true, {GraphAction::Reconfigure}},
        {{kEventNewFormat, kEventLabel}, false, {GraphAction::ReadLabel}},
    };
    for (const Case& c : cases) {
        int weak = 0;
        std::vector<GraphAction> got;
        for (long code : c.codes)
            if (GraphAction action = ActionFor(code, c.television, weak); action != GraphAction::None)
                got.push_back(action);
        EXPECT_EQ(got, c.expected) << "first code " << std::hex << c.codes.front();
    }
}

// Row y of the output must be row kSlideHeight - 1 - y of the input, with each pixel's first and
// third byte swapped. The fill i * 7 / 3 gives neighbouring bytes different values (0, 2, 4 for i
// = 0, 1, 2), so a missed swap shows.
TEST(LiveGraphSlide, FlipPutsTheBottomRowFirstInBlueGreenRed)
{
    std::vector<uint8_t> rgb(kSlideBytes24);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 / 3);
    std::vector<uint8_t> dib(kSlideBytes24, 0);
    FlipSlide(std::span<const uint8_t, kSlideBytes24>(rgb), std::span<uint8_t, kSlideBytes24>(dib));
    const size_t row = kSlideWidth * 3;
    for (size_t y : {size_t{0}, size_t{1}, size_t{kSlideHeight - 1}}) {
        const uint8_t* from = rgb.data() + (kSlideHeight - 1 - y) * row;
        const uint8_t* to = dib.data() + y * row;
        for (size_t x = 0; x < row; x += 3) {
            ASSERT_EQ(to[x], from[x + 2]);
            ASSERT_EQ(to[x + 1], from[x + 1]);
            ASSERT_EQ(to[x + 2], from[x]);
        }
    }
}

// SignalPicture steps every ten from 20 to 50, and anything below 20, negatives too, gets picture
// 1. The ProgressBlocks pairs fit percent / 4 + 1 kept within 0 to 26, with no overflow at either
// end of int.
TEST(CAniStaticLayout, SignalProgressTimersAndSizes)
{
    for (auto [value, picture] :
         {std::pair{100, 5}, {50, 5}, {49, 4}, {40, 4}, {39, 3}, {30, 3}, {29, 2}, {20, 2}, {19, 1}, {0, 1}, {-5, 1}})
        EXPECT_EQ(SignalPicture(value), picture) << value;
    for (auto [percent, blocks] : {std::pair{0, 1},
                                   {3, 1},
                                   {4, 2},
                                   {50, 13},
                                   {99, 25},
                                   {100, 26},
                                   {-4, 0},
                                   {1000, 26},
                                   {INT32_MAX, 26},
                                   {INT32_MIN, 0}})
        EXPECT_EQ(ProgressBlocks(percent), blocks) << percent;
    // Kinds 3 and 5 tick every 4000 ms and the others every 1000 ms.
    for (auto [kind, ms] : {std::pair{0, 1000u}, {1, 1000u}, {2, 1000u}, {3, 4000u}, {4, 1000u}, {5, 4000u}})
        EXPECT_EQ(AniTimerMs(kind), ms) << kind;
    // A 320 x 240 slide copies 320 * 240 * 2 = 153600 bytes at 16 bits and 320 * 240 * 3 = 230400
    // at any other depth, 0 included.
    EXPECT_EQ(SlideCopyBytes(16), 153600u);
    EXPECT_EQ(SlideCopyBytes(24), 230400u);
    EXPECT_EQ(SlideCopyBytes(0), 230400u);

    // In a 400 x 240 control, kinds 1 and 3 put the picture at the same x but different heights,
    // and kind 2's second title sits higher than kind 1's.
    const AniLayout layout{400, 240};
    EXPECT_EQ(layout.Picture(1, 101, 81), (AniPoint{150, 67}));
    EXPECT_EQ(layout.Picture(3, 101, 81), (AniPoint{150, 80}));
    EXPECT_EQ(layout.FirstTitle(120, 22), (AniPoint{140, 15}));
    EXPECT_EQ(layout.SecondTitle(1, 120, 22), (AniPoint{140, 207}));
    EXPECT_EQ(layout.SecondTitle(2, 120, 22), (AniPoint{140, 194}));
    EXPECT_EQ(layout.ProgressFrame(261), (AniPoint{70, 170}));
    EXPECT_EQ(layout.ProgressBlock(2, 261, 8), (AniPoint{96, 176}));
}

}  // namespace
}  // namespace brodix

namespace brodix {
namespace {

// Reads a whole fixture from the BRODIX_LIVE_FIXTURES directory. A file that does not open gives
// an empty vector, which the tests stop on.
std::vector<std::byte> ReadFixture(const char* name)
{
    std::ifstream in(std::string(BRODIX_LIVE_FIXTURES) + "/" + name, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> out(bytes.size());
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
}

// slide.jpg: 320 × 240, rows 0..111 red (230, 30, 20), the rest blue (20, 60, 240).
TEST(LiveGraphSlide, DecodeGivesABottomUpBitmapOrNothing)
{
    const std::vector<std::byte> file = ReadFixture("slide.jpg");
    ASSERT_FALSE(file.empty());
    // The result is a bottom-up BGR bitmap of kSlideBytes24 bytes.
    const std::vector<uint8_t> slide = DecodeSlide(file);
    ASSERT_EQ(slide.size(), kSlideBytes24);
    // JPEG compression shifts colours slightly, so each channel may be off by up to 8.
    auto near = [](const uint8_t* pixel, int b, int g, int r) {
        return std::abs(pixel[0] - b) <= 8 && std::abs(pixel[1] - g) <= 8 && std::abs(pixel[2] - r) <= 8;
    };
    const size_t row = kSlideWidth * 3;
    EXPECT_TRUE(near(&slide[0], 240, 60, 20));                                 // first row: the picture's bottom
    EXPECT_TRUE(near(&slide[(kSlideHeight - 1) * row + 3 * 5], 20, 30, 230));  // last row: its top

    // Half a file, no bytes, and 500 bytes of 0x5A each give an empty result rather than part of a
    // picture.
    std::vector<std::byte> cut(file.begin(), file.begin() + static_cast<long>(file.size() / 2));
    std::vector<std::byte> junk(500, std::byte{0x5A});
    for (const auto& bad : {std::vector<std::byte>{}, cut, junk}) EXPECT_TRUE(DecodeSlide(bad).empty());
}

// A header that names a picture far beyond a slide's size is refused before any decoding: the
// fixture with its frame header's height and width changed.
TEST(LiveGraphSlide, APictureMuchLargerThanASlideIsRefusedUnread)
{
    const std::vector<std::byte> file = ReadFixture("slide.jpg");
    size_t frame = 0;
    // Finds the first baseline (FF C0) or progressive (FF C2) frame marker. The height sits
    // big-endian at marker + 5 and + 6 and the width at + 7 and + 8. The test i + 9 < size keeps
    // those bytes inside the file.
    for (size_t i = 0; i + 9 < file.size() && !frame; ++i)
        if (file[i] == std::byte{0xFF} && (file[i + 1] == std::byte{0xC0} || file[i + 1] == std::byte{0xC2})) frame = i;
    ASSERT_NE(frame, 0u);
    const struct {
        int width, height;
        bool taken;
    } cases[] = {{8000, 8000, false}, {2049, 100, false}, {100, 2049, false}, {320, 240, true}};
    for (const auto& c : cases) {
        std::vector<std::byte> resized = file;
        resized[frame + 5] = std::byte(c.height >> 8);
        resized[frame + 6] = std::byte(c.height & 0xFF);
        resized[frame + 7] = std::byte(c.width >> 8);
        resized[frame + 8] = std::byte(c.width & 0xFF);
        EXPECT_EQ(!DecodeSlide(resized).empty(), c.taken) << c.width << " x " << c.height;
    }
}

}  // namespace
}  // namespace brodix
