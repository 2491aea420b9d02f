// The skinned button: what each lucid mode draws in each state, its title, its pictures found
// by name and region file, and where a tap counts.
#include <gtest/gtest.h>

#include "SkinTestFiles.h"
#include "Velvix.h"

namespace {

using namespace oz::test;

// Each test writes its pictures and a one-button template into a folder of its own temporary skin
// root, loads the template through Skin(), and reads single pixels off canvases the button drew
// on.
class SkinButtonTest : public ::testing::Test {
protected:
    // The paper line Skin() writes names "\\NAND Flash\\skin\\t\\" as its folder, and the template
    // is loaded as "t/t.tpl", so every picture and region file a test writes here is what the
    // loaded skin finds by name.
    std::filesystem::path Folder() const { return m_root.Skin() / "t"; }
    // A 10 × 10 picture of one colour with a magenta top-left corner.
    void Picture(const std::string& name, COLORREF colour)
    {
        // The 2 × 2 magenta corner lands on the button's top-left pixel, so reading that pixel
        // shows whether a lucid mode draws magenta as it is or lets what lies under it show
        // through.
        WriteBmp(Folder() / name, 10, 10, [colour](int x, int y) { return x < 2 && y < 2 ? kMagenta : colour; });
    }
    // A skin of a white 40 × 20 paper with a cyan pressed background and the button lines.
    std::unique_ptr<CVelvix> Skin(const std::u16string& buttons)
    {
        // Where the canvas ends up white, the paper's background was drawn; where it stays yellow,
        // nothing was drawn over it.
        WriteBmp(Folder() / "back.bmp", 40, 20, kWhite);
        // The cyan picture is the paper's pressed background, the ninth paper field, which the
        // draw tests expect when a pressed button has no pushed picture.
        WriteBmp(Folder() / "pressed.bmp", 40, 20, kCyan);
        oz::test::WriteText(Folder() / "t.tpl",
                            u"paper:40,20,0,0,0,back.bmp,0,\\NAND Flash\\skin\\t\\,pressed.bmp;\r\n" + buttons);
        auto skin = std::make_unique<CVelvix>(nullptr);
        // EXPECT rather than ASSERT because a gtest ASSERT cannot be used in a function that
        // returns a value; after a failed load the caller's ASSERT_NE on GetButton stops the test.
        EXPECT_TRUE(skin->Load(SkinPath("t/t.tpl")));
        return skin;
    }
    // The button drawn as a program's own window would draw it, in that state, at its place.
    static void DrawState(CSkinButton& button, Canvas& canvas, UINT state)
    {
        DRAWITEMSTRUCT item{};
        item.itemState = state;
        item.hDC = canvas.Dc()->GetSafeHdc();
        const CRect& r = button.GetRect();
        item.rcItem = RECT{r.left, r.top, r.Width(), r.Height()};
        button.DrawItem(&item);
    }

