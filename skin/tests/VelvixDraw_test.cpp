// The skin composed as pixels: the paper's background with its buttons, through the back
// buffer, onto a small 16-bit picture; the whole paper or a clip, keyed or plain.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "SkinTestFiles.h"
#include "Velvix.h"

namespace {

using namespace oz::test;

// Built with no window, and with m_pPressed lifted to public access so a test can see which button
// a press took.
class TestSkin : public CVelvix {
public:
    TestSkin() : CVelvix(nullptr) {}
    using CVelvix::m_pPressed;
};

struct Probe {
    int x;
    int y;
    COLORREF colour;
};

class VelvixDraw : public ::testing::Test {
protected:
    std::filesystem::path Folder() const { return m_root.Skin() / "t"; }
    CString Template(const std::u16string& text)
    {
        oz::test::WriteText(Folder() / "t.tpl", text);
        return SkinPath("t/t.tpl");
    }
    static void ExpectPixels(const Canvas& canvas, std::initializer_list<Probe> probes, const char* what = "")
    {
        for (const Probe& p : probes)
            EXPECT_EQ(canvas.At(p.x, p.y), Canvas::Shown(p.colour)) << what << " at " << p.x << "," << p.y;
    }

    oz::test::TempRoot m_root;
};

TEST_F(VelvixDraw, AClipChangesOnlyItsRectangleAndNoClipTheWholePaper)
{
    // Background 40 × 30, red where x < 20 and blue from 20 on; button 1 covers 4..13 in both
    // directions.
    WriteBmp(Folder() / "back.bmp", 40, 30, [](int x, int) { return x < 20 ? kRed : kBlue; });
    WriteBmp(Folder() / "g.bmp", 5, 5, kGreen);
    TestSkin skin;
    ASSERT_TRUE(
        skin.Load(Template(u"paper:40,30,0,0,0,back.bmp,0,\\NAND Flash\\skin\\t\\;\r\n"
                           u"button:4,4,14,14,,,0,1,0,0,0,g.bmp,,,0,;\r\n")));
    Canvas canvas(40, 30, kYellow);
    CRect clip(10, 10, 30, 20);
    skin.Draw(canvas.Dc(), &clip);
    // (14, 12) is one past the button's right edge and so red. (9, 12), (30, 15) and (20, 20) lie
    // just beyond the clip's left, right and bottom edges, which are exclusive, and keep their
    // yellow.
    ExpectPixels(canvas,
                 {{12, 12, kGreen},
                  {10, 10, kGreen},
                  {14, 12, kRed},
                  {25, 15, kBlue},
                  {29, 19, kBlue},
                  {5, 5, kYellow},
                  {9, 12, kYellow},
                  {30, 15, kYellow},
                  {20, 20, kYellow},
                  {35, 25, kYellow}},
                 "clipped");
    // The clip does not stay on the device context.
    canvas.Dc()->FillSolidRect(0, 0, 2, 2, kWhite);
    // (1, 1) lies outside the earlier clip, so white there shows that the fill was not cut by it.
    ExpectPixels(canvas, {{1, 1, kWhite}}, "after");

    skin.Draw(canvas.Dc(), nullptr);
    // (19, 0) and (20, 0) straddle the red/blue split; (13, 13) is the button's last pixel.
    ExpectPixels(canvas,
                 {{5, 5, kGreen}, {13, 13, kGreen}, {0, 29, kRed}, {19, 0, kRed}, {20, 0, kBlue}, {39, 29, kBlue}},
                 "whole");
}

TEST_F(VelvixDraw, TheFirstButtonOfTheTemplateLiesOnTopAndIsHitFirst)
{
    WriteBmp(Folder() / "back.bmp", 40, 30, kWhite);
    WriteBmp(Folder() / "r.bmp", 4, 4, kRed);
    WriteBmp(Folder() / "b.bmp", 4, 4, kBlue);
    TestSkin skin;
    // The buttons overlap from 15 to 24. There, button 1, first in the template, wins both on
    // screen and under a tap. (25, 25), past its right and bottom edges, shows button 2.
    ASSERT_TRUE(
        skin.Load(Template(u"paper:40,30,0,0,0,back.bmp,0,\\NAND Flash\\skin\\t\\;\r\n"
                           u"button:5,5,25,25,,,0,1,0,0,0,r.bmp,,,0,;\r\n"
                           u"button:15,15,35,28,,,0,2,0,0,0,b.bmp,,,0,;\r\n")));
    Canvas canvas(40, 30, kYellow);
    skin.Draw(canvas.Dc(), nullptr);
    ExpectPixels(canvas, {{20, 20, kRed}, {24, 24, kRed}, {30, 26, kBlue}, {25, 25, kBlue}, {2, 2, kWhite}});

    struct Tap {
        CPoint point;
        UINT hit;  // 0: none
    };
    // (10, 10) is only on button 1, and (36, 10) is past button 2's right edge at 35, so it hits
    // nothing.
    for (const Tap& tap : {Tap{{20, 20}, 1}, Tap{{30, 26}, 2}, Tap{{10, 10}, 1}, Tap{{36, 10}, 0}}) {
        CPoint point = tap.point;
        skin.OnLButtonDown(point);
        // 0 stands for no button, which works because every id here is at least 1.
        EXPECT_EQ(skin.m_pPressed ? skin.m_pPressed->GetID() : 0u, tap.hit) << point.x << "," << point.y;
        skin.OnLButtonUp(point);
        EXPECT_EQ(skin.m_pPressed, nullptr);
    }
}

TEST_F(VelvixDraw, AShapedPaperLeavesMagentaOutAndAPlainOneCopiesIt)
{
    // Magenta down the left of the background, in the middle of a keyed button and all over an
    // opaque one.
    WriteBmp(Folder() / "back.bmp", 40, 30, [](int x, int) { return x < 5 ? kMagenta : kWhite; });
    // The region file is named after the background with .rgn added, and it leaves out the magenta
    // column x < 5.
    oz::test::WriteRegion(Folder() / "back.bmp.rgn", {RECT{5, 0, 40, 30}});
    // Red only for x 3..6 with magenta round it, so on the button at 20..29 the red runs from 23
    // to 26.
    WriteBmp(Folder() / "k.bmp", 10, 10, [](int x, int) { return x >= 3 && x < 7 ? kRed : kMagenta; });
    WriteBmp(Folder() / "m.bmp", 10, 8, kMagenta);
    struct Case {
        const char16_t* regionFlag;
        COLORREF magenta;  // where the skin is magenta
    };
    // With the region flag 1 the magenta is left out and the canvas's yellow stays; with 0 it is
    // copied as it is.
    for (const Case& c : {Case{u"1", kYellow}, Case{u"0", kMagenta}}) {
        TestSkin skin;
        ASSERT_TRUE(skin.Load(Template(u"paper:40,30,0,0,0,back.bmp," + std::u16string(c.regionFlag) +
                                       u",\\NAND Flash\\skin\\t\\;\r\n"
                                       u"button:20,5,30,15,,,0,1,0,0,0,k.bmp,,,1,;\r\n"
                                       u"button:5,20,15,28,,,0,2,0,0,0,m.bmp,,,0,;\r\n")));
        Canvas canvas(40, 30, kYellow);
        skin.Draw(canvas.Dc(), nullptr);
        const char* what = c.magenta == kYellow ? "shaped" : "plain";
        // The keyed button shows the background around its red middle; the opaque one is magenta.
        ExpectPixels(canvas,
                     {{2, 2, c.magenta},
                      {10, 2, kWhite},
                      {24, 10, kRed},
                      {21, 6, kWhite},
                      {29, 14, kWhite},
                      {10, 24, c.magenta}},
                     what);
    }
}

TEST_F(VelvixDraw, WithoutItsBackgroundThePaperIsItsColourWithoutButtonsButTapsStillHit)
{
    WriteBmp(Folder() / "r.bmp", 4, 4, kRed);
    TestSkin skin;
    ASSERT_TRUE(
        skin.Load(Template(u"paper:40,30,0,128,255,none.bmp,0,\\NAND Flash\\skin\\t\\;\r\n"
                           u"button:5,5,25,25,,,0,1,0,0,0,r.bmp,,,0,;\r\n")));
    Canvas canvas(50, 40, kYellow);
    skin.Draw(canvas.Dc(), nullptr);
    const COLORREF paper = RGB(0, 128, 255);
    // The paper colour covers exactly 40 × 30 of the larger canvas, and (40, 29) and (39, 30) are
    // one past it. (10, 10), on button 1, shows the paper colour too, because no button is drawn.
    ExpectPixels(canvas, {{0, 0, paper}, {10, 10, paper}, {39, 29, paper}, {40, 29, kYellow}, {39, 30, kYellow}});
    CRect clip(0, 0, 3, 3);
    canvas.Fill(kYellow);
    skin.Draw(canvas.Dc(), &clip);
    ExpectPixels(canvas, {{2, 2, paper}, {3, 3, kYellow}}, "clipped");

    CPoint point(10, 10);
    skin.OnLButtonDown(point);
    ASSERT_NE(skin.m_pPressed, nullptr);
    EXPECT_EQ(skin.m_pPressed->GetID(), 1u);
    skin.OnLButtonUp(point);
}

TEST_F(VelvixDraw, DrawAllWithoutBackgroundDrawsTheButtonsOnThePaperColour)
{
    WriteBmp(Folder() / "r.bmp", 4, 4, kRed);
    TestSkin skin;
    // A keyed button without its picture shows only its background piece: white, exactly its
    // rectangle, when there is no background.
    ASSERT_TRUE(
        skin.Load(Template(u"paper:40,30,0,128,255,none.bmp,0,\\NAND Flash\\skin\\t\\;\r\n"
                           u"button:5,5,15,15,,,0,1,0,0,0,r.bmp,,,0,;\r\n"
                           u"button:20,3,24,8,,,0,2,0,0,0,,,,1,;\r\n")));
    Canvas canvas(40, 30, kYellow);
    // Unlike Draw in the test above, DrawAll puts the buttons on the paper colour.
    skin.DrawAll(canvas.Dc(), nullptr);
    const COLORREF paper = RGB(0, 128, 255);
    // (15, 15) is one past button 1. Button 2's white fills 20..23 across and 3..7 down, with (19,
    // 3), (24, 3) and (20, 8) just outside it.
    ExpectPixels(canvas, {{0, 0, paper},
                          {5, 5, kRed},
                          {14, 14, kRed},
                          {15, 15, paper},
                          {20, 3, kWhite},
                          {23, 7, kWhite},
                          {19, 3, paper},
                          {24, 3, paper},
                          {20, 8, paper}});
}

TEST_F(VelvixDraw, ANewBackgroundReplacesTheOldAndAMissingOneLeavesThePaperColour)
{
    WriteBmp(Folder() / "red.bmp", 8, 8, kRed);
    WriteBmp(Folder() / "blue.bmp", 8, 8, kBlue);
    TestSkin skin;
    // This folder has no trailing backslash, unlike the others, and plain names such as blue.bmp
    // still load.
    ASSERT_TRUE(skin.Load(Template(u"paper:16,16,0,255,0,red.bmp,0,\\NAND Flash\\skin\\t;\r\n")));
    Canvas canvas(16, 16, kYellow);
    // Nonzero on success. Each 8 × 8 picture is stretched over the 16 × 16 paper, so both corners
    // take its colour.
    EXPECT_NE(skin.LoadBackBitmap(u"blue.bmp"), 0);
    skin.Draw(canvas.Dc(), nullptr);
    ExpectPixels(canvas, {{0, 0, kBlue}, {15, 15, kBlue}}, "blue");
    // A missing file returns 0 and leaves no background, so the paper shows its green colour
    // rather than the blue before.
    EXPECT_EQ(skin.LoadBackBitmap(u"gone.bmp"), 0);
    skin.Draw(canvas.Dc(), nullptr);
    ExpectPixels(canvas, {{0, 0, kGreen}, {15, 15, kGreen}}, "gone");
    EXPECT_NE(skin.LoadBackBitmap(u"\\red.bmp"), 0) << "a name that begins with '\\' gets no second one";
    skin.Draw(canvas.Dc(), nullptr);
    ExpectPixels(canvas, {{0, 0, kRed}, {15, 15, kRed}}, "red again");
}

// What this process has read from files and pipes so far, as the kernel counts it.
uint64_t BytesReadSoFar()
{
    // rchar counts every byte that read calls return, cached ones included, so it measures what
    // the code read rather than disk traffic.
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

TEST_F(VelvixDraw, TheBackgroundAgainFromItsUnchangedFileIsNotReadAgainButAChangedFileIs)
{
    const std::filesystem::path back = Folder() / "back.bmp";
    WriteBmp(back, 200, 150, kRed);
    // 200 × 150 × 3 with no row padding, plus 54, is 90054 bytes, so reading the picture again
    // would pass half of it.
    const uint64_t fileBytes = std::filesystem::file_size(back);
    TestSkin skin;
    // The shell's way: the template's folder ends in '\\' and the wallpaper's name begins with
    // one; the file system matches names without regard to case.
    ASSERT_TRUE(skin.Load(Template(u"paper:200,150,0,255,0,back.bmp,0,\\NAND Flash\\skin\\t\\;\r\n")));
    Canvas canvas(200, 150, kYellow);

    const uint64_t before = BytesReadSoFar();
    // A different case and a leading backslash still name the same file, so the picture the skin
    // holds is kept.
    EXPECT_NE(skin.LoadBackBitmap(u"\\Back.bmp"), 0);
    EXPECT_LT(BytesReadSoFar() - before, fileBytes / 2) << "the picture the paper holds was read again";
    skin.Draw(canvas.Dc(), nullptr);
    ExpectPixels(canvas, {{0, 0, kRed}, {199, 149, kRed}}, "kept");

    // The blue file has the same name and size as the red one, so neither alone tells the change;
    // the green one arrives by rename.
    for (const COLORREF colour : {kBlue, kGreen}) {
        // Written in place (the same file, the same size) and replaced by another file.
        if (colour == kBlue) {
            WriteBmp(back, 200, 150, colour);
        } else {
            WriteBmp(Folder() / "next.bmp", 200, 150, colour);
            std::filesystem::rename(Folder() / "next.bmp", back);
        }
        EXPECT_NE(skin.LoadBackBitmap(u"back.bmp"), 0);
        skin.Draw(canvas.Dc(), nullptr);
        ExpectPixels(canvas, {{0, 0, colour}, {199, 149, colour}}, "changed");
    }
}

// A BMP of `bits` (8 with a two-colour table of red and blue, 16 as 5-5-5, 24 or 32) a pixel, its rows
// bottom-up or top-down.
std::string BmpOf(int width, int height, int bits, bool topDown, const std::function<COLORREF(int x, int y)>& colour)
{
    const auto put = [](std::string& to, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) to.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
    };
    const std::vector<COLORREF> table = bits == 8 ? std::vector<COLORREF>{kRed, kBlue} : std::vector<COLORREF>{};
    // Rows are rounded up to whole 32-bit words: 20 pixels at 24 bits give (480 + 31) / 32 × 4 =
    // 60 bytes, the cut used below for a row short.
    const uint32_t stride = (static_cast<uint32_t>(width) * static_cast<uint32_t>(bits) + 31) / 32 * 4;
    // The colour table follows the 54 header bytes at 4 bytes an entry, so the 8-bit file's pixels
    // start at 62.
    const uint32_t offset = 54 + 4 * static_cast<uint32_t>(table.size());
    std::string bytes = "BM";
    put(bytes, offset + stride * static_cast<uint32_t>(height), 4);
    put(bytes, 0, 4);
    put(bytes, offset, 4);
    put(bytes, 40, 4);
    put(bytes, static_cast<uint32_t>(width), 4);
    // A negative height marks top-down rows; the cast keeps its two's-complement bits.
    put(bytes, static_cast<uint32_t>(topDown ? -height : height), 4);
    put(bytes, 1, 2);
    put(bytes, static_cast<uint32_t>(bits), 2);
    for (uint32_t v : {0u, 0u, 0u, 0u, static_cast<uint32_t>(table.size()), 0u}) put(bytes, v, 4);
    for (COLORREF c : table) put(bytes, GetBValue(c) | GetGValue(c) << 8 | GetRValue(c) << 16, 4);
    for (int row = 0; row < height; ++row) {
        const int y = topDown ? row : height - 1 - row;
        const size_t start = bytes.size();
        for (int x = 0; x < width; ++x) {
            const COLORREF c = colour(x, y);
            if (bits == 8) {
                // Index 1 is used only for blue. Any other colour, white included, becomes red,
                // which is why the two-colour picture's top is red.
                bytes.push_back(c == kBlue ? '\1' : '\0');
                continue;
            }
            if (bits == 16) {
                // 5-5-5 with the top bit clear: red in bits 10..14, green in 5..9, blue in 0..4.
                put(bytes, (GetRValue(c) >> 3) << 10 | (GetGValue(c) >> 3) << 5 | GetBValue(c) >> 3, 2);
                continue;
            }
            put(bytes, GetBValue(c) | GetGValue(c) << 8 | GetRValue(c) << 16, bits / 8);
        }
        bytes.resize(start + stride, '\0');
    }
    return bytes;
}

TEST_F(VelvixDraw, APaperSizedBackgroundIsReadWhenFirstDrawnAndOneThatCannotBeFailsAtItsLoad)
{
    // A window made hidden (a program's second screen) may never show its paper: only the
    // file's headers are read until something draws it.
    WriteBmp(Folder() / "back.bmp", 800, 480, kRed);
    // 800 × 480 × 3 + 54 = 1152054 bytes; a load that read the pixels would pass half of that.
    const uint64_t fileBytes = std::filesystem::file_size(Folder() / "back.bmp");
    TestSkin skin;
    const uint64_t before = BytesReadSoFar();
    ASSERT_TRUE(skin.Load(Template(u"paper:800,480,0,255,0,back.bmp,0,\\NAND Flash\\skin\\t\\;\r\n")));
    EXPECT_LT(BytesReadSoFar() - before, fileBytes / 2) << "the background was read at the load";
    Canvas canvas(800, 480, kYellow);
    skin.Draw(canvas.Dc(), nullptr);
    ExpectPixels(canvas, {{0, 0, kRed}, {799, 479, kRed}}, "first draw");

    // A file that cannot be drawn is refused at the load, as when every load drew at once.
    std::string bytes = BmpOf(800, 480, 24, false, [](int, int) { return kBlue; });
    bytes.resize(bytes.size() - 1);
    WriteBytes(Folder() / "short.bmp", bytes);
    // Refused at once, so the previous background goes too and the paper shows its green colour.
    EXPECT_EQ(skin.LoadBackBitmap(u"short.bmp"), 0);
    skin.Draw(canvas.Dc(), nullptr);
    ExpectPixels(canvas, {{0, 0, kGreen}, {799, 479, kGreen}}, "short");

    // One that went before it was first drawn leaves the paper its colour.
    WriteBmp(Folder() / "gone.bmp", 800, 480, kBlue);
    // Accepted at load while the file is there. It is removed before any draw, so the later read
    // finds nothing and the paper keeps its colour.
    EXPECT_NE(skin.LoadBackBitmap(u"gone.bmp"), 0);
    std::filesystem::remove(Folder() / "gone.bmp");
    canvas.Fill(kYellow);
    skin.Draw(canvas.Dc(), nullptr);
    ExpectPixels(canvas, {{0, 0, kGreen}, {799, 479, kGreen}}, "gone");
}

TEST_F(VelvixDraw, EachKindOfBmpBackgroundIsStretchedOverThePaperAndOneShortOfItsRowsIsNone)
{
    // Half the paper's size: its top third white (red in the two-colour one), then red on the
    // left and blue on the right.
    const auto picture = [](COLORREF top) {
        return [top](int x, int y) { return y < 5 ? top : x < 10 ? kRed : kBlue; };
    };
    struct Case {
        const char* name;
        int bits;
        bool topDown;
        size_t cut;  // bytes taken off the end of the file
        COLORREF top;
    };
    for (const Case& c :
         {Case{"24 bits, bottom-up", 24, false, 0, kWhite}, Case{"24 bits, top-down", 24, true, 0, kWhite},
          Case{"32 bits", 32, false, 0, kWhite}, Case{"two colours", 8, false, 0, kRed},
          Case{"24 bits, a row short", 24, false, 60, kWhite}}) {
        SCOPED_TRACE(c.name);
        std::string bytes = BmpOf(20, 15, c.bits, c.topDown, picture(c.top));
        bytes.resize(bytes.size() - c.cut);
        WriteBytes(Folder() / "back.bmp", bytes);
        TestSkin skin;
        ASSERT_TRUE(skin.Load(Template(u"paper:40,30,0,255,0,back.bmp,0,\\NAND Flash\\skin\\t\\;\r\n")));
        Canvas canvas(40, 30, kYellow);
        skin.Draw(canvas.Dc(), nullptr);
        // A file short of its rows leaves no background at all: the whole paper is its green
        // colour.
        if (c.cut != 0) {
            ExpectPixels(canvas, {{0, 0, kGreen}, {39, 29, kGreen}});
            continue;
        }
        // On the 40 × 30 paper each picture pixel becomes 2 × 2. The top rows 0..4 cover 0..9 and
        // x < 10 covers 0..19, and the probes sit on both sides of those lines.
        ExpectPixels(canvas,
                     {{0, 0, c.top}, {39, 9, c.top}, {0, 10, kRed}, {19, 29, kRed}, {20, 10, kBlue}, {39, 29, kBlue}});
    }
}

TEST_F(VelvixDraw, ABackgroundOfThePapersSizeIsCopiedRowForRowAndOneShortOfItsRowsIsNone)
{
    // A screen's size, so that its rows come in many pieces; every row's colour tells it from its
    // neighbours, and the left half from the right.
    constexpr int kWidth = 800;
    constexpr int kHeight = 480;
    const auto colour = [](int x, int y) {
        static constexpr COLORREF kRows[] = {kRed, kBlue, kWhite, kYellow, RGB(0, 0, 0)};
        // Five colours cycle down the rows, with the right half two rows further on; at y = 3 the
        // left is yellow and the right red.
        return x < kWidth / 2 ? kRows[y % 5] : kRows[(y + 2) % 5];
    };
    struct Case {
        const char* name;
        int bits;
        bool topDown;
        size_t cut;  // bytes taken off the end of the file
    };
    for (const Case& c : {Case{"24 bits, bottom-up", 24, false, 0}, Case{"24 bits, top-down", 24, true, 0},
                          Case{"16 bits", 16, false, 0}, Case{"32 bits, top-down", 32, true, 0},
                          Case{"24 bits, a byte short", 24, false, 1}}) {
        SCOPED_TRACE(c.name);
        std::string bytes = BmpOf(kWidth, kHeight, c.bits, c.topDown, colour);
        bytes.resize(bytes.size() - c.cut);
        WriteBytes(Folder() / "back.bmp", bytes);
        TestSkin skin;
        ASSERT_TRUE(skin.Load(Template(u"paper:800,480,0,255,0,back.bmp,0,\\NAND Flash\\skin\\t\\;\r\n")));
        // The canvas starts magenta, which no row uses, so an unwritten pixel shows as wrong.
        Canvas canvas(kWidth, kHeight, RGB(255, 0, 255));
        skin.Draw(canvas.Dc(), nullptr);
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x : {0, kWidth / 2 - 1, kWidth / 2, kWidth - 1}) {
                const COLORREF expected = c.cut != 0 ? kGreen : colour(x, y);
                // Every wrong pixel is counted, but only the first five are reported.
                if (canvas.At(x, y) != Canvas::Shown(expected) && ++wrong <= 5) ADD_FAILURE() << "at " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(VelvixDraw, AnOverlayShowsThroughTheMagentaOfTheSkinAndStaysOnThePaper)
{
    // The skin is magenta for x < 30 and white from 30 on, so the overlay can show only on the
    // left.
    WriteBmp(Folder() / "back.bmp", 40, 30, [](int x, int) { return x >= 30 ? kWhite : kMagenta; });
    // Half the paper's size: stretched over the whole paper, blue on the left, red on the right.
    WriteBmp(Folder() / "over.bmp", 20, 15, [](int x, int) { return x < 10 ? kBlue : kRed; });
    TestSkin skin;
    ASSERT_TRUE(skin.Load(Template(u"paper:40,30,0,0,0,back.bmp,0,\\NAND Flash\\skin\\t\\;\r\n")));
    skin.SetTransparentBitmap(SkinPath("t/over.bmp"));
    Canvas canvas(40, 30, kYellow);
    skin.Draw(canvas.Dc(), nullptr);
    // Stretched twice over, the overlay's blue reaches x 19 and its red covers 20 onward; (30, 5)
    // is skin white.
    ExpectPixels(canvas, {{5, 5, kBlue}, {19, 29, kBlue}, {20, 0, kRed}, {29, 29, kRed}, {30, 5, kWhite}}, "whole");
    // A clip takes its part of the same picture.
    canvas.Fill(kYellow);
    CRect clip(20, 0, 35, 10);
    skin.Draw(canvas.Dc(), &clip);
    // (25, 5) comes from the overlay and (32, 5) from the skin; (5, 5) and (25, 15) lie outside
    // the clip.
    ExpectPixels(canvas, {{25, 5, kRed}, {32, 5, kWhite}, {5, 5, kYellow}, {25, 15, kYellow}}, "clipped");
}

TEST_F(VelvixDraw, AnEmptyOrNegativePaperDrawsNothing)
{
    WriteBmp(Folder() / "back.bmp", 8, 8, kRed);
    for (const char16_t* size : {u"-1,30", u"40,0", u"0,0", u"-1,-1"}) {
        TestSkin skin;
        ASSERT_TRUE(skin.Load(Template(u"paper:" + std::u16string(size) +
                                       u",0,0,0,back.bmp,0,\\NAND Flash\\skin\\t\\;\r\n"
                                       u"button:0,0,5,5,,,0,1,0,0,0,back.bmp,,,0,;\r\n")));
        // Whatever size the template gives, the paper rectangle keeps its origin at 0, 0 and has
        // no negative edge.
        const CRect paper = skin.GetRect();
        EXPECT_TRUE(paper.left == 0 && paper.top == 0 && paper.right >= 0 && paper.bottom >= 0);
        Canvas canvas(40, 30, kYellow);
        skin.Draw(canvas.Dc(), nullptr);
        CRect clip(0, 0, 10, 10);
        skin.Draw(canvas.Dc(), &clip);
        // Neither a whole draw nor a clipped one touches the canvas, not even the button at 0..4.
        EXPECT_EQ(canvas.At(0, 0), Canvas::Shown(kYellow));
        EXPECT_EQ(canvas.At(3, 3), Canvas::Shown(kYellow));
    }
}

}  // namespace
