// Blits, stretches, keyed copies and clipping, pixel for pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support.h"

using namespace gdi_test;

namespace {

// A DIB section of any depth in a memory DC, with the pixels filled from `raw` per pixel.
struct Source {
    // Builds a top-down section, so memory row y is picture row y. `raw` gives each pixel's value,
    // written little-endian over bpp / 8 bytes; the tests use 8, 16, 24 and 32 bpp.
    Source(int width, int height, int bpp, uint32_t compression, const DWORD* masks, const std::vector<RGBQUAD>& table,
           const std::function<uint32_t(int x, int y)>& raw)
    {
        DibInfo info = MakeInfo(width, -height, bpp, compression);
        // The three DWORD masks take 12 bytes in the colour area after the header.
        if (masks != nullptr) std::memcpy(info.colours, masks, 12);
        if (!table.empty()) {
            std::memcpy(info.colours, table.data(), table.size() * sizeof(RGBQUAD));
            info.header.biClrUsed = static_cast<DWORD>(table.size());
        }
        void* p = nullptr;
        bitmap = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint8_t*>(p);
        // Rows are padded to a multiple of 4 bytes, matching CreateDIBSection's layout.
        const int stride = ((width * bpp + 31) / 32) * 4;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t v = raw(x, y);
                uint8_t* at = bits + y * stride + x * bpp / 8;
                if (bpp == 8)
                    at[0] = static_cast<uint8_t>(v);
                else
                    for (int i = 0; i < bpp / 8; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
            }
        dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, bitmap);
    }
    // The DC is deleted first, so the bitmap is no longer selected when it is deleted.
    ~Source()
    {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    HBITMAP bitmap;
    // Points into the section's own memory and is valid only while `bitmap` lives.
    uint8_t* bits;
    HDC dc;
};

// Red, green and blue masks of 5-6-5 for BI_BITFIELDS sections.
const DWORD k565[3] = {0xF800, 0x07E0, 0x001F};

TEST(GdiBitBlt, ConvertsEverySourceFormatToRgb565)
{
    // `raw` is one pixel's value in the source format; `expected` is the 565 value BitBlt must
    // store. For "24", bytes 0x32, 0x64, 0xC8 are blue 50, green 100, red 200.
    struct Case {
        const char* name;
        int bpp;
        uint32_t compression;
        const DWORD* masks;
        std::vector<RGBQUAD> table;
        uint32_t raw;
        uint16_t expected;
    } cases[] = {
        {"565", 16, BI_BITFIELDS, k565, {}, 0x1234, 0x1234},
        {"555 white", 16, BI_RGB, nullptr, {}, 0x7FFF, 0xFFFF},
        {"555 magenta", 16, BI_RGB, nullptr, {}, 0x7C1F, 0xF81F},
        {"24", 24, BI_RGB, nullptr, {}, 0xC86432, To565(200, 100, 50)},
        {"32", 32, BI_RGB, nullptr, {}, 0xFFC86432, To565(200, 100, 50)},
        {"8 with table", 8, BI_RGB, nullptr, {{30, 20, 10, 0}, {0, 0, 0, 0}}, 0, To565(10, 20, 30)},
        {"8 past the table", 8, BI_RGB, nullptr, {{30, 20, 10, 0}}, 7, 0},
    };
    for (const Case& c : cases) {
        Source src(3, 2, c.bpp, c.compression, c.masks, c.table, [&](int, int) { return c.raw; });
        // 0xAAAA marks pixels the blit must leave alone.
        Canvas dst(4, 3, 0xAAAA);
        // Destination (1, 1) with size 3 × 2 covers columns 1–3 and rows 1–2, the opposite corners
        // checked below.
        ASSERT_TRUE(BitBlt(dst.dc(), 1, 1, 3, 2, src.dc, 0, 0, SRCCOPY)) << c.name;
        EXPECT_EQ(dst.At(0, 0), 0xAAAA) << c.name;
        EXPECT_EQ(dst.At(1, 1), c.expected) << c.name;
        EXPECT_EQ(dst.At(3, 2), c.expected) << c.name;
    }
}

TEST(GdiBitBlt, WritesFiveFiveFiveIntoSixteenBitSections)
{
    // Canvas is a 565 surface. The Source made here with BI_RGB at 16 bits is 5-5-5, so the blit
    // has to narrow green.
    Canvas src(2, 1);
    src.Set(0, 0, 0xF81F);
    src.Set(1, 0, 0xFFFF);
    Source dst(2, 1, 16, BI_RGB, nullptr, {}, [](int, int) { return 0u; });
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 2, 1, src.dc(), 0, 0, SRCCOPY));
    // 565 magenta 0xF81F becomes 555 0x7C1F, and white drops green's lowest bit to 0x7FFF.
    EXPECT_EQ(dst.bits[0] | (dst.bits[1] << 8), 0x7C1F);
    EXPECT_EQ(dst.bits[2] | (dst.bits[3] << 8), 0x7FFF);
}

