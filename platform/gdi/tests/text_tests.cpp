// Fonts and text: Korean glyphs, one rendering per quality, metrics, alignment, clipping and
// DrawText's layout, and a reference picture at zero tolerance.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "reference_screen.h"
#include "support.h"

using namespace gdi_test;

namespace {

// lfHeight keeps its sign: a positive value asks for the cell height and a negative one for the
// character height, as the metrics test checks.
HFONT MakeFont(int height, int weight, BYTE quality, const char16_t* face)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = FF_SWISS;
    // Copies at most LF_FACESIZE - 1 characters, so the zeroed last slot always ends the name.
    for (int i = 0; face[i] != 0 && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
    return CreateFontIndirect(&lf);
}

// Draws `text` in black on white with the font and gives the picture.
std::vector<uint16_t> Render(HFONT font, const std::u16string& text, int width = 120, int height = 40)
{
    // A fresh white canvas each time, so renders differ only by what the font draws.
    Canvas c(width, height, 0xFFFF);
    HGDIOBJ old = SelectObject(c.dc(), font);
    SetBkMode(c.dc(), TRANSPARENT);
    TextOut(c.dc(), 2, 2, text.data(), static_cast<int>(text.size()));
    // The previous font is put back so the caller can delete its font.
    SelectObject(c.dc(), old);
    // Packed pixels, so two renders compare as plain vectors.
    return c.Pixels();
}

// Draws everything onto one canvas and compares the packed pixels, with the canvas width, against
// the golden PNG.
TEST(GdiText, KoreanTextMatchesTheReferencePicture)
{
    Canvas c(240, 150, 0xFFFF);
    HDC dc = c.dc();
    SetBkMode(dc, TRANSPARENT);

    // The default font of a new DC.
    const std::u16string test = u"TEST 테스트";
    // Before any font is selected, the DC's default font is used.
    TextOut(dc, 4, 2, test.data(), static_cast<int>(test.size()));

    HFONT bold = MakeFont(20, FW_BOLD, CLEARTYPE_QUALITY, u"굴림");
    SelectObject(dc, bold);
    SetTextColor(dc, RGB(0, 0, 160));
    const std::u16string hello = u"안녕하세요 DMB 방송";
    TextOut(dc, 4, 22, hello.data(), static_cast<int>(hello.size()));

    HFONT mono = MakeFont(18, FW_NORMAL, NONANTIALIASED_QUALITY, u"Arial");
    SelectObject(dc, mono);
    SetTextColor(dc, RGB(0, 0, 0));
    const std::u16string plain = u"흑백 글자 1234";
    TextOut(dc, 4, 46, plain.data(), static_cast<int>(plain.size()));

    // An opaque, clipped label and a message broken at word ends.
    HFONT small = MakeFont(16, FW_NORMAL, CLEARTYPE_QUALITY, u"돋움");
    SelectObject(dc, small);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(0, 96, 0));
    const RECT label{4, 68, 110, 86};
    const std::u16string status = u"수신 상태 양호함";
    // The label rectangle is filled with the green background, and the glyphs are cut at its
    // edges.
    ExtTextOut(dc, 8, 69, ETO_OPAQUE | ETO_CLIPPED | ETO_IGNORELANGUAGE, &label, status.data(),
               static_cast<UINT>(status.size()), nullptr);
    SetTextColor(dc, RGB(96, 0, 0));
    RECT message{120, 68, 236, 146};
    // A length of -1 means the string ends at its null.
    DrawText(dc, u"저장 공간이 부족합니다. 파일을 지우고 다시 시도하십시오.", -1, &message, DT_CENTER | DT_WORDBREAK);
    RECT title{4, 90, 116, 146};
    SelectObject(dc, bold);
    // With the prefix, 목 is drawn underlined and the ampersand is not drawn.
    DrawText(dc, u"채널 &목록", -1, &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE);

    // The stock font is selected first so none of the three fonts is selected when deleted.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(bold);
    DeleteObject(mono);
    DeleteObject(small);
    EXPECT_TRUE(oz::test::MatchesReference(
        c.Pixels(), c.width(), std::filesystem::path(OZ_GDI_GOLDEN_DIR) / "korean_text.png", OZ_GDI_FAILURE_DIR));
}

