// Bitmaps and DIB sections: every depth and row order, colour tables, direct pixel access.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstring>

#include "support.h"

using namespace gdi_test;

namespace {

// One row per pixel format. The test writes `colour` at picture position (5, 1) and compares `raw`
// against the bytes from 5 * bpp / 8 on in that row. For example, mono RGB(250, 250, 250) is
// nearest white, entry 1, and pixel 5 of a 1-bit row is bit 0x80 >> 5 = 0x04. Two-bit magenta is
// index 2 in byte 1, second pixel of that byte, so 2 << 4 = 0x20.
struct DibCase {
    const char* name;
    int bpp;
    uint32_t compression;
    DWORD masks[3];
    bool topDown;
    COLORREF colour;           // set at (5, 1)
    std::vector<uint8_t> raw;  // the bytes of that pixel's byte(s) afterwards
    COLORREF readBack;         // what GetPixel and SetPixel report
};

// Table: entry 0 black, 1 white, 2 magenta, 3 a dark grey; the rest black.
std::vector<RGBQUAD> SmallTable() { return {{0, 0, 0, 0}, {255, 255, 255, 0}, {255, 0, 255, 0}, {40, 40, 40, 0}}; }

// Each DibCase in the instantiation below becomes its own named test through this parameterised
// fixture.
class GdiDibFormats : public ::testing::TestWithParam<DibCase> {};

// Covers the section's reported shape, where SetPixel stores the colour, and that reads come
// straight from the caller-visible memory.
TEST_P(GdiDibFormats, PixelsSitWhereTheLayoutSaysAndAreReadWithoutCaching)
{
    const DibCase& c = GetParam();
    constexpr int kWidth = 9, kHeight = 4;
    // A negative height asks for a top-down section, so the picture's first row is the first row
    // in memory.
    DibInfo info = MakeInfo(kWidth, c.topDown ? -kHeight : kHeight, c.bpp, c.compression);
    // For BI_BITFIELDS the three masks take the place of the colour table, in the same space after
    // the header.
    if (c.compression == BI_BITFIELDS) std::memcpy(info.colours, c.masks, sizeof(c.masks));
    // Depths up to 8 bits are palette-indexed, so they get SmallTable; biClrUsed tells
    // CreateDIBSection how many entries follow the header.
    if (c.bpp <= 8) {
        const auto table = SmallTable();
        std::memcpy(info.colours, table.data(), table.size() * sizeof(RGBQUAD));
        info.header.biClrUsed = static_cast<DWORD>(table.size());
    }
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(bits, nullptr);

    DIBSECTION ds{};
    // For a DIB section, GetObject fills and counts the whole DIBSECTION. A device bitmap gives
    // only a BITMAP, as AreRgb565OrBlackAndWhite checks.
    ASSERT_EQ(GetObject(bitmap, sizeof(ds), &ds), static_cast<int>(sizeof(DIBSECTION)));
    // Rows are padded to a multiple of 32 bits. A 9-pixel row is 9 bits → 4 bytes at 1 bpp, and
    // 216 bits → 28 bytes at 24 bpp.
    const int stride = ((kWidth * c.bpp + 31) / 32) * 4;
    EXPECT_EQ(ds.dsBm.bmWidth, kWidth);
    EXPECT_EQ(ds.dsBm.bmHeight, kHeight);
    EXPECT_EQ(ds.dsBm.bmWidthBytes, stride);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bpp);
    // bmBits must be the very pointer CreateDIBSection handed out, since programs write pixels
    // through either.
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    EXPECT_EQ(ds.dsBmih.biHeight, c.topDown ? -kHeight : kHeight);
    // biSizeImage is the padded size, stride × 4 rows, whatever the row order.
    EXPECT_EQ(ds.dsBmih.biSizeImage, static_cast<DWORD>(stride * kHeight));
    if (c.compression == BI_BITFIELDS) {
        EXPECT_EQ(ds.dsBitfields[0], c.masks[0]);
    }

    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // SetPixel reports the colour actually stored after mapping to the format. For four_bit,
    // RGB(50, 45, 40) lands on the grey table entry and reads back as RGB(40, 40, 40).
    EXPECT_EQ(SetPixel(dc, 5, 1, c.colour), c.readBack);
    EXPECT_EQ(GetPixel(dc, 5, 1), c.readBack);