TEST(GdiBitBlt, CopiesOnlyWhatLiesInsideBothBitmaps)
{
    Canvas src(4, 4);
    // Each value encodes its position: 0x100 × row + column + 1.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) src.Set(x, y, static_cast<uint16_t>(0x100 * y + x + 1));
    Canvas dst(4, 4, 0xEEEE);
    // Destination hangs off the left, source off the bottom.
    ASSERT_TRUE(BitBlt(dst.dc(), -1, 1, 3, 4, src.dc(), 1, 2, SRCCOPY));
    // Destination x −1 is clipped, so destination (0, 1) takes source (1 + 1, 2 + 0), value 0x203.
    EXPECT_EQ(dst.At(0, 1), 0x203);
    EXPECT_EQ(dst.At(1, 1), 0x204);
    EXPECT_EQ(dst.At(0, 2), 0x303);
    EXPECT_EQ(dst.At(0, 3), 0xEEEE) << "source row 4 does not exist";
    // Destination column 2 would need source column 4, past the 4-wide source.
    EXPECT_EQ(dst.At(2, 1), 0xEEEE);
    EXPECT_EQ(dst.At(0, 0), 0xEEEE);
    // An empty rectangle succeeds and draws nothing.
    EXPECT_TRUE(BitBlt(dst.dc(), 0, 0, 0, 0, src.dc(), 0, 0, SRCCOPY));
    // A raster operation outside the supported set fails instead of drawing.
    EXPECT_FALSE(BitBlt(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, 0x00EE0086 /* SRCPAINT: not used */));
}

TEST(GdiBitBlt, MovesPixelsWithinOneBitmap)
{
    Canvas c(6, 1);
    for (int x = 0; x < 6; ++x) c.Set(x, 0, static_cast<uint16_t>(x + 1));
    // Source and destination overlap moving right. A left-to-right copy would smear value 1 over
    // every pixel; the expected result is 1..5 at x = 1..5.
    ASSERT_TRUE(BitBlt(c.dc(), 1, 0, 5, 1, c.dc(), 0, 0, SRCCOPY));
    for (int x = 1; x < 6; ++x) EXPECT_EQ(c.At(x, 0), x) << "no smearing at " << x;
    // The reverse move, to the left, must also keep each value.
    ASSERT_TRUE(BitBlt(c.dc(), 0, 0, 5, 1, c.dc(), 1, 0, SRCCOPY));
    for (int x = 0; x < 5; ++x) EXPECT_EQ(c.At(x, 0), x + 1);
}

// Renders a row as letters, with value 1 as 'A', so expected strings read directly.
std::string Row(const Canvas& c, int y)
{
    std::string s;
    for (int x = 0; x < c.width(); ++x) s += static_cast<char>('A' + c.At(x, y) - 1);
    return s;
}