// Every quality other than NONANTIALIASED renders identically; the first, DEFAULT_QUALITY, becomes
// the reference.
TEST(GdiText, EachQualityRendersOneWay)
{
    const std::u16string text = u"가나다 ABC";
    std::vector<uint16_t> reference;
    for (BYTE quality : {BYTE{DEFAULT_QUALITY}, BYTE{ANTIALIASED_QUALITY}, BYTE{CLEARTYPE_QUALITY},
                         BYTE{CLEARTYPE_COMPAT_QUALITY}, BYTE{PROOF_QUALITY}}) {
        HFONT font = MakeFont(22, FW_NORMAL, quality, u"굴림");
        const std::vector<uint16_t> pixels = Render(font, text);
        if (reference.empty())
            reference = pixels;
        else
            EXPECT_EQ(pixels, reference) << "quality " << int(quality);
        DeleteObject(font);
    }
    std::set<uint16_t> greys(reference.begin(), reference.end());
    // More than four distinct pixel values means edges were smoothed into greys.
    EXPECT_GT(greys.size(), 4u) << "anti-aliased: grey levels";

    HFONT mono = MakeFont(22, FW_NORMAL, NONANTIALIASED_QUALITY, u"굴림");
    const std::vector<uint16_t> bw = Render(mono, text);
    // Non-antialiased text leaves only black and white.
    EXPECT_EQ(std::set<uint16_t>(bw.begin(), bw.end()), (std::set<uint16_t>{0x0000, 0xFFFF}));
    EXPECT_NE(bw, reference);
    DeleteObject(mono);

    // The contrast setting changes nothing drawn.
    UINT contrast = 0;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETFONTSMOOTHINGCONTRAST, 0, &contrast, 0));
    // 2000 is accepted, and the render made under it must still match the reference.
    ASSERT_TRUE(SystemParametersInfo(SPI_SETFONTSMOOTHINGCONTRAST, 2000, nullptr, 0));
    HFONT again = MakeFont(22, FW_NORMAL, CLEARTYPE_QUALITY, u"굴림");
    EXPECT_EQ(Render(again, text), reference);
    DeleteObject(again);
    // The saved contrast is put back so later tests see the value from before.
    SystemParametersInfo(SPI_SETFONTSMOOTHINGCONTRAST, contrast, nullptr, 0);
}

TEST(GdiText, FacesMapThroughOneTable)
{
    const std::u16string text = u"한글 Text";
    HFONT gulim = MakeFont(20, FW_NORMAL, CLEARTYPE_QUALITY, u"굴림");
    const std::vector<uint16_t> reference = Render(gulim, text);
    // Every one of these names, including the empty one and an unknown one, draws exactly like 굴림.
    for (const char16_t* face : {u"Arial", u"arial", u"System", u"Tahoma", u"돋움", u"", u"No Such Face"}) {
        HFONT f = MakeFont(20, FW_NORMAL, CLEARTYPE_QUALITY, face);
        EXPECT_EQ(Render(f, text), reference) << "a Gothic face";
        DeleteObject(f);
    }
    HFONT batang = MakeFont(20, FW_NORMAL, CLEARTYPE_QUALITY, u"바탕");
    // 바탕 and a bold weight each draw differently from the reference.
    EXPECT_NE(Render(batang, text), reference) << "a Myeongjo face";
    HFONT bold = MakeFont(20, FW_BOLD, CLEARTYPE_QUALITY, u"굴림");
    EXPECT_NE(Render(bold, text), reference);
    DeleteObject(batang);
    DeleteObject(bold);
    DeleteObject(gulim);
}

TEST(GdiText, EveryHangulSyllableHasItsOwnGlyph)
{
    // A character the font lacks draws the font's missing-glyph box; Hangul never does.
    HFONT font = MakeFont(-16, FW_NORMAL, NONANTIALIASED_QUALITY, u"굴림");
    // Its render is the missing-glyph picture that each syllable below must differ from.
    const std::vector<uint16_t> missing = Render(font, u"\u0378", 24, 24);
    // Steps 397 syllables at a time from U+AC00, so the last one sampled is U+D76C. The last
    // syllable, U+D7A3, is checked on its own below.
    for (char16_t c = 0xAC00; c <= 0xD7A3; c = static_cast<char16_t>(c + 397))
        EXPECT_NE(Render(font, std::u16string(1, c), 24, 24), missing) << std::hex << int(c);
    EXPECT_NE(Render(font, u"\uD7A3", 24, 24), missing);
    DeleteObject(font);
}

