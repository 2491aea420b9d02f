/*
 * Tests UTF-8 to UTF-16 decoding and UTF-16 to UTF-8 encoding with named parameterized cases,
 * including how ill-formed input is replaced with U+FFFD. It then round-trips every Unicode scalar
 * value and checks the helpers that take a null pointer.
 */
#include <gtest/gtest.h>

#include "ozbase.h"

namespace {

struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

// gtest prints this name instead of the raw bytes when a case fails.
void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class Utf8ToUtf16 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToUtf16, Decodes) { EXPECT_EQ(oz::ToUtf16(GetParam().utf8), GetParam().utf16); }

// Literals are split where a hex escape would otherwise absorb the letter that follows. A valid
// prefix cut short yields one U+FFFD, and the next byte is then read afresh. A byte that cannot
// follow its lead yields one U+FFFD per byte, as in the overlong, surrogate and above-U+10FFFF
// cases. The lambda turns each case name into the test name suffix.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8ToUtf16,
                         ::testing::Values(Utf8Case{"Empty", "", u""},
                                           Utf8Case{"Korean", "한국어 텍스트", u"한국어 텍스트"},
                                           Utf8Case{"ExtendedSyllables", "똠쎼", u"똠쎼"},
                                           Utf8Case{"FourByteToSurrogatePair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
                                           Utf8Case{"HighestCodePoint", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
                                           Utf8Case{"NulIsKept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
                                           Utf8Case{"StrayContinuation",
                                                    "a\x80"
                                                    "b",
                                                    u"a\xFFFD"
                                                    "b"},
                                           Utf8Case{"CutBeforeAscii",
                                                    "\xE4"
                                                    "a",
                                                    u"\xFFFD"
                                                    "a"},
                                           Utf8Case{"CutInsideBeforeAscii",
                                                    "\xED\x95"
                                                    "a",
                                                    u"\xFFFD"
                                                    "a"},
                                           Utf8Case{"CutAtEnd", "ab\xF0\x9F\x98", u"ab\xFFFD"},
                                           Utf8Case{"OverlongSlash", "\xC0\xAF", u"\xFFFD\xFFFD"},
                                           Utf8Case{"OverlongThreeBytes", "\xE0\x80\xAF", u"\xFFFD\xFFFD\xFFFD"},
                                           Utf8Case{"EncodedSurrogate", "\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},
                                           Utf8Case{"AboveUnicode", "\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
                                           Utf8Case{"InvalidLeadBytes", "\xF5\xFE\xFF", u"\xFFFD\xFFFD\xFFFD"}),
                         [](const auto& p) { return std::string(p.param.name); });

struct Utf16Case {
    const char* name;
    std::u16string utf16;
    std::string utf8;
};

void PrintTo(const Utf16Case& c, std::ostream* os) { *os << c.name; }

class Utf16ToUtf8 : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16ToUtf8, Encodes) { EXPECT_EQ(oz::ToUtf8(GetParam().utf16), GetParam().utf8); }

// An unpaired or reversed surrogate becomes the three-byte form of U+FFFD, one per unit. The last
// case crosses the one-to-two byte boundary at 0x80 and the two-to-three byte boundary at 0x800.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16ToUtf8,
    ::testing::Values(Utf16Case{"Korean", u"가나다", "가나다"}, Utf16Case{"Pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
                      Utf16Case{"LoneHighAtEnd", u"a\xD800", "a\xEF\xBF\xBD"},
                      Utf16Case{"LoneHighBeforeText",
                                u"\xD800"
                                "b",
                                "\xEF\xBF\xBD"
                                "b"},
                      Utf16Case{"LoneLow", u"\xDC00", "\xEF\xBF\xBD"},
                      Utf16Case{"ReversedPair", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                      Utf16Case{"TwoByteBoundary", u"\x7F\x80\x7FF\x800", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Utf, EveryScalarValueSurvivesTheRoundTrip)
{
    std::u16string all;
    // Builds 63'488 units for the Basic Multilingual Plane outside the surrogates, plus two units
    // for each of 1'048'576 supplementary values: 2'160'640 units in all.
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        if (cp < 0x10000) {
            all.push_back(static_cast<char16_t>(cp));
        } else {
            // Example: 0x1F600 minus 0x10000 is 0xF600. Its top ten bits, 0x3D, give 0xD83D, and
            // its low ten bits, 0x200, give 0xDE00: the pair in the Pair case.
            all.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            all.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
    }
    EXPECT_EQ(oz::ToUtf16(oz::ToUtf8(all)), all);
}

TEST(Utf, WideViewOfNullIsEmpty)
{
    // A null pointer reads as empty text.
    EXPECT_TRUE(oz::WideView(nullptr).empty());
    EXPECT_EQ(oz::WideLength(nullptr), 0u);
    EXPECT_EQ(oz::WideView(u"똠방"), u"똠방");
}

}  // namespace