    oz::test::TempRoot m_root;
};

// The button line's fields here are left, top, right, bottom, title, second text, a reserved
// number, id 1, three colour values, then the normal, pushed and disabled pictures, the lucid mode
// and an empty move picture.
TEST_F(SkinButtonTest, EachLucidModeDrawsItsStates)
{
    Picture("n.bmp", kRed);
    Picture("p.bmp", kGreen);
    Picture("g.bmp", kBlue);
    struct Case {
        int lucid;
        UINT state;
        bool pushed;      // the button has a pushed picture
        COLORREF middle;  // what the middle of the button shows
        COLORREF corner;  // what its magenta corner shows
    };
    // The middle is read at 25,10 and the corner at 20,5, the button's own top-left pixel; white
    // means the paper's background was drawn there and yellow means the canvas was left untouched,
    // so for example lucid 2 draws only the background when not pressed and nothing at all when
    // selected.
    const Case cases[] = {
        {0, 0, true, kRed, kMagenta},
        {0, ODS_SELECTED, true, kGreen, kMagenta},
        {0, ODS_DISABLED, true, kBlue, kMagenta},
        {1, 0, true, kRed, kWhite},
        {1, ODS_SELECTED, true, kGreen, kWhite},
        {1, ODS_GRAYED, true, kBlue, kYellow},  // the gray picture comes without the background
        {2, 0, true, kWhite, kWhite},
        {2, ODS_SELECTED, true, kYellow, kYellow},
        {2, ODS_DISABLED, true, kYellow, kYellow},
        {3, 0, true, kRed, kWhite},
        {3, ODS_SELECTED, true, kGreen, kWhite},
        {4, 0, true, kWhite, kWhite},
        {4, ODS_SELECTED, true, kYellow, kYellow},
        {9, 0, true, kWhite, kWhite},
        // Pressed without a pushed picture: the pressed background, whatever the mode.
        {0, ODS_SELECTED, false, kCyan, kCyan},
        {1, ODS_SELECTED, false, kCyan, kCyan},
        {2, ODS_SELECTED, false, kCyan, kCyan},
        {4, ODS_SELECTED, false, kCyan, kCyan},
    };
    // Each case loads a fresh skin from a rewritten template, while the three pictures are written
    // once before the loop and shared by all cases.
    for (const Case& c : cases) {
        const std::u16string lucid = oz::ToUtf16(std::to_string(c.lucid));
        // Without a pushed picture the pushed field is left empty; the lucid number goes in the
        // field after the disabled picture.
        auto skin = Skin(u"button:20,5,30,15,,,0,1,0,0,0,n.bmp," + std::u16string(c.pushed ? u"p.bmp" : u"") +
                         u",g.bmp," + lucid + u",;\r\n");
        CSkinButton* button = skin->GetButton(1);
        ASSERT_NE(button, nullptr);
        Canvas canvas(40, 20, kYellow);
        DrawState(*button, canvas, c.state);
        const std::string what = "lucid " + std::to_string(c.lucid) + " state " + std::to_string(c.state) +
                                 (c.pushed ? "" : " without pushed picture");
        EXPECT_EQ(canvas.At(25, 10), Canvas::Shown(c.middle)) << what;
        EXPECT_EQ(canvas.At(20, 5), Canvas::Shown(c.corner)) << what;
        // 19,10 is one pixel left of the button's left edge at 20, so a mode that draws beyond its
        // rectangle fails here.
        EXPECT_EQ(canvas.At(19, 10), Canvas::Shown(kYellow)) << what << ": outside";
    }
}

// Draw(CDC&) takes the pressed look from SetPress alone, not from a DRAWITEMSTRUCT state, and a
// button that is not shown is neither drawn nor hit.
TEST_F(SkinButtonTest, PressedLookFollowsThePressedFlagAndHiddenButtonsDrawNothing)
{
    Picture("n.bmp", kRed);
    Picture("p.bmp", kGreen);
    auto skin = Skin(u"button:20,5,30,15,,,0,1,0,0,0,n.bmp,p.bmp,,0,;\r\n");
    CSkinButton* button = skin->GetButton(1);
    ASSERT_NE(button, nullptr);
    Canvas canvas(40, 20, kYellow);
    button->SetPress(true);
    button->Draw(*canvas.Dc());
    EXPECT_EQ(canvas.At(25, 10), Canvas::Shown(kGreen));
    button->SetPress(false);
    button->Draw(*canvas.Dc());
    EXPECT_EQ(canvas.At(25, 10), Canvas::Shown(kRed));

    // Refilling removes the red left by the last draw, so the yellow check proves the hidden
    // button drew nothing.
    canvas.Fill(kYellow);
    button->ShowWindow(SW_SHOWNORMAL);  // only SW_SHOW shows
    button->Draw(*canvas.Dc());
    EXPECT_EQ(canvas.At(25, 10), Canvas::Shown(kYellow));
    CPoint inside(25, 10);
    // The same hidden state also keeps taps from counting, even at a point well inside the
    // rectangle.
    EXPECT_FALSE(button->PtInButton(inside));
    button->ShowWindow(SW_SHOW);
    EXPECT_TRUE(button->PtInButton(inside));
}

// The template asks for blue in the colour fields, and SetColor switches the title to red after
// loading; the white picture covers the whole 60 × 20 button, so any reddish or dark pixel can
// only come from the title.
TEST_F(SkinButtonTest, ATitleIsDrawnInItsColourOnlyWithAFontAndOnlyWhenAligned)
{
    WriteBmp(Folder() / "w.bmp", 4, 4, kWhite);
    CFont font;
    LOGFONT description{};
    description.lfHeight = 18;
    description.lfWeight = 700;
    ASSERT_TRUE(font.CreateFontIndirect(&description));
    // Whether any pixel of the button is of a kind: reddish, or dark.
    const auto any = [](const Canvas& canvas, const std::function<bool(COLORREF)>& kind) {
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 60; ++x)
                if (kind(canvas.At(x, y))) return true;
        return false;
    };
    const auto reddish = [](COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) < 80 && GetBValue(c) < 80; };
    const auto dark = [](COLORREF c) { return GetRValue(c) < 80 && GetGValue(c) < 80 && GetBValue(c) < 80; };
    struct Case {
        const char* what;
        bool withFont;
        int align;
        bool red;
        bool black;
    };
    const Case cases[] = {
        {"font and colour", true, CSkinButton::BUTTON_ALIGN_CENTER, true, false},
        {"colour without a font", false, CSkinButton::BUTTON_ALIGN_CENTER, false, true},
        {"left", true, CSkinButton::BUTTON_ALIGN_LEFT, true, false},
        {"right", true, CSkinButton::BUTTON_ALIGN_RIGHT, true, false},
        {"no alignment", true, 3, false, false},
    };
    for (const Case& c : cases) {
        auto skin = Skin(u"button:0,0,60,20,WW,,0,1,0,0,255,w.bmp,,,0,;\r\n");
        CSkinButton* button = skin->GetButton(1);
        ASSERT_NE(button, nullptr);
        if (c.withFont) button->SetFont(&font);
        button->SetColor(255, 0, 0);
        button->SetAlign(static_cast<CSkinButton::ButtonAlign>(c.align));
        Canvas canvas(60, 20, kYellow);
        // A title drawn without the button's own font comes out in this black DC colour, which is
        // what the "colour without a font" case detects as dark pixels.
        canvas.Dc()->SetTextColor(RGB(0, 0, 0));
        canvas.Dc()->SetBkMode(TRANSPARENT);
        button->Draw(*canvas.Dc());
        EXPECT_EQ(any(canvas, reddish), c.red) << c.what;
        EXPECT_EQ(any(canvas, dark), c.black) << c.what;
        // 0,0 staying white shows that the picture is still drawn under the title in every case.
        EXPECT_EQ(canvas.At(0, 0), Canvas::Shown(kWhite)) << c.what;
    }
}