TEST(GdiText, MetricsFollowTheRequestedHeight)
{
    HDC dc = CreateCompatibleDC(nullptr);
    // Each height is checked against the cell height and against one syllable's extent.
    for (int height : {12, 18, 20, 24, 37, 40}) {
        HFONT f = MakeFont(height, FW_BOLD, CLEARTYPE_QUALITY, u"굴림");
        SelectObject(dc, f);
        TEXTMETRIC tm{};
        ASSERT_TRUE(GetTextMetrics(dc, &tm));
        EXPECT_EQ(tm.tmHeight, height) << "a positive height is the cell height";
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
        EXPECT_EQ(tm.tmWeight, FW_BOLD);
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32(dc, u"가", 1, &size));
        // One syllable is exactly as tall as the requested height.
        EXPECT_EQ(size.cy, height);
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(f);
    }
    HFONT em = MakeFont(-20, FW_NORMAL, CLEARTYPE_QUALITY, u"굴림");
    SelectObject(dc, em);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // For -20 the cell is taller than 20 by the internal leading.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20) << "a negative height is the character height";
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(em);
    DeleteDC(dc);
}

// Fixed numbers: with the default font, the 8-character string is 75 by 16 and "T" is 8 wide, on a
// memory DC and on the screen DC alike.
TEST(GdiText, TheDefaultFontMeasuresTheSameEverywhere)
{
    // The text viewer pages with these widths: they must not change between units.
    HDC dc = CreateCompatibleDC(nullptr);
    SIZE test{}, t{};
    ASSERT_TRUE(GetTextExtentPoint32(dc, u"TEST 테스트", 8, &test));
    ASSERT_TRUE(GetTextExtentPoint32(dc, u"T", 1, &t));
    EXPECT_EQ(test.cx, 75);
    EXPECT_EQ(test.cy, 16);
    EXPECT_EQ(t.cx, 8);
    HDC other = GetDC(nullptr);
    SIZE again{};
    GetTextExtentPoint32(other, u"TEST 테스트", 8, &again);
    EXPECT_EQ(again.cx, test.cx);
    ReleaseDC(nullptr, other);

    int fit = -1;
    int extents[8] = {};
    SIZE whole{};
    // A limit one pixel short of the whole string fits 7 of the 8 characters. extents still gives
    // each prefix's width for all 8, the last equal to the whole width.
    ASSERT_TRUE(GetTextExtentExPoint(dc, u"TEST 테스트", 8, test.cx - 1, &fit, extents, &whole));
    EXPECT_EQ(fit, 7);
    EXPECT_EQ(extents[7], test.cx);
    EXPECT_EQ(extents[0], t.cx);
    // Each prefix is wider than the one before.
    for (int i = 1; i < 8; ++i) EXPECT_GT(extents[i], extents[i - 1]);
    DeleteDC(dc);
}