    // Row 1 of the picture is memory row 1 top-down, memory row 2 bottom-up.
    const auto* row = static_cast<const uint8_t*>(bits) + stride * (c.topDown ? 1 : kHeight - 2);
    // Byte offset of pixel 5 in its row: 0 at 1 bpp, 1 at 2 bpp, 2 at 4 bpp, 10 at 16 bpp, 15 at
    // 24 bpp, 20 at 32 bpp.
    const std::size_t first = static_cast<std::size_t>(5 * c.bpp / 8);
    for (std::size_t i = 0; i < c.raw.size(); ++i) EXPECT_EQ(row[first + i], c.raw[i]) << "byte " << i;

    // Clearing the memory shows at once.
    std::memset(bits, 0, static_cast<std::size_t>(stride * kHeight));
    // In the indexed formats zeroed memory is index 0, which is black in SmallTable. In the direct
    // formats it is black outright, so any stale cached copy would show here.
    EXPECT_EQ(GetPixel(dc, 5, 1), RGB(0, 0, 0));
    // The original bitmap goes back into the DC before the section is deleted, so DeleteObject
    // acts on a bitmap selected nowhere.
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(bitmap));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    AllDepths, GdiDibFormats,
    ::testing::Values(
        DibCase{"mono", 1, BI_RGB, {}, false, RGB(250, 250, 250), {0x04}, RGB(255, 255, 255)},
        DibCase{"two_bit", 2, BI_RGB, {}, true, RGB(255, 0, 255), {0x20}, RGB(255, 0, 255)},
        DibCase{"four_bit", 4, BI_RGB, {}, false, RGB(50, 45, 40), {0x03}, RGB(40, 40, 40)},
        DibCase{"eight_bit", 8, BI_RGB, {}, true, RGB(255, 10, 250), {0x02}, RGB(255, 0, 255)},
        DibCase{"rgb555", 16, BI_RGB, {}, false, RGB(255, 0, 255), {0x1F, 0x7C}, RGB(255, 0, 255)},
        DibCase{"rgb565", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, true, RGB(255, 0, 255), {0x1F, 0xF8},
                RGB(255, 0, 255)},
        DibCase{"bgr24", 24, BI_RGB, {}, false, RGB(1, 2, 3), {3, 2, 1}, RGB(1, 2, 3)},
        DibCase{"xrgb32", 32, BI_RGB, {}, true, RGB(1, 2, 3), {3, 2, 1, 0}, RGB(1, 2, 3)},
        DibCase{"xbgr32_fields", 32, BI_BITFIELDS, {0x0000FF, 0x00FF00, 0xFF0000}, false, RGB(1, 2, 3), {1, 2, 3, 0},
                RGB(1, 2, 3)}),
    [](const ::testing::TestParamInfo<DibCase>& param) { return std::string(param.param.name); });
// clang-format on