// The four cases give the rule: a name without an extension is drawn only when a region file of
// that name exists, and a name with an extension only when there is none, since the region is then
// looked up under the doubled extension.
TEST_F(SkinButtonTest, PicturesAreFoundByNameAndRegionFile)
{
    struct Case {
        const char* what;
        const char16_t* name;
        std::vector<std::string> files;  // .rgn files get a region over the button
        bool drawn;
    };
    const Case cases[] = {
        {"no extension, with region", u"a", {"a.bmp", "a.rgn"}, true},
        {"extension, no region", u"b.bmp", {"b.bmp"}, true},
        {"no extension, no region", u"c", {"c.bmp"}, false},
        {"extension and region: the extension is doubled", u"d.bmp", {"d.bmp", "d.bmp.rgn"}, false},
    };
    // Files from earlier cases stay in the same folder, so each case uses its own letter to keep
    // them from being found by a later case.
    for (const Case& c : cases) {
        for (const std::string& file : c.files) {
            // Each region covers the whole 40 × 20 paper and so contains the button.
            if (file.ends_with(".rgn"))
                oz::test::WriteRegion(Folder() / file, {RECT{0, 0, 40, 20}});
            else
                WriteBmp(Folder() / file, 4, 4, kRed);
        }
        auto skin = Skin(u"button:10,5,20,15,,,0,1,0,0,0," + std::u16string(c.name) + u",,,0,;\r\n");
        CSkinButton* button = skin->GetButton(1);
        ASSERT_NE(button, nullptr);
        Canvas canvas(40, 20, kYellow);
        button->Draw(*canvas.Dc());
        // 15,10 is the centre of the button at 10,5 - 20,15.
        EXPECT_EQ(canvas.At(15, 10), Canvas::Shown(c.drawn ? kRed : kYellow)) << c.what;
    }
}