TEST(GdiText, AlignmentOpaqueBackgroundAndClipping)
{
    HFONT font = MakeFont(20, FW_NORMAL, NONANTIALIASED_QUALITY, u"굴림");
    Canvas c(200, 60, 0xFFFF);
    SelectObject(c.dc(), font);
    SIZE size{};
    GetTextExtentPoint32(c.dc(), u"가나다", 3, &size);

    // Opaque mode fills exactly the text cell.
    SetBkColor(c.dc(), RGB(255, 0, 0));
    // A new DC is in opaque mode, so the red background fills the cell from (10,5) to (10+cx-1,
    // 5+cy-1); RGB(255,0,0) is 0xF800 in RGB565.
    TextOut(c.dc(), 10, 5, u"가나다", 3);
    EXPECT_EQ(c.At(10, 5), 0xF800);
    EXPECT_EQ(c.At(10 + size.cx - 1, 5 + size.cy - 1), 0xF800);
    EXPECT_EQ(c.At(10 + size.cx, 5), 0xFFFF);
    EXPECT_EQ(c.At(9, 5), 0xFFFF);

    // TA_RIGHT | TA_BOTTOM puts the cell's bottom-right corner at the point.
    c.Fill(0xFFFF);
    // The cell now spans x 150-cx..149 and y 50-cy..49, leaving column 150 and row 50 white.
    SetTextAlign(c.dc(), TA_RIGHT | TA_BOTTOM);
    TextOut(c.dc(), 150, 50, u"가나다", 3);
    EXPECT_EQ(c.At(149, 49), 0xF800);
    EXPECT_EQ(c.At(150 - size.cx, 50 - size.cy), 0xF800);
    EXPECT_EQ(c.At(150, 49), 0xFFFF);
    EXPECT_EQ(c.At(149, 50), 0xFFFF);
    SetTextAlign(c.dc(), TA_LEFT | TA_TOP);

    // ETO_CLIPPED keeps glyphs inside the rectangle; ETO_OPAQUE fills it even when transparent.
    c.Fill(0xFFFF);
    SetBkMode(c.dc(), TRANSPARENT);
    const RECT clip{10, 5, 30, 40};
    // With ETO_CLIPPED, no glyph pixel passes right 30.
    ExtTextOut(c.dc(), 10, 5, ETO_CLIPPED, &clip, u"가나다", 3, nullptr);
    EXPECT_LE(c.Ink(0xFFFF).right, 30);
    c.Fill(0xFFFF);
    ExtTextOut(c.dc(), 10, 5, 0, &clip, u"가나다", 3, nullptr);
    EXPECT_GT(c.Ink(0xFFFF).right, 30) << "without ETO_CLIPPED the rectangle does not clip";
    c.Fill(0xFFFF);
    // No text, just ETO_OPAQUE: the rectangle (10,5,30,40) is filled red even in transparent mode.
    ExtTextOut(c.dc(), 10, 5, ETO_OPAQUE, &clip, nullptr, 0, nullptr);
    EXPECT_EQ(c.Ink(0xFFFF).left, 10);
    EXPECT_EQ(c.Ink(0xFFFF).bottom, 40);
    EXPECT_EQ(c.At(20, 20), 0xF800);

    // Text that starts left of the bitmap (a scrolling label) draws its visible part.
    c.Fill(0xFFFF);
    // Half the cell lies left of the bitmap, and the rest draws from column 0.
    EXPECT_TRUE(TextOut(c.dc(), -size.cx / 2, 5, u"가나다", 3));
    EXPECT_EQ(c.Ink(0xFFFF).left, 0);
    SelectObject(c.dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST(GdiDrawText, PlacesLinesAsTheFlagsSay)
{
    HFONT font = MakeFont(20, FW_NORMAL, NONANTIALIASED_QUALITY, u"굴림");
    Canvas c(200, 100, 0xFFFF);
    SelectObject(c.dc(), font);
    SetBkMode(c.dc(), TRANSPARENT);
    SIZE size{};
    GetTextExtentPoint32(c.dc(), u"가나", 2, &size);
    // h is the height of one line of this font.
    const int h = size.cy;

    struct Case {
        UINT format;
        int left;  // expected left of the cell, -1 when not checked
        int top;
        int result;
    } cases[] = {
        {DT_LEFT | DT_SINGLELINE, 10, 10, h},
        {DT_RIGHT | DT_SINGLELINE, 190 - size.cx, 10, h},
        {DT_CENTER | DT_SINGLELINE, 10 + (180 - size.cx) / 2, 10, h},
        {DT_CENTER | DT_VCENTER | DT_SINGLELINE, 10 + (180 - size.cx) / 2, 10 + (80 - h) / 2, (80 - h) / 2 + h},
        {DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, 190 - size.cx, 90 - h, 80},
        {DT_VCENTER, 10, 10, h},  // without DT_SINGLELINE: top left
    };
    // The rectangle is 180 by 80 at (10,10), and opaque blue fills each cell so Ink gives its
    // exact box. DrawText returns the text's bottom as an offset from the rectangle's top: h for a
    // line at the top, (80-h)/2+h when centred vertically, and 80 at the bottom.
    for (const Case& k : cases) {
        c.Fill(0xFFFF);
        SetBkMode(c.dc(), OPAQUE);
        SetBkColor(c.dc(), RGB(0, 0, 255));
        RECT r{10, 10, 190, 90};
        EXPECT_EQ(DrawText(c.dc(), u"가나", 2, &r, k.format), k.result) << std::hex << k.format;
        const RECT ink = c.Ink(0xFFFF);
        EXPECT_EQ(ink.left, k.left) << std::hex << k.format;
        EXPECT_EQ(ink.top, k.top) << std::hex << k.format;
        EXPECT_EQ(ink.right - ink.left, size.cx);
    }
    SetBkMode(c.dc(), TRANSPARENT);

    // Lines end at CR LF, LF and CR; DT_WORDBREAK also breaks at blanks.
    RECT r{0, 0, 200, 100};
    // CR LF, LF and CR each end a line, so four lines make 4h.
    EXPECT_EQ(DrawText(c.dc(), u"하나\r\n둘\n셋\r넷", -1, &r, DT_LEFT), 4 * h);
    // DT_SINGLELINE ignores the line ends and gives one line.
    EXPECT_EQ(DrawText(c.dc(), u"하나\r\n둘", -1, &r, DT_SINGLELINE), h);
    RECT narrow{0, 0, size.cx + 2, 100};
    // The box is 2 pixels wider than one 가나, so each word goes on its own line.
    EXPECT_EQ(DrawText(c.dc(), u"가나 가나 가나", -1, &narrow, DT_WORDBREAK), 3 * h);
    EXPECT_EQ(DrawText(c.dc(), u"가나 가나 가나", -1, &narrow, 0), h) << "no breaking without DT_WORDBREAK";
    EXPECT_EQ(DrawText(c.dc(), u"가나가나가나", -1, &narrow, DT_WORDBREAK), 3 * h)
        << "a word wider than the line breaks where it no longer fits";

    // Prefixes: "&&" draws "&", "&x" underlines x; DT_NOPREFIX draws them as they are.
    auto draw = [&](const char16_t* text, UINT format) {
        c.Fill(0xFFFF);
        RECT box{0, 0, 200, 100};
        DrawText(c.dc(), text, -1, &box, format);
        return c.Pixels();
    };
    // "&&" must draw the same single ampersand as "&" drawn with DT_NOPREFIX.
    EXPECT_EQ(draw(u"A&&B", DT_SINGLELINE), draw(u"A&B", DT_SINGLELINE | DT_NOPREFIX));
    const std::vector<uint16_t> underlined = draw(u"&A", DT_SINGLELINE);
    const std::vector<uint16_t> plain = draw(u"A", DT_SINGLELINE);
    // The underline under A makes "&A" differ from a plain "A".
    EXPECT_NE(underlined, plain);
    SelectObject(c.dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST(GdiText, ContrastParameterIsKept)
{
    UINT saved = 0;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETFONTSMOOTHINGCONTRAST, 0, &saved, 0));
    // Here the value is taken from uiParam.
    EXPECT_TRUE(SystemParametersInfo(SPI_SETFONTSMOOTHINGCONTRAST, 1000, nullptr, 0));
    UINT now = 0;
    SystemParametersInfo(SPI_GETFONTSMOOTHINGCONTRAST, 0, &now, 0);
    EXPECT_EQ(now, 1000u);
    // Here uiParam is 0 and the value comes in pvParam.
    EXPECT_TRUE(SystemParametersInfo(SPI_SETFONTSMOOTHINGCONTRAST, 0, reinterpret_cast<PVOID>(uintptr_t{1800}), 0));
    SystemParametersInfo(SPI_GETFONTSMOOTHINGCONTRAST, 0, &now, 0);
    EXPECT_EQ(now, 1800u);
    // 999 is refused, while 1000 was accepted.
    EXPECT_FALSE(SystemParametersInfo(SPI_SETFONTSMOOTHINGCONTRAST, 999, nullptr, 0));
    // Getting the value fails without a place to write it.
    EXPECT_FALSE(SystemParametersInfo(SPI_GETFONTSMOOTHINGCONTRAST, 0, nullptr, 0));
    // An unknown action fails.
    EXPECT_FALSE(SystemParametersInfo(0x1234, 0, &now, 0));
    // The contrast from before the test is put back.
    SystemParametersInfo(SPI_SETFONTSMOOTHINGCONTRAST, saved, nullptr, 0);
}

}  // namespace