TEST(GdiDibSection, ColourTableChangesShowInTheNextRead)
{
    // A positive height makes this section bottom-up, so picture row 3 is memory row 0.
    DibInfo info = MakeInfo(4, 4, 8);
    info.header.biClrUsed = 4;
    const auto table = SmallTable();
    std::memcpy(info.colours, table.data(), table.size() * sizeof(RGBQUAD));
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bitmap);

    // The first byte of a bottom-up section is the first pixel of the last row: writing index
    // i there and reading the pixel gives entry i of the table (how a program reads a section's
    // colours back through a DC).
    auto* first = static_cast<uint8_t*>(bits);
    // Each of the four used indices is written into the same byte and read back through the DC.
    for (BYTE i = 0; i < 4; ++i) {
        *first = i;
        const COLORREF c = GetPixel(dc, 0, 3);
        EXPECT_EQ(c, RGB(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue)) << int(i);
    }
    *first = 2;
    // RGBQUAD holds blue, green, red in that order, so this entry reads back as RGB(30, 20, 10).
    const RGBQUAD replacement{10, 20, 30, 0};
    // Replacing one entry through the DC must change the very next GetPixel of a pixel already
    // holding index 2.
    EXPECT_EQ(SetDIBColorTable(dc, 2, 1, &replacement), 1u);
    EXPECT_EQ(GetPixel(dc, 0, 3), RGB(30, 20, 10));

    // The buffer is bigger than 256 entries, so the count shows the call stops at the table's end.
    RGBQUAD read[300]{};
    // biClrUsed was 4, yet the table is reported at its full 2^8 length; entries past 4 read as
    // black per SmallTable's comment.
    EXPECT_EQ(GetDIBColorTable(dc, 0, 300, read), 256u) << "the table of an 8-bit section has 256 entries";
    EXPECT_EQ(read[2].rgbRed, 30);
    EXPECT_EQ(read[1].rgbGreen, 255);
    // Starting at 255, only one entry is left, whatever count is asked.
    EXPECT_EQ(GetDIBColorTable(dc, 255, 10, read), 1u);

    Canvas direct(2, 2);
    EXPECT_EQ(GetDIBColorTable(direct.dc(), 0, 4, read), 0u) << "16-bit sections have no table";
    DeleteDC(dc);
    DeleteObject(bitmap);
}

// Every bad header must make CreateDIBSection return null and also clear the caller's bits
// pointer.
TEST(GdiDibSection, RefusesWhatItCannotDescribe)
{
    struct Bad {
        const char* why;
        int width, height, bpp, planes;
        uint32_t compression;
        DWORD masks[3];
        UINT usage;
    } cases[] = {
        {"zero width", 0, 4, 16, 1, BI_RGB, {}, DIB_RGB_COLORS},
        {"zero height", 4, 0, 16, 1, BI_RGB, {}, DIB_RGB_COLORS},
        {"two planes", 4, 4, 16, 2, BI_RGB, {}, DIB_RGB_COLORS},
        {"three bits", 4, 4, 3, 1, BI_RGB, {}, DIB_RGB_COLORS},
        {"fields at 24 bits", 4, 4, 24, 1, BI_BITFIELDS, {0xFF0000, 0xFF00, 0xFF}, DIB_RGB_COLORS},
        {"broken mask", 4, 4, 16, 1, BI_BITFIELDS, {0xF801, 0x07E0, 0x001E}, DIB_RGB_COLORS},
        {"overlapping masks", 4, 4, 16, 1, BI_BITFIELDS, {0xFF00, 0x0FF0, 0x000F}, DIB_RGB_COLORS},
        {"run-length", 4, 4, 8, 1, 1, {}, DIB_RGB_COLORS},
        {"palette indices", 4, 4, 8, 1, BI_RGB, {}, DIB_PAL_COLORS},
        {"too big", 1 << 20, 1 << 20, 32, 1, BI_RGB, {}, DIB_RGB_COLORS},
    };
    for (const Bad& b : cases) {
        DibInfo info = MakeInfo(b.width, b.height, b.bpp, b.compression);
        // MakeInfo takes no plane count, so the "two planes" case patches it afterwards.
        info.header.biPlanes = static_cast<WORD>(b.planes);
        // Cases without BI_BITFIELDS copy zero masks, which leaves the colour area blank.
        std::memcpy(info.colours, b.masks, sizeof(b.masks));
        // The pointer starts non-null so the following check proves the failure path writes null.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, info.get(), b.usage, &bits, nullptr, 0), nullptr) << b.why;
        EXPECT_EQ(bits, nullptr) << b.why;
    }
    DibInfo info = MakeInfo(4, 4, 16);
    void* bits = nullptr;
    // A non-null section handle asks for memory backed by a file mapping; the call is expected to
    // refuse it even with an otherwise valid header.
    EXPECT_EQ(CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, reinterpret_cast<HANDLE>(8), 0), nullptr)
        << "sections over file mappings are not supported";
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang announces the address sanitizer through __has_feature.
#define OZ_BITMAP_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer through this macro instead.
#define OZ_BITMAP_TEST_ASAN 1
#endif

