// CString: the operations and formats the programs use, Korean text included.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "afx_unit_root.h"
#include "ozafx.h"

namespace {

using oz::test::RaisesInvalidArg;

// make builds the CString inside a lambda, so each case runs during the loop and cases can share
// korean and path by reference.
struct Case {
    const char* what;
    std::function<CString()> make;
    const char16_t* expected;
};

// A negative count or a start past the end gives empty text, and counts past the end are cut
// there. Mid with a negative start keeps the count from index 0. Insert clamps its position into
// 0..length. Replace does not rescan what it inserted, so "aaa" with a→aa gives six. MakeUpper and
// MakeLower change ASCII letters only. Trim with no argument also strips U+3000.
TEST(CStringTest, OperationsGiveTheFrameworksResults)
{
    // Four Hangul syllables, each a single code unit, so the indexes in these cases count
    // syllables.
    const CString korean(u"가나다라");
    // ReverseFind gives the index of the last "\". Adding 1 keeps that separator, so Left returns
    // the folder with its trailing "\".
    const CString path(u"\\NAND Flash\\Sound\\ClickSound1.wav");
    // clang-format off
    const std::vector<Case> cases = {
        {"null text", [] { return CString(static_cast<LPCTSTR>(nullptr)); }, u""},
        {"counted text", [] { return CString(u"가나다", 2); }, u"가나"},
        {"negative count", [] { return CString(u"가나다", -1); }, u""},
        {"code page 949", [] { return CString("\xB0\xA1\xB3\xAA"); }, u"가나"},
        {"949 extended syllable", [] { return CString("\x8C\x63!"); }, u"똠!"},
        {"repeated character", [] { return CString(u'-', 3); }, u"---"},
        {"Left", [&] { return korean.Left(2); }, u"가나"},
        {"Left beyond", [&] { return korean.Left(99); }, u"가나다라"},
        {"Left negative", [&] { return korean.Left(-1); }, u""},
        {"Right", [&] { return korean.Right(2); }, u"다라"},
        {"Right beyond", [&] { return korean.Right(9); }, u"가나다라"},
        {"Mid", [&] { return korean.Mid(1, 2); }, u"나다"},
        {"Mid to the end", [&] { return korean.Mid(2); }, u"다라"},
        {"Mid past the end", [&] { return korean.Mid(10); }, u""},
        {"Mid negative first", [&] { return korean.Mid(-3, 2); }, u"가나"},
        {"Mid negative count", [&] { return korean.Mid(1, -1); }, u""},
        {"Mid count beyond", [&] { return korean.Mid(3, 9); }, u"라"},
        {"folder by ReverseFind", [&] { return path.Left(path.ReverseFind(u'\\') + 1); }, u"\\NAND Flash\\Sound\\"},
        {"concatenation", [] { return u"가" + CString(u"나") + u'다' + u"라"; }, u"가나다라"},
        {"character first", [] { return u'<' + CString(u"가"); }, u"<가"},
        {"Replace is not rescanned", [] { CString s(u"aaa"); s.Replace(u"a", u"aa"); return s; }, u"aaaaaa"},
        {"Replace pairs", [] { CString s(u"aaaa"); s.Replace(u"aa", u"a"); return s; }, u"aa"},
        {"Replace Korean", [] { CString s(u"가a\\colonb"); s.Replace(u"\\colon", u":"); return s; }, u"가a:b"},
        {"Replace by nothing", [] { CString s(u"a;b;"); s.Replace(u";", nullptr); return s; }, u"ab"},
        {"Replace character", [] { CString s(u"a\\b\\c"); s.Replace(u'\\', u'/'); return s; }, u"a/b/c"},
        {"Remove", [] { CString s(u"가 나 다"); s.Remove(u' '); return s; }, u"가나다"},
        {"Insert in the middle", [] { CString s(u"가다"); s.Insert(1, u"나"); return s; }, u"가나다"},
        {"Insert past the end", [] { CString s(u"가"); s.Insert(9, u'나'); return s; }, u"가나"},
        {"Insert before the start", [] { CString s(u"나"); s.Insert(-2, u'가'); return s; }, u"가나"},
        {"Delete", [] { CString s(u"가나다라"); s.Delete(1, 2); return s; }, u"가라"},
        {"Delete beyond", [] { CString s(u"가나다라"); s.Delete(2, 99); return s; }, u"가나"},
        {"Delete past the end", [] { CString s(u"가나"); s.Delete(5); return s; }, u"가나"},
        {"MakeUpper touches ASCII only", [] { CString s(u"song.live.mp3 가é"); return s.MakeUpper(); }, u"SONG.LIVE.MP3 가é"},
        {"MakeLower touches ASCII only", [] { CString s(u"\\SDMMC Card\\É"); return s.MakeLower(); }, u"\\sdmmc card\\É"},
        {"Trim white space", [] { CString s(u"\t 가 나\r\n\u3000"); return s.Trim(); }, u"가 나"},
        {"TrimLeft", [] { CString s(u"  가 "); return s.TrimLeft(); }, u"가 "},
        {"TrimRight", [] { CString s(u"  가 "); return s.TrimRight(); }, u"  가"},
        {"Trim a character", [] { CString s(u"xx가xx"); return s.Trim(u'x'); }, u"가"},
        {"Trim a set", [] { CString s(u";,가,;"); return s.Trim(u";,"); }, u"가"},
        {"TrimLeft a set", [] { CString s(u"0012"); return s.TrimLeft(u"0"); }, u"12"},
        {"TrimRight a character", [] { CString s(u"a;;"); return s.TrimRight(u';'); }, u"a"},
        {"assign 949", [] { CString s; s = "\xB0\xA1"; return s; }, u"가"},
        {"assign a character", [] { CString s(u"long"); s = u'a'; return s; }, u"a"},
        {"assign own text", [] { CString s(u"가나다"); s = s.GetString() + 1; return s; }, u"나다"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(c.make(), CString(c.expected)) << c.what;
}

TEST(CStringTest, SearchesCountFromTheStartAndGiveMinusOneWhenNothingIsFound)
{
    const CString text(u"가나다가나다");
    // Find counts from the start of the text even when given a start, so searching "가" from 1
    // finds the second one at 3.
    EXPECT_EQ(text.Find(u'다'), 2);
    EXPECT_EQ(text.Find(u'가', 1), 3);
    EXPECT_EQ(text.Find(u'라'), -1);
    EXPECT_EQ(text.Find(u"나다", 2), 4);
    // A negative start is treated as 0. An empty search text is found at the start given, here 2.
    EXPECT_EQ(text.Find(u"나다", -5), 1);
    EXPECT_EQ(text.Find(u"", 2), 2);
    // A start past the end finds nothing and returns -1.
    EXPECT_EQ(text.Find(u'가', 99), -1);
    // ReverseFind gives the last occurrence: "가" appears at 0 and 3, so it returns 3.
    EXPECT_EQ(text.ReverseFind(u'가'), 3);
    EXPECT_EQ(text.ReverseFind(u'x'), -1);
    EXPECT_EQ(CString(u"a.b\\c").FindOneOf(u"\\."), 1);
    // An empty character set matches nothing and returns -1.
    EXPECT_EQ(CString(u"abc").FindOneOf(u""), -1);
}

TEST(CStringTest, ChangesReportWhatTheyDid)
{
    CString s(u"a,b,,c");
    // Replace returns the number of replacements: three commas give 3, one ";;" gives 1, and an
    // empty search text replaces nothing.
    EXPECT_EQ(s.Replace(u',', u';'), 3);
    EXPECT_EQ(s.Replace(u";;", u";"), 1);
    EXPECT_EQ(s.Replace(u"", u"x"), 0);
    EXPECT_EQ(s, u"a;b;c");
    // Remove returns how many characters it dropped (2). Insert and Delete return the new length:
    // "abc" plus 2 gives 5, then 5 - 2 gives 3.
    EXPECT_EQ(s.Remove(u';'), 2);
    EXPECT_EQ(s.Insert(1, u"가나"), 5);
    EXPECT_EQ(s.Delete(0, 2), 3);
    EXPECT_EQ(s, u"나bc");
}

TEST(CStringTest, ComparisonsOrderByCodeUnit)
{
    // Comparison is by UTF-16 code unit, so 'B' (0x42) sorts before 'a' (0x61) and Hangul sorts
    // after ASCII.
    EXPECT_LT(CString(u"B").Compare(u"a"), 0);
    EXPECT_GT(CString(u"가").Compare(u"z"), 0);
    EXPECT_EQ(CString(u"Song.MP3").CompareNoCase(u"song.mp3"), 0);
    EXPECT_NE(CString(u"가").CompareNoCase(u"나"), 0);
    EXPECT_TRUE(CString(u"Z") < CString(u"a"));
    EXPECT_TRUE(u"a" < CString(u"가"));
    EXPECT_TRUE(CString(u"ab") > u"a");
    EXPECT_TRUE(CString(u"OzMain") == u"OzMain");
    EXPECT_TRUE(u"OzMain" != CString(u"OZMAIN"));
    EXPECT_TRUE(CString() == u"");
    EXPECT_TRUE(CString(u"a") <= CString(u"a"));
    EXPECT_TRUE(CString(u"b") >= u"a");
}

TEST(CStringTest, TheBufferCanBeWrittenAndReleased)
{
    CString s(u"ab");
    // GetBuffer(10) gives room for ten characters. ReleaseBuffer with no length measures up to the
    // first zero.
    LPTSTR buffer = s.GetBuffer(10);
    wcscpy(buffer, u"가나다");
    s.ReleaseBuffer();
    EXPECT_EQ(s, u"가나다");
    EXPECT_EQ(s.GetLength(), 3);

    // The fourth character overwrites the terminator, so the length 4 must be given to
    // ReleaseBuffer explicitly.
    buffer = s.GetBuffer(4);
    buffer[3] = u'라';
    s.ReleaseBuffer(4);
    EXPECT_EQ(s, u"가나다라");
    // ReleaseBuffer(2) cuts the text to two characters even without a GetBuffer first.
    s.ReleaseBuffer(2);
    EXPECT_EQ(s, u"가나");

    // GetBufferSetLength sets the length to 4 at once. Index 2 lies past the old text and reads 0,
    // so the later ReleaseBuffer() stops there, leaving "가나".
    buffer = s.GetBufferSetLength(4);
    EXPECT_EQ(s.GetLength(), 4);
    EXPECT_EQ(buffer[2], 0);
    s.ReleaseBuffer();
    EXPECT_EQ(s, u"가나");

    CString empty;
    // Even an empty string gives a buffer with a terminating zero.
    EXPECT_EQ(empty.GetBuffer()[0], 0);
    EXPECT_EQ(static_cast<LPCTSTR>(empty)[0], 0);
}

TEST(CStringTest, CharactersOutsideTheTextAreRefused)
{
    CString s(u"가나");
    EXPECT_EQ(s.GetAt(1), u'나');
    EXPECT_EQ(s[0], u'가');
    s.SetAt(1, u'다');
    EXPECT_EQ(s, u"가다");
    // Indexes outside the text raise an invalid-argument error and leave the text as it was.
    EXPECT_TRUE(RaisesInvalidArg([&] { (void)s.GetAt(2); }));
    EXPECT_TRUE(RaisesInvalidArg([&] { (void)s[-1]; }));
    EXPECT_TRUE(RaisesInvalidArg([&] { s.SetAt(2, u'x'); }));
    EXPECT_EQ(s, u"가다");
    s.Empty();
    EXPECT_TRUE(s.IsEmpty());
}

struct FormatCase {
    const char* what;
    std::function<CString()> make;
    const char16_t* expected;
};

// Each case starts from "old", so the expected values show that Format replaces earlier text
// entirely.
CString Formatted(std::function<void(CString&)> format)
{
    CString s(u"old");
    format(s);
    return s;
}

TEST(CStringTest, FormatFollowsTheDevicesRules)
{
    const CString title(u"가:나");
    // clang-format off
    const std::vector<FormatCase> cases = {
        {"template button head",
         [&] { return Formatted([&](CString& s) { s.Format(u"%s:%f,%f,%f,%f,%s,%s,%i", u"button", 12.0, 20.5, -3.0, 40.25, title, CString(), 7); }); },
         u"button:12.000000,20.500000,-3.000000,40.250000,가:나,,7"},
        {"template button tail",
         [&] { return Formatted([&](CString& s) { s.Format(u",%d,%d,%d,%d,%s,%s,%s,%d,%s", 101u, 255, 0, 128, u"n.bmp", u"p.bmp", u"", 1, u"m.bmp"); }); },
         u",101,255,0,128,n.bmp,p.bmp,,1,m.bmp"},
        {"picture size and 64-bit KB",
         [] { return Formatted([](CString& s) { s.Format(u"%d X %d       %I64u KB", 1600, 1200, ULONGLONG{5000000000}); }); },
         u"1600 X 1200       5000000000 KB"},
        {"play time", [] { return Formatted([](CString& s) { s.Format(u"%01d:%02d:%02d", 1, 2, 3); }); }, u"1:02:03"},
        {"minutes", [] { return Formatted([](CString& s) { s.Format(u"%02d:%02d", 4, 45); }); }, u"04:45"},
        {"no decimals", [] { return Formatted([](CString& s) { s.Format(u"%.f%%", 99.6); }); }, u"100%"},
        {"width", [] { return Formatted([](CString& s) { s.Format(u"%3d%%", 7); }); }, u"  7%"},
        {"one decimal", [] { return Formatted([](CString& s) { s.Format(u"%.1f MHZ", 181.28); }); }, u"181.3 MHZ"},
        {"float argument", [] { return Formatted([](CString& s) { s.Format(u"%f", 0.5f); }); }, u"0.500000"},
        {"bit rate", [] { return Formatted([](CString& s) { s.Format(u"%03d Kbps", 64); }); }, u"064 Kbps"},
        {"hexadecimal", [] { return Formatted([](CString& s) { s.Format(u"\\StringFileInfo\\%04X%04X\\%s", 0x412, 0x4B0, u"FileVersion"); }); },
         u"\\StringFileInfo\\041204B0\\FileVersion"},
        {"Korean message with a CString",
         [] { return Formatted([](CString& s) { s.Format(u"%s 로\n저장했습니다", CString(u"memo0.emf")); }); },
         u"memo0.emf 로\n저장했습니다"},
        {"character argument", [] { return Formatted([](CString& s) { s.Format(u"[%c]", u'가'); }); }, u"[가]"},
        {"file detail", [] { return Formatted([](CString& s) { s.Format(u"%s %s %d-%d-%d %02d:%02d", u"memo0", u"1KB", 2009, 5, 17, 9, 5); }); },
         u"memo0 1KB 2009-5-17 09:05"},
        {"own text as argument", [] { return Formatted([](CString& s) { s = u"가"; s.Format(u"%s-%s", s, s); }); }, u"가-가"},
        {"own text as format", [] { return Formatted([](CString& s) { s = u"%d가"; s.Format(s, 5); }); }, u"5가"},
        {"append", [] { return Formatted([](CString& s) { s = u"가"; s.AppendFormat(u"%d;", 3); s.AppendFormat(u"%s", s); }); }, u"가3;가3;"},
        {"null format", [] { return Formatted([](CString& s) { s.Format(nullptr); }); }, u""},
    };
    // clang-format on
    for (const FormatCase& c : cases) EXPECT_EQ(c.make(), CString(c.expected)) << c.what;
}

}  // namespace