// Destination pixel x takes source floor((x + 0.5) × srcWidth / dstWidth). For 5 → 3: 0.83, 2.5,
// 4.17 give A, C, E. For 2 → 5, x = 2 gives 1.0, so B.
TEST(GdiStretchBlt, SamplesTheSourcePixelUnderEachDestinationCentre)
{
    struct Case {
        int srcWidth;
        int dstWidth;
        const char* expected;
    } cases[] = {
        {3, 6, "AABBCC"}, {4, 2, "BD"}, {5, 3, "ACE"}, {2, 5, "AABBB"}, {3, 3, "ABC"}, {7, 1, "D"},
    };
    for (const Case& c : cases) {
        Canvas src(c.srcWidth, 1);
        for (int x = 0; x < c.srcWidth; ++x) src.Set(x, 0, static_cast<uint16_t>(x + 1));
        Canvas dst(c.dstWidth, 1);
        ASSERT_TRUE(StretchBlt(dst.dc(), 0, 0, c.dstWidth, 1, src.dc(), 0, 0, c.srcWidth, 1, SRCCOPY));
        EXPECT_EQ(Row(dst, 0), c.expected) << c.srcWidth << " -> " << c.dstWidth;
    }
    // Rows follow the same rule; a part of the source can be stretched.
    Canvas src(2, 3);
    // Values 1 + x + 2y make row 1 read C D and row 2 read E F.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) src.Set(x, y, static_cast<uint16_t>(1 + x + 2 * y));
    Canvas dst(2, 4);
    // Source column 1, rows 1–2 only. Destination row centres 0.5..3.5 scale by 2/4 to 0.25, 0.75,
    // 1.25, 1.75, giving rows D, D, F, F.
    ASSERT_TRUE(StretchBlt(dst.dc(), 0, 0, 2, 4, src.dc(), 1, 1, 1, 2, SRCCOPY));
    EXPECT_EQ(Row(dst, 0) + Row(dst, 1) + Row(dst, 2) + Row(dst, 3), "DDDDFFFF");
    // A negative destination width is refused here.
    EXPECT_FALSE(StretchBlt(dst.dc(), 0, 0, -2, 4, src.dc(), 0, 0, 2, 3, SRCCOPY));
}

// Each raw pixel is matched against the key after the key is put into the source's own format. 565
// (250, 2, 252) rounds to the same value as magenta, while red 240 gives 5-bit 30, not 31.
TEST(GdiTransparentImage, ComparesTheKeyInTheSourceFormat)
{
    const COLORREF kKey = RGB(255, 0, 255);
    struct Case {
        const char* name;
        int bpp;
        uint32_t compression;
        const DWORD* masks;
        uint32_t raw;
        bool keyed;
    } cases[] = {
        {"565 magenta", 16, BI_BITFIELDS, k565, 0xF81F, true},
        {"565 near magenta", 16, BI_BITFIELDS, k565, To565(250, 2, 252), true},
        {"565 other", 16, BI_BITFIELDS, k565, To565(240, 0, 255), false},
        {"555 near magenta", 16, BI_RGB, nullptr, 0x7C1F, true},
        {"555 with the spare bit", 16, BI_RGB, nullptr, 0xFC1F, true},
        {"24 magenta", 24, BI_RGB, nullptr, 0xFF00FF, true},
        {"24 near magenta is a colour", 24, BI_RGB, nullptr, 0xFA02FC, false},
        {"32 magenta", 32, BI_RGB, nullptr, 0x00FF00FF, true},
    };
    for (const Case& c : cases) {
        // Only pixel 0 carries the case's value; pixel 1 is black and must always be copied.
        Source src(2, 1, c.bpp, c.compression, c.masks, {}, [&](int x, int) { return x == 0 ? c.raw : 0u; });
        Canvas dst(2, 1, 0x1111);
        ASSERT_TRUE(TransparentImage(dst.dc(), 0, 0, 2, 1, src.dc, 0, 0, 2, 1, kKey)) << c.name;
        EXPECT_EQ(dst.At(0, 0) == 0x1111, c.keyed) << c.name;
        EXPECT_EQ(dst.At(1, 0), 0) << c.name;
    }
}