// A program makes its off-screen bitmaps at its start, some of them for windows it shows only
// later; a page first written costs more there than drawing into it.
TEST(GdiDeviceBitmaps, TakeMemoryOnlyWhereDrawnAndReadBlackElsewhere)
{
#ifdef OZ_BITMAP_TEST_ASAN
    GTEST_SKIP() << "the sanitizer's allocator touches what it hands out";
#else
    // Counts this thread's minor page faults, which go up each time a fresh page is first touched.
    const auto faults = [] {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_minflt;
    };
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    const long before = faults();
    // Larger than any block the heap keeps, so it is fresh memory whatever came before.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 2000, 1500);
    ASSERT_NE(bitmap, nullptr);
    HGDIOBJ old = SelectObject(memory, bitmap);
    EXPECT_EQ(SetPixel(memory, 1000, 750, RGB(255, 255, 255)), RGB(255, 255, 255));
    // 2000 × 1500 × 2 bytes is 6,000,000 bytes, about 1465 pages of 4 KiB. Fewer than 32 faults
    // means nearly all of them were never touched.
    EXPECT_LT(faults() - before, 32) << "6 MB of pixels, one of them drawn";
    // Corners, and the neighbour of the one drawn pixel, are pixels the test never drew; they must
    // read black.
    for (const POINT p : {POINT{0, 0}, POINT{1999, 0}, POINT{0, 1499}, POINT{1999, 1499}, POINT{1001, 750}})
        EXPECT_EQ(GetPixel(memory, p.x, p.y), RGB(0, 0, 0)) << p.x << "," << p.y;
    EXPECT_EQ(GetPixel(memory, 1000, 750), RGB(255, 255, 255));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
#endif
}

