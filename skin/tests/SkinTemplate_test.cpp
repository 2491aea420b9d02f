// The template's text format on its own: fields, numbers, escapes, the five line kinds and the
// writer's form of a button line.
#include <gtest/gtest.h>

#include <array>
#include <climits>

#include "velvix/SkinTemplate.h"
#include "velvix/SkinTokenizer.h"

#include "ozbase.h"

namespace {

std::string Utf8(const CString& text) { return oz::ToUtf8(oz::WideView(text.GetString())); }

TEST(VelvixTokenizer, SplitKeepsEveryFieldAndReadsNumbersTheUnitsWay)
{
    EXPECT_EQ(CSkinTokenizer(u"", u",").GetCount(), 1);
    EXPECT_EQ(CSkinTokenizer(u"a,,b,", u",").GetCount(), 4);

    struct Case {
        const char16_t* field;
        int asInt;
        unsigned long asULong;
        double asDouble;
    };
    const Case cases[] = {
        {u"  42", 42, 42, 42.0},       {u"12abc", 12, 12, 12.0},
        {u"0x10", 0, 0, 0.0},          {u"-3.5", -3, 0xFFFFFFFDul, -3.5},
        {u"10.9", 10, 10, 10.9},       {u"", 0, 0, 0.0},
        {u"abc", 0, 0, 0.0},           {u"1e2", 1, 1, 100.0},
        {u"-1", -1, 0xFFFFFFFFul, -1}, {u"99999999999", 2147483647, 0xFFFFFFFFul, 99999999999.0},
    };
    for (const Case& c : cases) {
        CSkinTokenizer fields(CString(u"x,") + c.field, u",");
        int i = -7;
        unsigned long u = 7;
        double d = -7;
        fields.GetInt(1, i);
        fields.GetULong(1, u);
        fields.GetDouble(1, d);
        EXPECT_EQ(i, c.asInt) << Utf8(c.field);
        EXPECT_EQ(u, c.asULong) << Utf8(c.field);
        EXPECT_DOUBLE_EQ(d, c.asDouble) << Utf8(c.field);
        // Beyond the fields there are zeros and empty text, never stale values.
        fields.GetInt(2, i);
        fields.GetDouble(9, d);
        CString s = u"stale";
        fields.GetString(2, s);
        EXPECT_EQ(i, 0);
        EXPECT_EQ(d, 0.0);
        EXPECT_TRUE(s.IsEmpty());
    }
}

TEST(VelvixTemplate, EscapesAreReplacedInOrderAndEncodedBack)
{
    EXPECT_EQ(DecodeSkinText(u"a\\colonb\\commac\\semicolond\\newlinee"), CString(u"a:b,c;d\r\ne"));
    EXPECT_EQ(EncodeSkinText(u"a:b,c;d\r\ne"), CString(u"a\\colonb\\commac\\semicolond\\newlinee"));
    // A lone line feed is no CR LF and stays text.
    EXPECT_EQ(EncodeSkinText(u"x\ny"), CString(u"x\ny"));
}

TEST(VelvixTemplate, ButtonLineFieldsAndFallbacks)
{
    auto b = ParseButtonLine(
        u" button :  10.9,-3.5,1e2,0x10,a\\colonb\\commac,t2,7,12abc,300,1,2,n.bmp,p.bmp,d.bmp,3,m.bmp");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Rect(), CRect(10, -3, 100, 0));
    EXPECT_EQ(b->strTitle, CString(u"a:b,c"));
    EXPECT_EQ(b->strText2, CString(u"t2"));
    EXPECT_EQ(b->nReserved, 7);
    EXPECT_EQ(b->nID, 12ul);
    EXPECT_EQ(b->TitleColour(), RGB(44, 1, 2));
    EXPECT_EQ(b->strNormal, CString(u"n.bmp"));
    EXPECT_EQ(b->strPushed, CString(u"p.bmp"));
    EXPECT_EQ(b->strDisabled, CString(u"d.bmp"));
    EXPECT_EQ(b->nLucid, 3ul);
    EXPECT_EQ(b->strMove, CString(u"m.bmp"));

    // Seven fields: id 0, a black title, no pictures, lucid 0.
    b = ParseButtonLine(u"button:1,2,3,4, title ,,0;");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->strTitle, CString(u" title "));  // fields are not trimmed
    EXPECT_EQ(b->nID, 0ul);
    EXPECT_EQ(b->TitleColour(), 0u);
    EXPECT_TRUE(b->strNormal.IsEmpty());
    EXPECT_EQ(b->nLucid, 0ul);

    // Absurd coordinates stay inside the int range instead of overflowing.
    b = ParseButtonLine(u"button:1e300,-1e300,1e999,4,,,0;");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Rect(), CRect(INT_MAX, INT_MIN, INT_MAX, 4));
}