TEST_F(SkinButtonTest, TheLucidPushedRegionLimitsWhereATapCounts)
{
    // The region of the pushed picture covers the left half of the button, in host coordinates.
    WriteBmp(Folder() / "p.bmp", 4, 4, kGreen);
    // The region spans x 10 to 14, so 12,10 lies inside it and 17,10 lies inside the button but
    // outside the region.
    oz::test::WriteRegion(Folder() / "p.rgn", {RECT{10, 5, 15, 15}});
    struct Case {
        int lucid;
        bool rightHalfHits;
    };
    for (const Case& c : {Case{1, true}, Case{2, true}, Case{3, false}, Case{4, false}}) {
        // Only the pushed field is set, to "p" without an extension, so its picture is found
        // together with p.rgn.
        auto skin = Skin(u"button:10,5,20,15,,,0,1,0,0,0,,p,," + oz::ToUtf16(std::to_string(c.lucid)) + u",;\r\n");
        CSkinButton* button = skin->GetButton(1);
        ASSERT_NE(button, nullptr);
        CPoint left(12, 10);
        CPoint right(17, 10);
        CPoint outside(25, 10);
        EXPECT_TRUE(button->PtInButton(left)) << c.lucid;
        EXPECT_EQ(button->PtInButton(right), c.rightHalfHits) << c.lucid;
        EXPECT_FALSE(button->PtInButton(outside)) << c.lucid;
    }
}

TEST_F(SkinButtonTest, ChangingTheRectangleMovesTheButtonAndAPictureCanBeSwapped)
{
    Picture("n.bmp", kRed);
    Picture("other.bmp", kBlue);
    auto skin = Skin(u"button:0,0,10,10,,,0,1,0,0,0,n.bmp,,,0,;\r\n");
    CSkinButton* button = skin->GetButton(1);
    ASSERT_NE(button, nullptr);
    // GetRect returns the button's rectangle by reference, so assigning to it moves both where the
    // button is drawn and where it is hit.
    button->GetRect() = CRect(25, 5, 35, 15);
    Canvas canvas(40, 20, kYellow);
    skin->Draw(canvas.Dc(), nullptr);
    EXPECT_EQ(canvas.At(30, 10), Canvas::Shown(kRed));
    // 5,5 was inside the old rectangle and now shows only the paper's white background.
    EXPECT_EQ(canvas.At(5, 5), Canvas::Shown(kWhite));
    CPoint old(5, 5);
    CPoint moved(30, 10);
    EXPECT_FALSE(button->PtInButton(old));
    EXPECT_TRUE(button->PtInButton(moved));

    // Programs name the pictures with literals.
    button->SetSkinBitmapPath(_T("other.bmp"), SKIN_BMP_NORMAL);
    skin->Draw(canvas.Dc(), nullptr);
    EXPECT_EQ(canvas.At(30, 10), Canvas::Shown(kRed)) << "a new name alone loads nothing";
    button->SetSkinBitmap(_T("other.bmp"), SKIN_BMP_NORMAL);
    skin->Draw(canvas.Dc(), nullptr);
    EXPECT_EQ(canvas.At(30, 10), Canvas::Shown(kBlue));
    CString ignored(u"n.bmp");
    button->SetSkinBitmap(ignored, 7);
    skin->Draw(canvas.Dc(), nullptr);
    EXPECT_EQ(canvas.At(30, 10), Canvas::Shown(kBlue)) << "an unknown kind changes nothing";
}

}  // namespace