TEST(GdiTransparentImage, StretchesLikeStretchBltFromADcOrABitmap)
{
    Canvas src(3, 2);
    const uint16_t m = 0xF81F;
    const uint16_t pixels[2][3] = {{1, m, 3}, {m, 5, 6}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) src.Set(x, y, pixels[y][x]);

    Canvas stretched(7, 5, 0x2222);
    // The plain StretchBlt result is the reference for where each source pixel lands.
    StretchBlt(stretched.dc(), 0, 0, 7, 5, src.dc(), 0, 0, 3, 2, SRCCOPY);
    Canvas keyed(7, 5, 0x2222);
    ASSERT_TRUE(TransparentImage(keyed.dc(), 0, 0, 7, 5, src.dc(), 0, 0, 3, 2, RGB(255, 0, 255)));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            // Where the stretch put magenta, the keyed copy must leave the background; everywhere
            // else the two must agree.
            if (stretched.At(x, y) == m)
                EXPECT_EQ(keyed.At(x, y), 0x2222) << x << "," << y;
            else
                EXPECT_EQ(keyed.At(x, y), stretched.At(x, y)) << x << "," << y;
        }

    // The same from the bitmap handle itself, not selected anywhere.
    HBITMAP loose = CreateCompatibleBitmap(src.dc(), 3, 2);
    // The loose bitmap gets the same pixels, then is deselected, so TransparentImage receives a
    // bitmap selected in no DC.
    HDC holder = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(holder, loose);
    BitBlt(holder, 0, 0, 3, 2, src.dc(), 0, 0, SRCCOPY);
    SelectObject(holder, old);
    DeleteDC(holder);
    Canvas fromBitmap(7, 5, 0x2222);
    // An HBITMAP is passed where the DC was, and the result must match the DC-sourced one exactly.
    ASSERT_TRUE(TransparentImage(fromBitmap.dc(), 0, 0, 7, 5, loose, 0, 0, 3, 2, RGB(255, 0, 255)));
    EXPECT_EQ(fromBitmap.Pixels(), keyed.Pixels());
    // A zero destination width fails.
    EXPECT_FALSE(TransparentImage(fromBitmap.dc(), 0, 0, 0, 5, loose, 0, 0, 3, 2, 0));
    DeleteObject(loose);
}