TEST(VelvixTemplate, LinesThatNoReaderTakes)
{
    const char16_t* refused[] = {
        u"Button:1,2,3,4,t,,0,1;",      // a capital letter is no keyword
        u"BUTTON:1,2,3,4,t,,0,1;",      //
        u"PAPER:800,480,0,0,0,b.bmp;",  //
        u"button:1,2,3,4,5,6;",         // six fields
        u"button:1,2,3,4,a:b,,0,1;",    // a plain ':' makes three parts
        u"buttons:1,2,3,4,t,,0,1;",     // unknown kind
        u"image:1,2,3,4,t,,0,1;",       //
        u"button 1,2,3,4,t,,0,1;",      // no ':' at all
        u"# a comment",                 //
        u"",                            //
        u"paper:800,480,0,0,0;",        // five paper fields
        u"paper:800,480,0,0,0,b",       // the sixth is cut to nothing... but still a field
    };
    for (const char16_t* line : refused) {
        SkinTemplate skin;
        const SkinLineKind kind = skin.AddLine(line);
        if (std::u16string_view(line) == u"paper:800,480,0,0,0,b") {
            // Losing the last character leaves six fields, the sixth empty: still a paper line.
            EXPECT_EQ(kind, SkinLineKind::Paper);
            EXPECT_TRUE(skin.paper->strBackName.IsEmpty());
            continue;
        }
        EXPECT_EQ(kind, SkinLineKind::None) << Utf8(line);
        EXPECT_FALSE(skin.paper);
        EXPECT_TRUE(skin.controls.empty());
    }
}

TEST(VelvixTemplate, PaperLineLosesItsLastCharacterAndDefaultsItsFolder)
{
    auto p = ParsePaperLine(u"paper:800,480,300,2,3,back.bmp,1,\\skin\\Mine\\,pressed.bmp;");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->nWidth, 800u);
    EXPECT_EQ(p->nHeight, 480u);
    EXPECT_EQ(p->Colour(), RGB(44, 2, 3));
    EXPECT_EQ(p->strBackName, CString(u"back.bmp"));
    EXPECT_EQ(p->bRegion, 1);
    EXPECT_EQ(p->strFolder, CString(u"\\skin\\Mine\\"));
    EXPECT_EQ(p->strPressedName, CString(u"pressed.bmp"));

    // Without its final ';' the last field loses a character.
    p = ParsePaperLine(u"paper:800,480,0,0,0,back.bmp,1,\\skin\\,pressed.bmp");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->strPressedName, CString(u"pressed.bm"));

    // Six fields: the default folder, no region, no pressed background.
    p = ParsePaperLine(u"paper:10,20,0,0,0,back.bmp;");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->strFolder, CString(SKIN_DEFAULT_FOLDER));
    EXPECT_EQ(p->bRegion, 0);
    EXPECT_TRUE(p->strPressedName.IsEmpty());
    // An empty folder field is the default folder too.
    EXPECT_EQ(ParsePaperLine(u"paper:10,20,0,0,0,b,0,,;")->strFolder, CString(SKIN_DEFAULT_FOLDER));
    // The paper line has no escapes.
    EXPECT_EQ(ParsePaperLine(u"paper:1,1,0,0,0,a\\commab;")->strBackName, CString(u"a\\commab"));
}

TEST(VelvixTemplate, ListSliderAndCustomLines)
{
    auto l =
        ParseListBoxLine(u"listbox:0,1,100,201,T\\commaU,x,0,0,1,2,3,4,5,6,7,8,9,10,11,12,굴림,-1,row.bmp,sel.bmp;");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->Rect(), CRect(0, 1, 100, 201));
    EXPECT_EQ(l->strTitle, CString(u"T,U"));
    EXPECT_EQ(l->nID, 0ul);
    EXPECT_EQ(
        (std::array{l->nTextRed, l->nTextGreen, l->nTextBlue, l->nBackRed, l->nBackGreen, l->nBackBlue, l->nSelTextRed,
                    l->nSelTextGreen, l->nSelTextBlue, l->nSelBackRed, l->nSelBackGreen, l->nSelBackBlue}),
        (std::array{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(l->strFontFace, CString(u"굴림"));
    EXPECT_EQ(l->nFontHeight, -1);
    EXPECT_EQ(l->strNormal, CString(u"row.bmp"));
    EXPECT_EQ(l->strSelected, CString(u"sel.bmp"));

    auto s = ParseSliderLine(u"slider:5,6,305,26,Vol,,0,77,track.bmp,thumb.bmp,1,14;");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->nID, 77ul);
    EXPECT_EQ(s->strTrack, CString(u"track.bmp"));
    EXPECT_EQ(s->strThumb, CString(u"thumb.bmp"));
    EXPECT_EQ(s->bVertical, 1);
    EXPECT_EQ(s->nThumb, 14);

    auto c = ParseCustomLine(u"custom:16,162,363,298,,,0,10000,4");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Rect(), CRect(16, 162, 363, 298));
    EXPECT_EQ(c->nID, 10000ul);
    EXPECT_EQ(c->nType, 4ul);

    // Each reader keeps to its own keyword.
    EXPECT_FALSE(ParseSliderLine(u"custom:1,2,3,4,,,0,1,2;"));
    EXPECT_FALSE(ParseCustomLine(u"listbox:1,2,3,4,,,0,1,2;"));
}

