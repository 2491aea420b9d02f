/*
 * Pins the CP949 converters and the Win32 conversion calls to exact byte codes and edge cases. The
 * oz tests cover single codes, a mixed page round trip, a distinct code for each precomposed
 * syllable, U+FFFD for undefined input, the default character for unmappable text, and concurrent
 * use. The Win32 tests cover how -1 and counted lengths treat the terminator, and the
 * all-or-nothing failure with ERROR_INSUFFICIENT_BUFFER. They also check which code pages are
 * accepted and which arguments give ERROR_INVALID_PARAMETER.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <thread>
#include <vector>

#include "ozbase.h"

namespace {

// Builds a byte string from ints so that values above 0x7F can be written directly.
std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// A page of the kind the text viewer and the DMB labels carry: ASCII, KS X 1001 syllables, the
// extended syllables only code page 949 has, symbols and line ends.
const std::u16string kMixedPage =
    u"제목: 똠방각하 (1/3)\r\n"
    u"쎼쐠 ABC abc 0123456789 ~!@#$%^&*()\r\n"
    u"가나다라마바사 힣 뷁 · ※ → ℃ ①\r\n"
    u"끝.\n";

TEST(Cp949, KnownCodes)
{
    EXPECT_EQ(oz::Utf16ToCp949(u"가"), Bytes({0xB0, 0xA1}));
    EXPECT_EQ(oz::Utf16ToCp949(u"똠"), Bytes({0x8C, 0x63}));
    EXPECT_EQ(oz::Utf16ToCp949(u"쎼"), Bytes({0x9B, 0xE3}));
    EXPECT_EQ(oz::Utf16ToCp949(u"힣"), Bytes({0xC6, 0x52}));
    EXPECT_EQ(oz::Cp949ToUtf16(Bytes({0x8C, 0x63, 0x9B, 0xE3})), u"똠쎼");
    EXPECT_EQ(oz::Cp949ToUtf16(Bytes({0xB0, 0xA1, 'A'})), u"가A");
}

TEST(Cp949, MixedPageRoundTrip)
{
    bool usedDefault = true;
    const std::string bytes = oz::Utf16ToCp949(kMixedPage, "?", &usedDefault);
    // The page holds only mappable characters, so no default may be used, and decoding must
    // restore it unit for unit, \r\n included.
    EXPECT_FALSE(usedDefault);
    // The first six bytes are the two-byte codes of the two leading syllables, then ':' and a
    // space.
    EXPECT_EQ(bytes.substr(0, 6), Bytes({0xC1, 0xA6, 0xB8, 0xF1, ':', ' '}));
    EXPECT_EQ(oz::Cp949ToUtf16(bytes), kMixedPage);
}

TEST(Cp949, EveryHangulSyllableHasItsOwnTwoByteCode)
{
    std::set<std::array<BYTE, 2>> seen;
    for (char16_t c = oz::kFirstHangulSyllable; c <= oz::kLastHangulSyllable; ++c) {
        const auto code = oz::Cp949OfHangulSyllable(c);
        ASSERT_TRUE(code.has_value()) << std::hex << static_cast<int>(c);
        EXPECT_TRUE(IsDBCSLeadByte((*code)[0]));
        // insert().second is false on a repeat, so each syllable needs a code no earlier syllable
        // had, and that code must decode back to it alone.
        EXPECT_TRUE(seen.insert(*code).second);
        const std::string bytes{static_cast<char>((*code)[0]), static_cast<char>((*code)[1])};
        ASSERT_EQ(oz::Cp949ToUtf16(bytes), std::u16string(1, c));
    }
    // One distinct code per syllable in the loop's range; a Latin letter, a compatibility jamo and
    // 0xD7A4 get none.
    EXPECT_EQ(seen.size(), 11172u);
    EXPECT_FALSE(oz::Cp949OfHangulSyllable(u'A').has_value());
    EXPECT_FALSE(oz::Cp949OfHangulSyllable(u'\u3131').has_value());  // a jamo, not a syllable
    EXPECT_FALSE(oz::Cp949OfHangulSyllable(0xD7A4).has_value());
}

struct UndefinedCase {
    const char* name;
    std::string bytes;
    std::u16string text;
};

void PrintTo(const UndefinedCase& c, std::ostream* os) { *os << c.name; }

class Cp949Undefined : public ::testing::TestWithParam<UndefinedCase> {};

TEST_P(Cp949Undefined, ReadsAsReplacementAndGoesOn) { EXPECT_EQ(oz::Cp949ToUtf16(GetParam().bytes), GetParam().text); }

// Each case holds one undefined byte or pair that must become a single U+FFFD while the bytes
// after it still decode. A lead at the end is replaced alone, a lead before a byte that cannot
// trail is replaced and that byte is read as itself, and an unmapped pair is replaced whole.
INSTANTIATE_TEST_SUITE_P(Cases, Cp949Undefined,
                         ::testing::Values(UndefinedCase{"Byte80", Bytes({'a', 0x80, 'b'}),
                                                         u"a\xFFFD"
                                                         "b"},
                                           UndefinedCase{"ByteFF", Bytes({0xFF, 'b'}),
                                                         u"\xFFFD"
                                                         "b"},
                                           UndefinedCase{"LeadAtEnd", Bytes({'A', 0xB0}), u"A\xFFFD"},
                                           UndefinedCase{"LeadBeforeSpace", Bytes({0xB0, ' ', '1'}), u"\xFFFD 1"},
                                           UndefinedCase{"UserDefinedPair", Bytes({0xC9, 0xA1, 'x'}), u"\xFFFDx"},
                                           UndefinedCase{"UndefinedPairFEFE", Bytes({0xFE, 0xFE, 0xB0, 0xA1}),
                                                         u"\xFFFD가"},
                                           UndefinedCase{"LeadBeforeNonTrail", Bytes({0xA2, 0x40}), u"\xFFFD@"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Cp949, UnmappableCharactersBecomeTheDefault)
{
    bool used = false;
    // The surrogate pair is one character with no code, so it costs a single '?', and used reports
    // the substitution.
    EXPECT_EQ(oz::Utf16ToCp949(u"a\xD83D\xDE00"
                               "b",
                               "?", &used),
              "a?b");  // one ? for the pair
    EXPECT_TRUE(used);
    // An unpaired low or high surrogate, at the start or the end, becomes the default.
    EXPECT_EQ(oz::Utf16ToCp949(u"\xDC00가", "?", &used), "?" + Bytes({0xB0, 0xA1}));
    // With no default argument, the default is '?'.
    EXPECT_EQ(oz::Utf16ToCp949(u"가\xD800"), Bytes({0xB0, 0xA1}) + "?");
    EXPECT_EQ(oz::Utf16ToCp949(u"\x0E01", "*"), "*");  // Thai is not in 949
    used = true;
    // used is reset to false when nothing is replaced, not only set when a default is used.
    EXPECT_EQ(oz::Utf16ToCp949(u"abc", "?", &used), "abc");
    EXPECT_FALSE(used);
}

TEST(Cp949, ConvertersAreIndependentPerThread)
{
    const std::string bytes = oz::Utf16ToCp949(kMixedPage);
    std::vector<std::thread> threads;
    std::array<int, 4> failures{};
    for (size_t t = 0; t < failures.size(); ++t) {
        // Each thread counts into its own slot, so the counters need no locking; 500 round trips
        // in each direction must match the single-thread results.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                if (oz::Cp949ToUtf16(bytes) != kMixedPage) ++failures[t];
                if (oz::Utf16ToCp949(kMixedPage) != bytes) ++failures[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int f : failures) EXPECT_EQ(f, 0);
}

TEST(Cp949, LeadByteTests)
{
    EXPECT_FALSE(IsDBCSLeadByte(0x7F));
    EXPECT_FALSE(IsDBCSLeadByte(0x80));
    // The checked edges put lead bytes at 0x81 to 0xFE, while TakesNextByte also holds for 0x80
    // and 0xFF.
    EXPECT_TRUE(IsDBCSLeadByte(0x81));
    EXPECT_TRUE(IsDBCSLeadByte(0xB0));
    EXPECT_TRUE(IsDBCSLeadByte(0xFE));
    EXPECT_FALSE(IsDBCSLeadByte(0xFF));
    EXPECT_FALSE(oz::TakesNextByte(0x7F));
    EXPECT_TRUE(oz::TakesNextByte(0x80));
    EXPECT_TRUE(oz::TakesNextByte(0xFF));
}

// ---- The Win32 calls ------------------------------------------------------------------------

TEST(MultiByteToWideChar, TerminatedSourceCountsTheTerminator)
{
    const std::string text = Bytes({0xB0, 0xA1, 'a', 0x8C, 0x63, 0});
    // With -1 the terminator is converted and counted, so three characters plus 0 make 4 units.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0), 4);
    WCHAR out[8];
    std::fill(std::begin(out), std::end(out), u'#');
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out, 8), 4);
    EXPECT_EQ(std::u16string(out, 4), std::u16string(u"가a똠\0", 4));
    // Only the counted units are written, so out[4] keeps its fill.
    EXPECT_EQ(out[4], u'#');
}

TEST(MultiByteToWideChar, CountedSourceHasNoTerminator)
{
    const std::string text = Bytes({0xB0, 0xA1, 0xB3, 0xAA, 'x'});
    WCHAR out[4] = {u'#', u'#', u'#', u'#'};
    // A single two-byte sequence, as the DMB label reader converts them.
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, text.data(), 2, out, 4), 1);
    EXPECT_EQ(out[0], u'가');
    // A counted source writes no terminator, so out[1] is untouched.
    EXPECT_EQ(out[1], u'#');
    // Five bytes give two syllables and 'x', which is 3 units.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text.data(), 5, nullptr, 0), 3);
}

TEST(MultiByteToWideChar, TooSmallLeavesTheBufferAlone)
{
    WCHAR out[3] = {u'#', u'#', u'#'};
    SetLastError(0);
    // "abc" plus its terminator needs 4 units, one more than the buffer, so the call fails and
    // writes nothing; counting only 3 bytes fits exactly.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, out, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(out[0], u'#');
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, out, 3), 3);
    EXPECT_EQ(std::u16string(out, 3), u"abc");
}

TEST(MultiByteToWideChar, CodePagesAndBadArguments)
{
    const std::string text = Bytes({0x8C, 0x63});
    for (UINT cp : {UINT{CP_ACP}, UINT{CP_OEMCP}, UINT{949}}) {
        WCHAR out[2] = {};
        // CP_ACP, CP_OEMCP and 949 all decode the pair to the same character.
        EXPECT_EQ(MultiByteToWideChar(cp, 0, text.data(), 2, out, 2), 1) << cp;
        EXPECT_EQ(out[0], u'똠');
    }
    WCHAR out[4] = {};
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "똠", -1, out, 4), 2);
    EXPECT_EQ(std::u16string(out), u"똠");

    struct Bad {
        UINT cp;
        LPCSTR src;
        int cb;
        LPWSTR dst;
        int cch;
    };
    // Each entry breaks one rule: code page 1252, a null source, a source length of 0 or -2, a
    // negative output size, or a null output with a nonzero size.
    for (const Bad& bad :
         {Bad{1252, "a", 1, out, 4}, Bad{CP_ACP, nullptr, 1, out, 4}, Bad{CP_ACP, "a", 0, out, 4},
          Bad{CP_ACP, "a", -2, out, 4}, Bad{CP_ACP, "a", 1, out, -1}, Bad{CP_ACP, "a", 1, nullptr, 4}}) {
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(bad.cp, 0, bad.src, bad.cb, bad.dst, bad.cch), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
}

TEST(WideCharToMultiByte, TerminatedAndCountedSources)
{
    // A syllable's two bytes, 'a' and the terminator make 4.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"가a", -1, nullptr, 0, nullptr, nullptr), 4);
    char out[8];
    std::fill(std::begin(out), std::end(out), '#');
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, u"가a", -1, out, 8, nullptr, nullptr), 4);
    EXPECT_EQ(std::string(out, 5), Bytes({0xB0, 0xA1, 'a', 0, '#'}));
    // A count of 2 units stops before "yz", and no terminator is added.
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, u"쎼xyz", 2, out, 8, nullptr, nullptr), 3);
    EXPECT_EQ(std::string(out, 3), Bytes({0x9B, 0xE3, 'x'}));
}

TEST(WideCharToMultiByte, TooSmallFailsWithoutWriting)
{
    char out[3] = {'#', '#', '#'};
    SetLastError(0);
    // Two syllables need four bytes.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"가나", 2, out, 3, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Output is all or nothing: not even the first syllable is written.
    EXPECT_EQ(std::string(out, 3), "###");
}

TEST(WideCharToMultiByte, OemCodePageIntoZeroFilledBuffer)
{
    // The calculator's use: the OEM code page into a zero-filled 128-byte buffer.
    char out[128] = {};
    const int n = WideCharToMultiByte(CP_OEMCP, WC_COMPOSITECHECK, u"12+3.5*똠", -1, out, 128, nullptr, nullptr);
    // Seven ASCII bytes, one two-byte code and the terminator make 10.
    EXPECT_EQ(n, 10);
    EXPECT_EQ(std::string(out), "12+3.5*" + Bytes({0x8C, 0x63}));
}

TEST(WideCharToMultiByte, DefaultCharacter)
{
    char out[16] = {};
    // -1 is neither TRUE nor FALSE, so each check shows that the call wrote the flag.
    BOOL used = -1;
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0,
                                  u"a\x0E01"
                                  "b",
                                  3, out, 16, nullptr, &used),
              3);
    EXPECT_EQ(std::string(out, 3), "a?b");
    EXPECT_EQ(used, TRUE);
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a\x0E01", 2, out, 16, "*", &used), 2);
    EXPECT_EQ(std::string(out, 2), "a*");
    const std::string square = Bytes({0xA1, 0xE0, 0});  // a two-byte default
    // A two-byte default is written whole and counts 2 for one source unit.
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\x0E01", 1, out, 16, square.c_str(), &used), 2);
    EXPECT_EQ(std::string(out, 2), square.substr(0, 2));
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, u"ab", 2, out, 16, nullptr, &used), 2);
    EXPECT_EQ(used, FALSE);
}

TEST(WideCharToMultiByte, Utf8)
{
    char out[16] = {};
    BOOL used = -1;
    // A lone high surrogate becomes U+FFFD in UTF-8, so 3 + 3 + 1 = 7 bytes, and used is still
    // written as FALSE.
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"똠\xD800", -1, out, 16, nullptr, &used), 7);
    EXPECT_EQ(std::string(out), "똠\xEF\xBF\xBD");
    EXPECT_EQ(used, FALSE);
    SetLastError(0);
    // Code page 65000 is refused with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(WideCharToMultiByte(65000, 0, u"a", 1, out, 16, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
