/*
 * Tests the char16_t string functions of ozbase.h under their C and Windows names: comparison,
 * copying, searching, number parsing and character classes. They compare by unsigned code unit and
 * fold only ASCII case. They parse integers with 32-bit limits whatever the size of long. The
 * first test checks that the C library's wchar_t functions still resolve alongside them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "ozbase.h"

namespace {

TEST(WideString, CLibraryWideFunctionsStillWork)
{
    EXPECT_EQ(wcslen(L"abc"), 3u);
    EXPECT_EQ(std::wcslen(L"abcd"), 4u);
    EXPECT_LT(wcscmp(L"a", L"b"), 0);
    EXPECT_EQ(wcstol(L"42", nullptr, 10), 42);
    EXPECT_TRUE(iswspace(static_cast<wint_t>(L' ')));
}

// Order is by raw code unit, so ASCII upper case sorts before lower case, and Hangul sorts after
// all ASCII.
TEST(WideString, CompareOrdersByCodeUnit)
{
    EXPECT_EQ(wcscmp(u"abc", u"abc"), 0);
    EXPECT_LT(wcscmp(u"B", u"a"), 0);  // upper case first
    EXPECT_LT(wcscmp(u"Zebra", u"apple"), 0);
    EXPECT_LT(wcscmp(u"ab", u"abc"), 0);
    EXPECT_GT(wcscmp(u"가", u"z"), 0);
    EXPECT_LT(wcscmp(u"가", u"나"), 0);
    // A unit above 0x7FFF must not turn negative.
    EXPECT_GT(wcscmp(u"\xFFFF", u"\x0001"), 0);
    // Surrogate units get no special place: 0xE000 sorts after 0xD800 by value.
    EXPECT_GT(wcscmp(u"\xE000", u"\xD800"), 0);

    std::vector<const char16_t*> names = {u"노래.mp3", u"b.mp3", u"A.mp3", u"가요.mp3", u"a.mp3", u"B.mp3"};
    std::sort(names.begin(), names.end(), [](auto a, auto b) { return wcscmp(a, b) < 0; });
    const std::vector<std::u16string> sorted(names.begin(), names.end());
    // Upper-case ASCII names come first, then lower case, then Hangul in code-unit order.
    EXPECT_EQ(sorted, (std::vector<std::u16string>{u"A.mp3", u"B.mp3", u"a.mp3", u"b.mp3", u"가요.mp3", u"노래.mp3"}));
}

TEST(WideString, CountedAndCaseBlindCompare)
{
    EXPECT_EQ(wcsncmp(u"abcX", u"abcY", 3), 0);
    EXPECT_LT(wcsncmp(u"abcX", u"abcY", 4), 0);
    EXPECT_EQ(wcsncmp(u"ab", u"ab", 10), 0);
    EXPECT_EQ(wcsncmp(u"x", u"y", 0), 0);
    EXPECT_EQ(_wcsicmp(u"Hello.JPG", u"hello.jpg"), 0);
    EXPECT_LT(_wcsicmp(u"abc", u"ABD"), 0);
    // Folding goes to lower case: '_' (0x5F) sorts before 'a'.
    EXPECT_LT(_wcsicmp(u"_", u"A"), 0);
    EXPECT_NE(_wcsicmp(u"가", u"각"), 0);
    // Six units match when case is ignored; the seventh, '1' against '2', differs.
    EXPECT_EQ(_wcsnicmp(u"FOLDER1", u"folder2", 6), 0);
    EXPECT_NE(_wcsnicmp(u"FOLDER1", u"folder2", 7), 0);
    // A null pointer compares as empty text and has length 0.
    EXPECT_EQ(wcscmp(nullptr, u""), 0);
    EXPECT_EQ(wcslen(static_cast<const char16_t*>(nullptr)), 0u);
}

TEST(WideString, CopyAndAppend)
{
    char16_t buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(wcscpy(buffer, u"가나"), buffer);
    EXPECT_EQ(std::u16string(buffer), u"가나");
    EXPECT_EQ(wcscat(buffer, u"다"), buffer);
    EXPECT_EQ(std::u16string(buffer), u"가나다");
    // At most two units are appended, followed by a terminator.
    wcsncat(buffer, u"라마바", 2);
    EXPECT_EQ(std::u16string(buffer), u"가나다라마");

    std::fill(std::begin(buffer), std::end(buffer), u'#');
    wcsncpy(buffer, u"ab", 5);  // pads with zeros up to the count
    EXPECT_EQ(std::u16string(buffer, 6), std::u16string(u"ab\0\0\0#", 6));
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    wcsncpy(buffer, u"abcdef", 3);  // no terminator when the source is longer
    EXPECT_EQ(std::u16string(buffer, 4), u"abc#");
}

TEST(WideString, Search)
{
    const char16_t* path = u"\\NAND Flash\\skin\\OzMain\\img.bmp";
    EXPECT_EQ(wcschr(path, u'\\'), path);
    // The last backslash is at index 23, just before the file name; "skin" starts at index 12.
    EXPECT_EQ(wcsrchr(path, u'\\'), path + 23);
    EXPECT_EQ(wcschr(path, u'\0'), path + wcslen(path));
    EXPECT_EQ(wcschr(path, u'?'), nullptr);
    EXPECT_EQ(wcsrchr(path, u'?'), nullptr);
    EXPECT_EQ(wcsstr(path, u"skin"), path + 12);
    // An empty needle matches at the start.
    EXPECT_EQ(wcsstr(path, u""), path);
    EXPECT_EQ(wcsstr(path, u"skins"), nullptr);
    const char16_t* text = u"aaab";
    // The match begins inside a partial match that failed at index 0, so the search must restart
    // from index 1.
    EXPECT_EQ(wcsstr(text, u"aab"), text + 1);

    char16_t writable[] = u"a;b;c";
    // With a writable argument, the result is a char16_t* that can be written through.
    char16_t* semicolon = wcschr(writable, u';');
    ASSERT_NE(semicolon, nullptr);
    *semicolon = 0;
    EXPECT_EQ(std::u16string(writable), u"a");
}

struct IntegerCase {
    const char16_t* text;
    int base;
    long value;
    size_t consumed;
};

TEST(WideString, Wcstol)
{
    // Base 10 reads only the 0 of "0x10", and base 0 takes 0x as hex and a leading 0 as octal. A
    // 0x with no hex digit after it consumes just the 0, and U+3000 counts as leading space. When
    // no digit is read, end is the start of the text, even past a sign or spaces.
    const IntegerCase cases[] = {
        {u"0x10", 10, 0, 1},
        {u"0x10", 16, 16, 4},
        {u"0x10", 0, 16, 4},
        {u"0xZ", 16, 0, 1},
        {u"010", 0, 8, 3},
        {u"12abc", 10, 12, 2},
        {u"  \t-42 rest", 10, -42, 6},
        {u"+7", 10, 7, 2},
        {u"\x3000"
         u"5",
         10, 5, 2},
        {u"ff", 16, 255, 2},
        {u"FF", 16, 255, 2},
        {u"z", 36, 35, 1},
        {u"", 10, 0, 0},
        {u"abc", 10, 0, 0},
        {u"-", 10, 0, 0},
        {u" +x", 10, 0, 0},
        {u"2147483647", 10, 2147483647, 10},
        {u"-2147483648", 10, -2147483647L - 1, 11},
        {u"１２", 10, 0, 0},  // full-width digits are not digits here
    };
    for (const IntegerCase& c : cases) {
        char16_t* end = nullptr;
        EXPECT_EQ(wcstol(c.text, &end, c.base), c.value) << oz::ToUtf8(c.text) << " base " << c.base;
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.consumed) << oz::ToUtf8(c.text);
    }
}

TEST(WideString, WcstolSaturatesAtThirtyTwoBits)
{
    errno = 0;
    // Results saturate at the 32-bit limits with errno set to ERANGE, whatever the width of long.
    EXPECT_EQ(wcstol(u"2147483648", nullptr, 10), 2147483647);
    EXPECT_EQ(errno, ERANGE);
    errno = 0;
    EXPECT_EQ(wcstol(u"-99999999999999999999999", nullptr, 10), -2147483647L - 1);
    EXPECT_EQ(errno, ERANGE);
    errno = 0;
    EXPECT_EQ(wcstoul(u"4294967295", nullptr, 10), 4294967295ul);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(wcstoul(u"4294967296", nullptr, 10), 4294967295ul);
    EXPECT_EQ(errno, ERANGE);
    // "-1" wraps to 4294967295 in 32 bits.
    EXPECT_EQ(wcstoul(u"-1", nullptr, 10), 4294967295ul);
    EXPECT_EQ(wcstoul(u"0xFFFFFFFF", nullptr, 16), 4294967295ul);

    errno = 0;
    char16_t* end = nullptr;
    const char16_t* text = u"12";
    // Base 1 is invalid: errno becomes EINVAL, 0 is returned and end stays at the start.
    EXPECT_EQ(wcstol(text, &end, 1), 0);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(end, text);
    EXPECT_EQ(wcstol(static_cast<const char16_t*>(nullptr), nullptr, 10), 0);
}

TEST(WideString, Wtoi)
{
    // _wtoi always reads base 10, so "0x10" stops after the 0. On overflow it saturates to
    // INT_MAX, like wcstol.
    EXPECT_EQ(_wtoi(u"0x10"), 0);
    EXPECT_EQ(_wtoi(u"12abc"), 12);
    EXPECT_EQ(_wtoi(u"  -7"), -7);
    // Reads back the leading number of text such as the "%d;%d;%s" output, stopping at the first
    // ';'.
    EXPECT_EQ(_wtoi(u"+3;1;0;AVI"), 3);
    EXPECT_EQ(_wtoi(u""), 0);
    EXPECT_EQ(_wtoi(nullptr), 0);
    EXPECT_EQ(_wtoi(u"99999999999"), 2147483647);
    EXPECT_EQ(_wtol(u"-15"), -15);
}

struct DoubleCase {
    const char16_t* text;
    double value;
    size_t consumed;
};

TEST(WideString, Wcstod)
{
    // An exponent marker without digits is not consumed, so "2e" and "2e+" each read one unit.
    // Hexadecimal and inf are not accepted, and "0x10" reads only the 0. The last case gives
    // 123.456 × 10 = 1234.56 from nine units.
    const DoubleCase cases[] = {
        {u"3.25", 3.25, 4}, {u"  -0.5x", -0.5, 6}, {u"+.5", 0.5, 3},
        {u"5.", 5.0, 2},    {u"1e3", 1000.0, 3},   {u"1.5E-2", 0.015, 6},
        {u"2e", 2.0, 1},    {u"2e+", 2.0, 1},      {u"7,5", 7.0, 1},  // ',' is never a decimal point
        {u"0x10", 0.0, 1},  {u"inf", 0.0, 0},      {u".", 0.0, 0},
        {u"-", 0.0, 0},     {u"", 0.0, 0},         {u"123.456e1abc", 1234.56, 9},
    };
    for (const DoubleCase& c : cases) {
        char16_t* end = nullptr;
        EXPECT_DOUBLE_EQ(wcstod(c.text, &end), c.value) << oz::ToUtf8(c.text);
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.consumed) << oz::ToUtf8(c.text);
    }
    errno = 0;
    // Overflow returns HUGE_VAL and sets errno to ERANGE.
    EXPECT_EQ(wcstod(u"1e999", nullptr), HUGE_VAL);
    EXPECT_EQ(errno, ERANGE);
}

TEST(WideString, CaseAndClasses)
{
    EXPECT_EQ(towupper(u'a'), u'A');
    EXPECT_EQ(towupper(u'Z'), u'Z');
    EXPECT_EQ(towupper(u'{'), u'{');
    EXPECT_EQ(towupper(u'\u00E9'), u'\u00E9');  // only ASCII letters change
    EXPECT_EQ(towlower(u'Q'), u'q');
    EXPECT_EQ(towlower(u'@'), u'@');
    char16_t name[] = u"photo_01.jpg 가";
    // _wcsupr changes the buffer in place and returns it, leaving Hangul, digits and punctuation
    // as they are.
    EXPECT_EQ(_wcsupr(name), name);
    EXPECT_EQ(std::u16string(name), u"PHOTO_01.JPG 가");
    EXPECT_EQ(std::u16string(_wcslwr(name)), u"photo_01.jpg 가");

    // Besides the ASCII white-space characters, U+3000 and the no-break space U+00A0 count as
    // spaces; NUL does not.
    for (char16_t c : {u' ', u'\t', u'\n', u'\r', u'\v', u'\f', u'\x3000', u'\xA0'}) EXPECT_TRUE(iswspace(c)) << int(c);
    for (char16_t c : {u'a', u'0', u'\0', u'가', u'_'}) EXPECT_FALSE(iswspace(c)) << int(c);
    EXPECT_TRUE(iswdigit(u'0'));
    EXPECT_TRUE(iswdigit(u'9'));
    EXPECT_FALSE(iswdigit(u'a'));
    // The full-width digit is not a digit, which matches wcstol refusing full-width digits.
    EXPECT_FALSE(iswdigit(u'１'));
}

}  // namespace
