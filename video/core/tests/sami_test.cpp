// The SAMI parser on small files written in code page 949, and the wrapping of long lines.
#include <gtest/gtest.h>

#include "Sami.h"
#include "oz/base/codepage.h"
#include "oz/base/utf.h"

namespace ozvideo {
namespace {

std::string Cp949(std::u16string_view text) { return oz::Utf16ToCp949(text); }

SubtitleEntry Entry(int index, int start, std::u16string text, int lines = 1)
{
    return SubtitleEntry{index, start, std::move(text), lines};
}

TEST(Sami, FilesGiveTheirEntries)
{
    struct Case {
        const char* what;
        std::u16string file;
        std::vector<SubtitleEntry> entries;
    };
    const Case cases[] = {
        {"a line break and a blank block",
         u"<SAMI><BODY><SYNC Start=1000><P Class=KRCC>안녕하세요<br>반갑습니다\r\n"
         u"<SYNC Start=3000><P Class=KRCC>&nbsp;\r\n</BODY></SAMI>",
         {Entry(0, 1000, u"안녕하세요\n반갑습니다", 2), Entry(1, 3000, u"")}},
        {"the last syllable without a line break is kept",
         u"<SYNC Start=1000><P Class=KRCC>안녕하세요\r\n<SYNC Start=2000><P Class=KRCC>반갑습니다</BODY>",
         {Entry(0, 1000, u"안녕하세요"), Entry(1, 2000, u"반갑습니다")}},
        {"an empty entry just before a text goes",
         u"<SYNC Start=5000><P Class=KRCC>&nbsp;<SYNC Start=5300><P Class=KRCC>자막",
         {Entry(0, 5300, u"자막")}},
        {"TL> from the first block that has only it",
         u"<SYNC Start=10><P Class=KRTL>하나<SYNC Start=20><P Class=KRCC>둘 TL>셋",
         {Entry(0, 10, u"하나"), Entry(1, 20, u"셋")}},
        {"a block without a text tag is empty and keeps its neighbour's text",
         u"<SYNC Start=1000><P>없음<SYNC Start=3000><P Class=KRCC>다음",
         {Entry(0, 1000, u""), Entry(1, 3000, u"다음")}},
        {"markup and nbsp go, leading blanks too",
         u"<SYNC Start=7><P Class=KRCC> <font color=red>빨강</font>&nbsp;파랑",
         {Entry(0, 7, u"빨강 파랑")}},
        {"a time without a number is 0", u"<SYNC Start=x><P Class=KRCC>가", {Entry(0, 0, u"가")}},
        {"cut short in the time", u"<SYNC St", {Entry(0, 0, u"")}},
        {"cut short where a line break begins", u"<SYNC Start=5><P Class=KRCC>가<b", {Entry(0, 5, u"가<b")}},
        {"no SYNC at all", u"<SAMI><BODY>텍스트</BODY></SAMI>", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ParseSami(Cp949(c.file)), c.entries);
    }
}

// Character references as HTML reads them, decoded once and after the markup is gone, so a "<"
// written as "&lt;" stays text; anything else that starts with "&" is kept as written.
TEST(Sami, CharacterReferencesAreDecodedOnce)
{
    const struct {
        std::u16string text;
        std::u16string shown;
    } cases[] = {
        {u"Tom &amp; Jerry", u"Tom & Jerry"},
        {u"R&B & soul", u"R&B & soul"},
        {u"&lt;b&gt;굵게&lt;/b&gt;", u"<b>굵게</b>"},
        {u"&quot;네&quot;", u"\"네\""},
        {u"&#65;&#x42;&#X43;&#44032;&#x1F600;", u"ABC가\U0001F600"},
        {u"&amp;lt; &amp;amp;", u"&lt; &amp;"},
        {u"&foo; &#; &#x;", u"&foo; &#; &#x;"},
        {u"&#xD800; &#0;", u"&#xD800; &#0;"},
        {u"&#1114112;", u"&#1114112;"},
        {u"&#12345678901234567890;", u"&#12345678901234567890;"},
        {u"끝 &amp", u"끝 &amp"},
        {u"&#60;i&#62;기울임", u"<i>기울임"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(oz::Utf16ToCp949(c.text));
        const auto entries = ParseSami(Cp949(u"<SYNC Start=1><P Class=KRCC>" + c.text + u"<SYNC Start=2>"));
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries[0].text, c.shown);
    }
}

// A file that starts with a byte-order mark is read in the encoding the mark names; without one,
// in code page 949.
TEST(Sami, AByteOrderMarkNamesTheEncoding)
{
    const std::u16string file =
        u"<SAMI><BODY><SYNC Start=1000><P Class=KRCC>똠방각하 &amp; 안녕<br>♪ ō<SYNC Start=3000></BODY>";
    const std::vector<SubtitleEntry> expected = {Entry(0, 1000, u"똠방각하 & 안녕\n♪ ō", 2), Entry(1, 3000, u"")};
    auto utf16 = [&](bool little) {
        std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
        for (const char16_t c : file) {
            const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
            bytes += little ? std::string{low, high} : std::string{high, low};
        }
        return bytes;
    };
    EXPECT_EQ(ParseSami("\xEF\xBB\xBF" + oz::ToUtf8(file)), expected) << "UTF-8";
    EXPECT_EQ(ParseSami(utf16(true)), expected) << "UTF-16 little-endian";
    EXPECT_EQ(ParseSami(utf16(false)), expected) << "UTF-16 big-endian";
    // Cut in the middle of a UTF-16 unit: what came whole is read.
    const std::string cut = utf16(true).substr(0, utf16(true).size() - 1);
    EXPECT_EQ(ParseSami(cut), expected);
    // Code page 949 has no "♪ ō"; without a mark the bytes are its own.
    EXPECT_EQ(ParseSami(Cp949(u"<SYNC Start=5><P Class=KRCC>똠방각하")), std::vector{Entry(0, 5, u"똠방각하")});
    EXPECT_EQ(ParseSami("\xEF\xBB\xBF"), std::vector<SubtitleEntry>{});
    EXPECT_EQ(ParseSami("\xFF\xFE<"), std::vector<SubtitleEntry>{});
}

TEST(Sami, LongLinesWrapWhereTheyPassTheLimit)
{
    // 21 Hangul syllables make 672 units, the 22nd 704: it starts the second line.
    const std::u16string line(30, u'가');
    EXPECT_EQ(WrapSubtitle(line), std::u16string(21, u'가') + u'\n' + std::u16string(9, u'가'));
    const auto entries = ParseSami(Cp949(u"<SYNC Start=1><P Class=KRCC>" + line));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].lines, 2);
    // A line break resets the count.
    EXPECT_EQ(WrapSubtitle(std::u16string(15, u'가') + u'\n' + std::u16string(15, u'가')),
              std::u16string(15, u'가') + u'\n' + std::u16string(15, u'가'));
    for (const auto& [c, width] : {std::pair{u'가', 32},
                                   {u'A', 17},
                                   {u'z', 17},
                                   {u'5', 18},
                                   {u' ', 11},
                                   {u'!', 30},
                                   {u'@', 30},
                                   {u'`', 30},
                                   {u'~', 30},
                                   {char16_t{0xE9}, 25}})
        EXPECT_EQ(SubtitleCharWidth(c), width) << static_cast<int>(c);
}

}  // namespace
}  // namespace ozvideo