TEST(VelvixTemplate, ControlsKeepTemplateOrderAndALaterPaperWins)
{
    SkinTemplate skin;
    for (const char16_t* line : {u"paper:1,2,0,0,0,a;", u"button:0,0,9,9,,,0,1;", u"custom:0,0,1,1,,,0,2,0;",
                                 u"button:0,0,9,9,,,0,3;", u"paper:3,4,0,0,0,b;"})
        skin.AddLine(line);
    ASSERT_TRUE(skin.paper);
    EXPECT_EQ(skin.paper->nWidth, 3u);
    ASSERT_EQ(skin.controls.size(), 3u);
    EXPECT_EQ(std::get<ButtonLine>(skin.controls[0]).nID, 1ul);
    EXPECT_EQ(std::get<CustomLine>(skin.controls[1]).nID, 2ul);
    EXPECT_EQ(std::get<ButtonLine>(skin.controls[2]).nID, 3ul);
}

TEST(VelvixTemplate, WriterRewritesButtonLinesOnly)
{
    const SkinButtonRectLookup lookup = [](unsigned long id) -> std::optional<CRect> {
        if (id == 5) return CRect(1, 2, 3, 4);
        return std::nullopt;
    };
    struct Case {
        const char16_t* line;
        const char16_t* written;
    };
    const Case cases[] = {
        // A moved button takes its rectangle; the texts are encoded again; fields past the 16th go.
        {u"button:10,20,30,40,a\\colonb,\\newline,0,5,1,2,3,n,p,d,1,m,extra;",
         u"button:1.000000,2.000000,3.000000,4.000000,a\\colonb,\\newline,0,5,1,2,3,n,p,d,1,m;"},
        // An unknown id keeps the line's own coordinates; missing fields are written as 0 or empty.
        {u"  button :10.5,20,30,40,t,,9", u"button:10.500000,20.000000,30.000000,40.000000,t,,9,0,0,0,0,,,,0,;"},
        // Too few fields, or no two-part line: as it was.
        {u" button:1,2,3 ", u" button:1,2,3 "},
        {u"a comment", u"a comment"},
        {u"x:y:z", u"x:y:z"},
        // Other kinds are trimmed around head and body and otherwise kept.
        {u"  listbox : 1,2 ,3;  ", u"listbox:1,2 ,3;"},
        {u"Button:1,2,3,4,,,0,5;", u"Button:1,2,3,4,,,0,5;"},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8(RewriteSkinLine(c.line, lookup)), Utf8(c.written)) << Utf8(c.line);
}

TEST(VelvixTemplate, WrittenButtonLineReadsBackTheSame)
{
    ButtonLine b;
    b.left = 12;
    b.top = -3;
    b.right = 112;
    b.bottom = 60;
    b.strTitle = u"확인: 예, 아니오;\r\n끝";
    b.strText2 = u"second";
    b.nReserved = -2;
    b.nID = 0xFFFFFFFFul;
    b.nRed = 300;
    b.nGreen = 2;
    b.nBlue = 3;
    b.strNormal = u"img\\n.bmp";
    b.strPushed = u"img\\p.bmp";
    b.strDisabled = u"img\\d.bmp";
    b.nLucid = 4;
    b.strMove = u"img\\m.bmp";
    const auto back = ParseButtonLine(FormatButtonLine(b));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Rect(), b.Rect());
    EXPECT_EQ(back->strTitle, b.strTitle);
    EXPECT_EQ(back->strText2, b.strText2);
    EXPECT_EQ(back->nReserved, b.nReserved);
    EXPECT_EQ(back->nID, b.nID);
    EXPECT_EQ(back->nRed, b.nRed);
    EXPECT_EQ(back->strNormal, b.strNormal);
    EXPECT_EQ(back->strPushed, b.strPushed);
    EXPECT_EQ(back->strDisabled, b.strDisabled);
    EXPECT_EQ(back->nLucid, b.nLucid);
    EXPECT_EQ(back->strMove, b.strMove);
}

}  // namespace