TEST(GdiClipping, AComplexClipRegionLimitsEveryDrawing)
{
    Canvas c(8, 4);
    // Two separate rectangles: columns 1-2 and 5-6 of rows 1-2.
    HRGN left = CreateRectRgn(1, 1, 3, 3);
    HRGN right = CreateRectRgn(5, 1, 7, 3);
    CombineRgn(left, left, right, RGN_OR);
    // Two disjoint rectangles make a complex region.
    EXPECT_EQ(SelectClipRgn(c.dc(), left), COMPLEXREGION);
    DeleteObject(left);  // the DC keeps its own copy
    DeleteObject(right);

    HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
    const RECT all{0, 0, 8, 4};
    FillRect(c.dc(), &all, brush);
    // Picture draws pixels of the given value as '#' and the rest as '.'; only the two clip
    // rectangles were filled.
    EXPECT_EQ(c.Picture(0xFFFF),
              "........\n"
              ".##..##.\n"
              ".##..##.\n"
              "........\n");

    Canvas src(8, 4, 0x0F0F);
    c.Fill(0);
    BitBlt(c.dc(), 0, 0, 8, 4, src.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(c.Picture(0x0F0F),
              "........\n"
              ".##..##.\n"
              ".##..##.\n"
              "........\n");
    // Outside the clip, SetPixel and GetPixel both report CLR_INVALID instead of touching the
    // pixel.
    EXPECT_EQ(SetPixel(c.dc(), 0, 0, RGB(255, 255, 255)), CLR_INVALID);
    EXPECT_EQ(GetPixel(c.dc(), 0, 0), CLR_INVALID);

    // Selecting null removes the clip, leaving the whole surface as one rectangle.
    EXPECT_EQ(SelectClipRgn(c.dc(), nullptr), SIMPLEREGION);
    FillRect(c.dc(), &all, brush);
    EXPECT_EQ(c.Ink(0xFFFF).right, 0) << "everything painted once the clip is gone";
    DeleteObject(brush);
}

TEST(GdiPatBlt, PaintsWithTheBrushOrInverts)
{
    struct Case {
        DWORD rop;
        uint16_t expected;
    } cases[] = {{PATCOPY, To565(0, 0, 255)}, {BLACKNESS, 0}, {WHITENESS, 0xFFFF}, {DSTINVERT, 0xEDCB}};
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    for (const Case& c : cases) {
        Canvas canvas(3, 3, 0x1234);
        SelectObject(canvas.dc(), blue);
        // A negative width and height extend left and up from (2, 2): columns 0–1 of row 1, as the
        // four checks show.
        ASSERT_TRUE(PatBlt(canvas.dc(), 2, 2, -2, -1, c.rop));
        EXPECT_EQ(canvas.At(0, 1), c.expected) << std::hex << c.rop;
        EXPECT_EQ(canvas.At(1, 1), c.expected);
        EXPECT_EQ(canvas.At(2, 1), 0x1234);
        EXPECT_EQ(canvas.At(0, 2), 0x1234);
        // The stock brush goes back so `blue` is not selected when the canvas goes and when it is
        // deleted.
        SelectObject(canvas.dc(), GetStockObject(WHITE_BRUSH));
    }
    Canvas canvas(1, 1);
    // SRCCOPY needs a source, so PatBlt refuses it.
    EXPECT_FALSE(PatBlt(canvas.dc(), 0, 0, 1, 1, SRCCOPY));
    // A raster operation that ignores the source works through BitBlt with no source DC.
    EXPECT_TRUE(BitBlt(canvas.dc(), 0, 0, 1, 1, nullptr, 0, 0, WHITENESS));
    EXPECT_EQ(canvas.At(0, 0), 0xFFFF);
    DeleteObject(blue);
}

TEST(GdiStretchDIBits, DrawsABottomUpSlideCountingSourceRowsFromTheBottom)
{
    // A 320 × 240 24-bit bottom-up picture whose rows carry their number in blue.
    constexpr int kW = 320, kH = 240;
    // 320 × 3 = 960 bytes per row is already a multiple of 4, so rows need no padding.
    std::vector<uint8_t> bits(kW * kH * 3);
    for (int memoryRow = 0; memoryRow < kH; ++memoryRow)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &bits[(memoryRow * kW + x) * 3];
            p[0] = static_cast<uint8_t>(kH - 1 - memoryRow);  // picture row, as blue
            p[1] = static_cast<uint8_t>(x / 2);
            p[2] = 200;
        }
    DibInfo info = MakeInfo(kW, kH, 24);
    Canvas c(kW, kH);
    // The return value is the number of source lines drawn, all 240.
    ASSERT_EQ(StretchDIBits(c.dc(), 0, 0, kW, kH, 0, 0, kW, kH, bits.data(), info.get(), DIB_RGB_COLORS, SRCCOPY), kH);
    // Picture row 0 is the top of the destination, with blue 0 and green 0 / 2 = 0.
    EXPECT_EQ(c.At(0, 0), To565(200, 0, 0));
    EXPECT_EQ(c.At(100, 239), To565(200, 50, 239));
    EXPECT_EQ(c.At(319, 120), To565(200, 159, 120));

    // Source row 0 of a bottom-up DIB is the picture's bottom row.
    Canvas one(kW, 1);
    // Source rectangle (0, 0, 320, 1) counts from the bottom, so it selects picture row 239.
    StretchDIBits(one.dc(), 0, 0, kW, 1, 0, 0, kW, 1, bits.data(), info.get(), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(one.At(0, 0), To565(200, 0, 239));

    // A 16-bit (5-5-5) picture scaled down.
    std::vector<uint16_t> small(4 * 2, 0x7C00);
    // Memory row 0 is the bottom row, so index 1 is column 1 of that row.
    small[1] = 0x001F;  // memory row 0 is the bottom row
    DibInfo info16 = MakeInfo(4, 2, 16);
    Canvas half(2, 1);
    // Halving each axis of a 4 × 2 picture puts x centre 0.5 at source column 1 and y centre 0.5
    // at source row 1, which is the bottom row.
    StretchDIBits(half.dc(), 0, 0, 2, 1, 0, 0, 4, 2, small.data(), info16.get(), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(half.At(0, 0), 0x001F) << "the sample under (0, 0) is column 1 of the bottom row";
    // Column 3 of the bottom row is 555 red 0x7C00, stored as 565 0xF800.
    EXPECT_EQ(half.At(1, 0), 0xF800);
    // Missing pixel data draws nothing and returns 0.
    EXPECT_EQ(StretchDIBits(half.dc(), 0, 0, 2, 1, 0, 0, 4, 2, nullptr, info16.get(), DIB_RGB_COLORS, SRCCOPY), 0);
}

}  // namespace