TEST(GdiDeviceBitmaps, AreRgb565OrBlackAndWhite)
{
    HDC screen = GetDC(nullptr);
    HBITMAP compatible = CreateCompatibleBitmap(screen, 800, 480);
    BITMAP bm{};
    DIBSECTION ds{};
    // Given room for a DIBSECTION, a device bitmap still fills and reports only a BITMAP.
    EXPECT_EQ(GetObject(compatible, sizeof(ds), &ds), static_cast<int>(sizeof(BITMAP)))
        << "a device bitmap gives BITMAP only";
    ASSERT_EQ(GetObject(compatible, sizeof(bm), &bm), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmWidth, 800);
    EXPECT_EQ(bm.bmHeight, 480);
    // 800 pixels × 2 bytes at 16 bpp gives 1600 bytes per row.
    EXPECT_EQ(bm.bmWidthBytes, 1600);
    EXPECT_EQ(bm.bmBitsPixel, 16);
    EXPECT_EQ(bm.bmBits, nullptr);
    // With no buffer, GetObject returns the size the caller would need.
    EXPECT_EQ(GetObject(compatible, 0, nullptr), static_cast<int>(sizeof(BITMAP)));

    // A compatible bitmap of a memory DC is RGB565 too, not the DC's 1-bit default.
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP fromMemory = CreateCompatibleBitmap(memory, 3, 3);
    GetObject(fromMemory, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 16);
    SelectObject(memory, fromMemory);
    EXPECT_EQ(SetPixel(memory, 2, 2, RGB(255, 0, 255)), RGB(255, 0, 255));
    // 5-6-5 keeps the high bits of each channel. Red 250 >> 3 = 31 widens back to 255, and green 3
    // >> 2 = 0 stays 0, so this reads back as pure magenta.
    EXPECT_EQ(SetPixel(memory, 1, 1, RGB(250, 3, 250)), RGB(255, 0, 255)) << "5-6-5 keeps the top bits";

    // 1-bit device bitmap from word-aligned rows.
    const uint8_t rows[] = {0x80, 0x00, 0x01, 0x00};
    // An 8-pixel 1-bit row takes one byte but is padded to a 2-byte word. Row 0 sets its first
    // pixel (0x80), row 1 its last (0x01).
    HBITMAP mono = CreateBitmap(8, 2, 1, 1, rows);
    GetObject(mono, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidthBytes, 2);
    HDC monoDc = CreateCompatibleDC(nullptr);
    SelectObject(monoDc, mono);
    EXPECT_EQ(GetPixel(monoDc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(monoDc, 7, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(monoDc, 7, 1), RGB(255, 255, 255));
    // CreateBitmap is expected to take only 1-bit rows here and to return null for the 8-bit
    // request.
    EXPECT_EQ(CreateBitmap(4, 4, 1, 8, nullptr), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 4, 4), nullptr);

    DeleteDC(monoDc);
    DeleteDC(memory);
    DeleteObject(mono);
    DeleteObject(fromMemory);
    DeleteObject(compatible);
    ReleaseDC(nullptr, screen);
}

TEST(GdiPalettes, HalftonePaletteAndLogicalPalettes)
{
    HPALETTE halftone = CreateHalftonePalette(nullptr);
    // Asking for zero entries with no buffer returns the palette's size.
    ASSERT_EQ(GetPaletteEntries(halftone, 0, 0, nullptr), 256u);
    PALETTEENTRY e[256];
    ASSERT_EQ(GetPaletteEntries(halftone, 0, 256, e), 256u);
    auto rgb = [](const PALETTEENTRY& p) { return RGB(p.peRed, p.peGreen, p.peBlue); };
    // The first 16 entries hold fixed colours; from 16 on, a cube steps each channel by 51.
    EXPECT_EQ(rgb(e[0]), RGB(0, 0, 0));
    EXPECT_EQ(rgb(e[6]), RGB(255, 0, 255));
    EXPECT_EQ(rgb(e[15]), RGB(192, 192, 192));
    EXPECT_EQ(rgb(e[16]), RGB(0, 0, 0));
    EXPECT_EQ(rgb(e[17]), RGB(51, 0, 0)) << "red changes fastest in the cube";
    // Green moves one step every 6 entries, so index 16 + 6 is RGB(0, 51, 0); 16 + 215 = 231 is
    // white.
    EXPECT_EQ(rgb(e[22]), RGB(0, 51, 0));
    EXPECT_EQ(rgb(e[231]), RGB(255, 255, 255));
    EXPECT_EQ(rgb(e[232 + 12]), RGB(133, 133, 133));
    EXPECT_EQ(rgb(e[255]), RGB(255, 255, 255));
    WORD count = 0;
    // GetObject on a palette writes only its WORD entry count, two bytes.
    EXPECT_EQ(GetObject(halftone, sizeof(count), &count), 2);
    EXPECT_EQ(count, 256);

    // The struct reproduces LOGPALETTE's layout with room for three entries.
    struct {
        WORD version;
        WORD count;
        PALETTEENTRY entries[3];
    } logical{0x300, 3, {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}}};
    HPALETTE palette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&logical));
    ASSERT_NE(palette, nullptr);
    // Starting at entry 1, only 2 of the 5 asked exist; e[1] then holds entry 2, whose blue is 9.
    EXPECT_EQ(GetPaletteEntries(palette, 1, 5, e), 2u);
    EXPECT_EQ(e[1].peBlue, 9);
    // Only version 0x300 is accepted; the version is restored before the zero-count case so that
    // case fails for its count alone.
    logical.version = 0x200;
    EXPECT_EQ(CreatePalette(reinterpret_cast<const LOGPALETTE*>(&logical)), nullptr);
    logical.version = 0x300;
    logical.count = 0;
    EXPECT_EQ(CreatePalette(reinterpret_cast<const LOGPALETTE*>(&logical)), nullptr);

    HDC dc = CreateCompatibleDC(nullptr);
    // A fresh DC holds the stock default palette, which SelectPalette returns.
    HPALETTE previous = SelectPalette(dc, palette, FALSE);
    EXPECT_EQ(previous, GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(RealizePalette(dc), 0u) << "nothing to realise on the 16-bit display";
    EXPECT_EQ(SelectPalette(dc, previous, FALSE), palette);
    DeleteDC(dc);
    DeleteObject(palette);
    DeleteObject(halftone);
}

}  // namespace
