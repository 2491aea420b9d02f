// The DIB section: copies of bitmaps, sections from pixels, colour tables and palettes, drawing,
// and .bmp files written and read back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common.h"

// Found by argument lookup from the assertions: the colour entries are global types.
bool operator==(const RGBQUAD& a, const RGBQUAD& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Prints blue, green and red in the order of RGBQUAD's fields, so a failed comparison reads like
// the brace lists in the tests. The reserved byte is left out even though operator== compares it.
std::ostream& operator<<(std::ostream& out, const RGBQUAD& q)
{
    return out << "{" << int(q.rgbBlue) << ", " << int(q.rgbGreen) << ", " << int(q.rgbRed) << "}";
}

namespace {

using Bytes = std::vector<uint8_t>;

// A header with room for a whole colour table, as BITMAPINFO is used.
struct Info {
    // The header comes first and the 256 entries follow, the same layout BITMAPINFO has with its
    // colour table.
    BITMAPINFOHEADER header{};
    RGBQUAD colours[256]{};
    // This works only because the table follows the header with nothing in between, as in
    // BITMAPINFO.
    const BITMAPINFO* get() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

// A colours value of −1 means as many entries as the depth allows: 256 for 8 bits and none for 16
// bits and up.
Info MakeInfo(int width, int height, int bits, int colours = -1)
{
    Info info;
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(bits);
    info.header.biCompression = BI_RGB;
    // Entry i is blue i / 2, green 255 − i and red i, so entry 3 is {1, 252, 3}. Every entry in a
    // table is distinct.
    const int n = colours >= 0 ? colours : CDibSection::ColorsForBitCount(bits);
    // Distinct colours, none of them on the halftone set's first entries.
    for (int i = 0; i < n; ++i)
        info.colours[i] = RGBQUAD{static_cast<BYTE>(i / 2), static_cast<BYTE>(255 - i), static_cast<BYTE>(i), 0};
    return info;
}

// Reads four bytes little-endian, the order of .bmp fields. The top byte is widened to 32 bits
// before the shift by 24, so the shift cannot overflow int.
uint32_t Get32(const Bytes& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Writes v little-endian at a byte offset. All four bytes must lie inside b.
void Put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A DIB section made directly, with its pixels, for the tests to copy from and read through.
class Source {
public:
    // When byte is given, it supplies each byte of the pixel memory from its offset, row padding
    // included.
    Source(const Info& info, const std::function<uint8_t(size_t)>& byte = nullptr)
    {
        void* bits = nullptr;
        // Made with no DC. The pixel memory comes back through bits and belongs to the bitmap.
        m_bitmap = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
        m_bits = static_cast<uint8_t*>(bits);
        // Rows are counted the same way for bottom-up and top-down headers, and the size is the
        // padded row length times the rows.
        const int rows = info.header.biHeight < 0 ? -info.header.biHeight : info.header.biHeight;
        m_size = static_cast<size_t>(CDibSection::BytesPerLine(info.header.biWidth, info.header.biBitCount)) * rows;
        if (byte)
            for (size_t i = 0; i < m_size; ++i) m_bits[i] = byte(i);
    }
    // The destructor deletes the section, so copying is disabled to keep one owner.
    ~Source() { DeleteObject(m_bitmap); }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    HBITMAP get() const { return m_bitmap; }
    // A copy of the pixel memory as it is now, for comparing before and after a call.
    Bytes Pixels() const { return Bytes(m_bits, m_bits + m_size); }
    uint8_t* bits() const { return m_bits; }

private:
    HBITMAP m_bitmap = nullptr;
    uint8_t* m_bits = nullptr;
    size_t m_size = 0;
};

// A memory DC holding a bitmap for as long as the test needs it.
class Selected {
public:
    // Selects the bitmap into a new memory DC and keeps the object that was there before.
    Selected(HGDIOBJ bitmap)
    {
        m_dc.Attach(CreateCompatibleDC(nullptr));
        m_previous = m_dc.SelectObject(bitmap);
    }
    // Putting the old object back frees the bitmap, so it can be deleted or selected elsewhere
    // afterwards.
    ~Selected() { m_dc.SelectObject(m_previous); }  // the CDC deletes the DC
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;
    HDC dc() const { return m_dc; }
    CDC* cdc() { return &m_dc; }

private:
    CDC m_dc;
    HGDIOBJ m_previous = nullptr;
};

// The section's whole pixel memory, whatever its header's image size says.
Bytes SectionPixels(CDibSection& dib)
{
    // The size comes from width, bit count and GetHeight, so the copy covers every row even when
    // biSizeImage is 0.
    const auto* bits = static_cast<const uint8_t*>(dib.GetBits());
    const size_t size =
        static_cast<size_t>(CDibSection::BytesPerLine(dib.GetWidth(), dib.GetBitmapInfo()->bmiHeader.biBitCount)) *
        dib.GetHeight();
    // An empty section gives an empty vector.
    return bits == nullptr ? Bytes() : Bytes(bits, bits + size);
}

RGBQUAD TableEntry(CDibSection& dib, int i)
{
    RGBQUAD q;
    // Entry i lies 4 × i bytes after the 40-byte header in the section's info block.
    std::memcpy(&q, reinterpret_cast<const uint8_t*>(dib.GetBitmapInfo()) + sizeof(BITMAPINFOHEADER) + 4 * i, 4);
    return q;
}

// The state every failed call must leave behind: no handle, no bits, no size and a bit count of
// zero.
void ExpectEmpty(CDibSection& dib)
{
    EXPECT_EQ(dib.GetSafeHandle(), nullptr);
    EXPECT_EQ(dib.GetBits(), nullptr);
    EXPECT_EQ(dib.GetWidth(), 0);
    EXPECT_EQ(dib.GetHeight(), 0);
    EXPECT_EQ(dib.GetBitmapInfo()->bmiHeader.biBitCount, 0);
}

class DibSectionTest : public ::testing::Test {
protected:
    // Each test gets a private temporary root. OZ_UNIT_ROOT points the device paths at it, so
    // "\NAND Flash\name" is the file m_root/NAND Flash/name.
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp replaces the X's in place, so the pattern's own buffer becomes the folder's
        // name.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/oz-dib-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        ::setenv("OZ_UNIT_ROOT", m_root.c_str(), 1);
        std::filesystem::create_directories(m_root / "NAND Flash");
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing during teardown.
        std::filesystem::remove_all(m_root, ec);
    }

    static std::u16string Device(const std::string& name)
    {
        // Widens the name byte by byte, so only ASCII names come out right.
        return u"\\NAND Flash\\" + std::u16string(name.begin(), name.end());
    }
    // Writes the bytes into the flash folder and returns the device path that the section uses to
    // reach them.
    std::u16string Put(const std::string& name, const Bytes& bytes) const
    {
        std::ofstream(m_root / "NAND Flash" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return Device(name);
    }
    // Reads the whole file as bytes; a file that isn't there gives an empty vector.
    Bytes Read(const std::string& name) const
    {
        std::ifstream in(m_root / "NAND Flash" / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path m_root;
};

// ---- Static helpers ---------------------------------------------------------------------------

TEST(DibSectionTables, ColoursAndRowLengths)
{
    // Only 1, 2, 4 and 8 bits have a colour table. Depth 0, depth 3 and every direct depth give 0.
    const std::pair<int, int> colours[] = {{1, 2}, {2, 4},  {4, 16}, {8, 256}, {0, 0},
                                           {3, 0}, {16, 0}, {24, 0}, {32, 0}};
    for (auto [bits, n] : colours) EXPECT_EQ(CDibSection::ColorsForBitCount(bits), n) << bits;

    struct Row {
        int width, bits, bytes;
    };
    // Rows are padded to whole 4-byte words. For example, 33 × 1 bit is 33 bits, 5 bytes, padded
    // to 8; 5 × 16 is 10 bytes, padded to 12; 3 × 24 is 9 bytes, padded to 12.
    const Row rows[] = {{1, 1, 4},   {32, 1, 4},  {33, 1, 8},      {5, 4, 4},  {9, 4, 8}, {5, 8, 8},
                        {3, 24, 12}, {5, 16, 12}, {800, 16, 1600}, {1, 32, 4}, {0, 8, 0}};
    for (const Row& r : rows)
        EXPECT_EQ(CDibSection::BytesPerLine(r.width, r.bits), r.bytes) << r.width << " x " << r.bits;
}

TEST(DibSectionTables, HalftonePalette)
{
    // Requests of 0, −1 and 257 all give 256 entries, while 20 and 1 give as many as asked.
    const std::pair<int, UINT> counts[] = {{256, 256}, {0, 256}, {-1, 256}, {257, 256}, {20, 20}, {1, 1}};
    CPalette palette;
    for (auto [asked, made] : counts) {
        // The handle from before the call, which the check below expects to be deleted once the
        // palette is made anew.
        const auto previous = static_cast<HPALETTE>(palette);
        ASSERT_TRUE(CDibSection::CreateHalftonePalette(&palette, asked));
        EXPECT_EQ(palette.GetPaletteEntries(0, 0, nullptr), made) << asked;
        // The palette object is filled anew; what it held before is gone.
        if (previous != nullptr) {
            EXPECT_EQ(GetPaletteEntries(previous, 0, 0, nullptr), 0u);
        }
    }
    ASSERT_TRUE(CDibSection::CreateHalftonePalette(&palette, 256));
    PALETTEENTRY e[256];
    ASSERT_EQ(palette.GetPaletteEntries(0, 256, e), 256u);
    struct Expect {
        int index;
        BYTE r, g, b;
    };
    // Entries 0 to 15 are a fixed set. Entries 16 to 231 are a 6 × 6 × 6 cube in steps of 51 at
    // index 16 + r + 6g + 36b, so 17 is red 51, 22 is green 51, 52 is blue 51 and 231 is white.
    // Entries 232 to 255 are a grey ramp of (i − 232) × 255 / 23: 243 gives 2805 / 23 = 121, and
    // 244 gives 3060 / 23 = 133.
    const Expect expected[] = {{0, 0, 0, 0},         {1, 255, 255, 255},   {6, 255, 0, 255},    {8, 128, 0, 0},
                               {15, 192, 192, 192},  {16, 0, 0, 0},        {17, 51, 0, 0},      {22, 0, 51, 0},
                               {52, 0, 0, 51},       {231, 255, 255, 255}, {232, 0, 0, 0},      {233, 11, 11, 11},
                               {243, 121, 121, 121}, {244, 133, 133, 133}, {255, 255, 255, 255}};
    for (const Expect& x : expected) {
        EXPECT_EQ(e[x.index].peRed, x.r) << x.index;
        EXPECT_EQ(e[x.index].peGreen, x.g) << x.index;
        EXPECT_EQ(e[x.index].peBlue, x.b) << x.index;
        EXPECT_EQ(e[x.index].peFlags, 0) << x.index;
    }
    // With no palette object to fill, the call is refused.
    EXPECT_FALSE(CDibSection::CreateHalftonePalette(nullptr, 16));

    HDC screen = GetDC(nullptr);
    // This screen is not a palette device, and neither is a null DC.
    EXPECT_FALSE(CDibSection::IsPaletteDevice(CDC::FromHandle(screen)));
    ReleaseDC(nullptr, screen);
    EXPECT_FALSE(CDibSection::IsPaletteDevice(nullptr));
}

// ---- Copies of bitmaps ------------------------------------------------------------------------

TEST_F(DibSectionTest, ACompatibleBitmapBecomesATopDownSectionOfTheDisplayDepth)
{
    HDC screen = GetDC(nullptr);
    // A compatible bitmap takes the display's format, which the checks below expect to be 16 bits.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 5, 3);
    ReleaseDC(nullptr, screen);
    // Colours exact in 5-6-5 and in 5-5-5.
    const auto colour = [](int x, int y) { return RGB(static_cast<BYTE>(40 * x), static_cast<BYTE>(64 * y), 248); };
    {
        Selected canvas(bitmap);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) SetPixel(canvas.dc(), x, y, colour(x, y));
    }

    CDibSection dib;
    // No palette is given, so the copy's colours come from the bitmap itself.
    ASSERT_TRUE(dib.SetBitmap(bitmap, nullptr));
    const BITMAPINFOHEADER& h = dib.GetBitmapInfo()->bmiHeader;
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 5);
    // A negative height: the copy is top-down.
    EXPECT_EQ(h.biHeight, -3);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 16);
    EXPECT_EQ(h.biCompression, BI_RGB);
    // 5 pixels × 2 bytes = 10 bytes, padded to 12, times 3 rows gives 36.
    EXPECT_EQ(h.biSizeImage, 36u);
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_EQ(dib.GetSize(), CSize(5, 3));
    const auto* bits = static_cast<const uint8_t*>(dib.GetBits());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const COLORREF c = colour(x, y);
            // A 16-bit BI_RGB section is 5-5-5 with red in bits 10 to 14. Pixel (1, 1) has red 40
            // >> 3 = 5, green 64 >> 3 = 8 and blue 248 >> 3 = 31, so it is (5 << 10) | (8 << 5) |
            // 31 = 5407.
            const int expected = ((GetRValue(c) >> 3) << 10) | ((GetGValue(c) >> 3) << 5) | (GetBValue(c) >> 3);
            // Row y starts at byte 12 × y with no flip, because the copy is top-down.
            const uint8_t* p = bits + 12 * y + 2 * x;
            EXPECT_EQ(p[0] | (p[1] << 8), expected) << x << ", " << y;
        }
    // The copy is the section's own: the bitmap may go.
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_NE(dib.GetBits(), nullptr);
}

TEST_F(DibSectionTest, APaletteSectionKeepsItsColoursAndIndices)
{
    // Bottom-up, 8 bits, 256 distinct colours; the copy is top-down.
    const Info info = MakeInfo(7, 3, 8);
    // i × 37 + 11 gives neighbouring bytes different indices, so a row out of place would show.
    Source source(info, [](size_t i) { return static_cast<uint8_t>(i * 37 + 11); });
    const Bytes before = source.Pixels();

    CDibSection dib;
    ASSERT_TRUE(dib.SetBitmap(source.get(), nullptr));
    EXPECT_EQ(dib.GetBitmapInfo()->bmiHeader.biHeight, -3);
    EXPECT_EQ(dib.GetBitmapInfo()->bmiHeader.biBitCount, 8);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(TableEntry(dib, i), info.colours[i]) << i;
    const Bytes copied = SectionPixels(dib);
    const int stride = CDibSection::BytesPerLine(7, 8);
    // The row length for 7 pixels at 8 bits is 8. Source row 2 − y lands in copied row y, turning
    // 3 bottom-up rows into top-down ones.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(copied[y * stride + x], before[(2 - y) * stride + x]) << x << ", " << y;
    // Reading the colours borrowed the first pixel and gave it back.
    EXPECT_EQ(source.Pixels(), before);
}

TEST_F(DibSectionTest, AMonochromeBitmapGetsBlackAndWhite)
{
    const uint8_t rows[4] = {0xA5, 0x00, 0x3C, 0x00};  // 8 pixels a row, rows padded to 2 bytes
    // CreateBitmap rows are padded to 2 bytes and the section's rows to 4, so row 1 moves from
    // byte 2 to byte 4.
    HBITMAP bitmap = CreateBitmap(8, 2, 1, 1, rows);
    CDibSection dib;
    ASSERT_TRUE(dib.SetBitmap(bitmap, nullptr));
    EXPECT_EQ(dib.GetBitmapInfo()->bmiHeader.biBitCount, 1);
    EXPECT_EQ(TableEntry(dib, 0), (RGBQUAD{0, 0, 0, 0}));
    EXPECT_EQ(TableEntry(dib, 1), (RGBQUAD{255, 255, 255, 0}));
    const Bytes bits = SectionPixels(dib);
    // Two rows of 4 bytes each.
    ASSERT_EQ(bits.size(), 8u);
    EXPECT_EQ(bits[0], 0xA5);
    EXPECT_EQ(bits[4], 0x3C);
    DeleteObject(bitmap);
}

TEST_F(DibSectionTest, FailedCopiesLeaveTheSectionEmpty)
{
    Source taken(MakeInfo(4, 4, 24));
    // The section stays selected in this DC for the whole test, so SetBitmap cannot select it into
    // a DC of its own.
    Selected elsewhere(taken.get());
    HBITMAP deleted = CreateBitmap(4, 4, 1, 16, nullptr);
    // A handle to a bitmap that has already been deleted.
    DeleteObject(deleted);

    struct Case {
        const char* what;
        HBITMAP bitmap;
    };
    const Case cases[] = {{"no bitmap", nullptr}, {"deleted bitmap", deleted}, {"selected in another DC", taken.get()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDibSection dib;
        Source good(MakeInfo(2, 2, 24));
        // Each case starts from a good copy, so ExpectEmpty shows that the failure itself emptied
        // the section.
        ASSERT_TRUE(dib.SetBitmap(good.get(), nullptr));
        EXPECT_FALSE(dib.SetBitmap(c.bitmap, nullptr));
        ExpectEmpty(dib);
    }
    CDibSection dib;
    // Both lookups, by number and by name, are expected to fail and leave the section empty.
    EXPECT_FALSE(dib.SetBitmapFromResource(101));
    EXPECT_FALSE(dib.SetBitmapFromResource(u"IDB_WALLPAPER"));
    ExpectEmpty(dib);
}

// ---- Sections from pixels ---------------------------------------------------------------------

TEST_F(DibSectionTest, SectionsFromHeaderAndPixels)
{
    CDibSection dib;
    // Image size 0: the rows are counted from the header.
    Info rgb = MakeInfo(3, 2, 24);
    // 3 pixels × 3 bytes = 9, padded to 12, so each row ends in 3 zero bytes.
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0};
    ASSERT_TRUE(dib.SetBitmapBits(rgb.get(), pixels.data()));
    EXPECT_EQ(SectionPixels(dib), pixels);
    EXPECT_EQ(dib.GetHeight(), 2);

    // A declared size larger than the section: no more than the section is taken.
    rgb.header.biSizeImage = 1 << 20;
    Bytes big(1 << 20, 0x77);
    ASSERT_TRUE(dib.SetBitmapBits(rgb.get(), big.data()));
    // Byte 23 is the last byte of the 2 × 12-byte section: no more than the section's size is
    // copied from the megabyte.
    EXPECT_EQ(static_cast<const uint8_t*>(dib.GetBits())[23], 0x77);

    // With a colour table.
    const Info grey = MakeInfo(4, -2, 4);
    // 4 pixels × 4 bits = 2 bytes, padded to 4. The height of −2 makes this a top-down section.
    const Bytes nibbles = {0x01, 0x23, 0, 0, 0x45, 0x67, 0, 0};
    ASSERT_TRUE(dib.SetBitmapBits(grey.get(), nibbles.data()));
    EXPECT_EQ(std::memcmp(dib.GetBits(), nibbles.data(), nibbles.size()), 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(TableEntry(dib, i), grey.colours[i]) << i;

    struct Case {
        const char* what;
        const BITMAPINFO* info;
        const void* bits;
    };
    Info longHeader = MakeInfo(2, 2, 24);
    // Only a 40-byte header is accepted, so 108 is refused.
    longHeader.header.biSize = 108;
    Info odd = MakeInfo(2, 2, 24);
    odd.header.biBitCount = 7;
    // A width of zero is refused.
    Info wide = MakeInfo(0, 2, 24);
    const Case failures[] = {{"no header", nullptr, pixels.data()},
                             {"no pixels", rgb.get(), nullptr},
                             {"longer header", longHeader.get(), pixels.data()},
                             {"no such depth", odd.get(), pixels.data()},
                             {"no width", wide.get(), pixels.data()}};
    for (const Case& c : failures) {
        SCOPED_TRACE(c.what);
        // Each failure starts from a good section, so ExpectEmpty shows that the failure emptied
        // it.
        ASSERT_TRUE(dib.SetBitmapBits(grey.get(), nibbles.data()));
        EXPECT_FALSE(dib.SetBitmapBits(c.info, c.bits));
        ExpectEmpty(dib);
    }
}

// ---- Colour tables and palettes ---------------------------------------------------------------

TEST_F(DibSectionTest, ColoursAreReadBackThroughADeviceContext)
{
    struct Case {
        const char* what;
        int bits, height, clrUsed;
        UINT first, count, result;
    };
    // A count past the table, or past biClrUsed, is cut to the entries that exist: 256 at most for
    // 8 bits, 5 when 5 are used, and 2 for 1 bit.
    const Case cases[] = {
        {"8 bits top-down", 8, -3, 0, 0, 256, 256},
        {"8 bits bottom-up", 8, 3, 0, 0, 256, 256},
        {"from index 10", 8, 3, 0, 10, 20, 20},
        {"more than there are", 8, 3, 0, 0, 300, 256},
        {"colours used", 8, 3, 5, 0, 256, 5},
        {"4 bits bottom-up", 4, 3, 0, 0, 16, 16},
        {"1 bit", 1, -2, 0, 0, 256, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Info info = MakeInfo(9, c.height, c.bits);
        info.header.biClrUsed = static_cast<DWORD>(c.clrUsed);
        // The fill starts at 0x5A and wraps around past 255.
        Source source(info, [](size_t i) { return static_cast<uint8_t>(0x5A + i); });
        const Bytes before = source.Pixels();
        Selected dc(source.get());
        RGBQUAD out[300];
        CDibSection reader;
        // Returns the number of entries copied and fills out starting from entry first.
        ASSERT_EQ(reader.ReadColorTable(dc.dc(), c.first, c.count, out), c.result);
        for (UINT i = c.first; i < c.result; ++i) EXPECT_EQ(out[i - c.first], info.colours[i]) << i;
        // Reading the table must leave every pixel as it was.
        EXPECT_EQ(source.Pixels(), before);
    }

    RGBQUAD out[4];
    CDibSection reader;
    Source direct(MakeInfo(2, 2, 16));
    Selected sixteen(direct.get());
    // A 16-bit section has no colour table, so nothing is read.
    EXPECT_EQ(reader.ReadColorTable(sixteen.dc(), 0, 4, out), 0u);
    HDC screen = GetDC(nullptr);
    HBITMAP plain = CreateCompatibleBitmap(screen, 2, 2);
    ReleaseDC(nullptr, screen);
    {
        Selected device(plain);
        // A bitmap in the display's format has none either.
        EXPECT_EQ(reader.ReadColorTable(device.dc(), 0, 4, out), 0u);
    }
    DeleteObject(plain);
}

TEST_F(DibSectionTest, PalettesAndColourTables)
{
    const Info info = MakeInfo(4, 4, 8);
    Source source(info, [](size_t) { return 0; });
    CDibSection dib;
    ASSERT_TRUE(dib.SetBitmap(source.get(), nullptr));

    // Laid out like LOGPALETTE, with room for 257 entries, one past the limit, so a count up to
    // 257 never reads past the struct.
    struct {
        WORD version = 0x300;
        WORD count = 3;
        PALETTEENTRY entries[257]{};
    } log;
    log.entries[0] = {10, 20, 30, 0};
    log.entries[1] = {40, 50, 60, 0};
    log.entries[2] = {70, 80, 90, 0};
    auto* logPalette = reinterpret_cast<LOGPALETTE*>(&log);
    // PALETTEENTRY holds red, green, blue and flags, while RGBQUAD holds blue, green, red and
    // reserved, so {10, 20, 30} becomes {30, 20, 10}.
    ASSERT_TRUE(dib.SetLogPalette(logPalette));
    EXPECT_EQ(TableEntry(dib, 0), (RGBQUAD{30, 20, 10, 0}));
    EXPECT_EQ(TableEntry(dib, 2), (RGBQUAD{90, 80, 70, 0}));
    // Only the counted entries are written, so entry 3 keeps its colour.
    EXPECT_EQ(TableEntry(dib, 3), info.colours[3]);
    // Counts of 0 and 257 are refused, and the table stays as it was set.
    for (WORD bad : {WORD{0}, WORD{257}}) {
        log.count = bad;
        EXPECT_FALSE(dib.SetLogPalette(logPalette)) << bad;
        EXPECT_EQ(TableEntry(dib, 0), (RGBQUAD{30, 20, 10, 0}));
    }
    EXPECT_FALSE(dib.SetLogPalette(nullptr));

    // A palette object: its entries become the table's.
    log.count = 2;
    log.entries[0] = {1, 2, 3, 0};
    log.entries[1] = {4, 5, 6, 0};
    CPalette palette;
    ASSERT_TRUE(palette.CreatePalette(logPalette));
    // The palette object's two entries overwrite table entries 0 and 1. Entry 2 keeps 90, 80, 70
    // from the earlier log palette.
    ASSERT_TRUE(dib.SetPalette(&palette));
    EXPECT_EQ(TableEntry(dib, 0), (RGBQUAD{3, 2, 1, 0}));
    EXPECT_EQ(TableEntry(dib, 1), (RGBQUAD{6, 5, 4, 0}));
    EXPECT_EQ(TableEntry(dib, 2), (RGBQUAD{90, 80, 70, 0}));
    EXPECT_FALSE(dib.SetPalette(nullptr));

    // A palette given with the bitmap is taken over the same way.
    CDibSection withPalette;
    ASSERT_TRUE(withPalette.SetBitmap(source.get(), &palette));
    EXPECT_EQ(TableEntry(withPalette, 1), (RGBQUAD{6, 5, 4, 0}));
    EXPECT_EQ(TableEntry(withPalette, 2), info.colours[2]);
    // The caller's palette is copied, never taken: it outlives the section's own.
    withPalette.DeleteObject();
    EXPECT_EQ(palette.GetPaletteEntries(0, 0, nullptr), 2u);
    CPalette none;
    // A CPalette with no handle is refused.
    EXPECT_FALSE(dib.SetPalette(&none));

    // A section without colour table takes a palette but has no table to write.
    CDibSection rgb;
    Source deep(MakeInfo(2, 2, 24));
    ASSERT_TRUE(rgb.SetBitmap(deep.get(), nullptr));
    log.count = 2;
    // A 24-bit section takes a log palette without error, even though it has no table.
    EXPECT_TRUE(rgb.SetLogPalette(logPalette));
    const RGBQUAD one{1, 1, 1, 0};
    // With no table to write, the write is refused.
    EXPECT_FALSE(rgb.SetColorTable(1, &one));
    // CreatePalette succeeds for a section without a table; only an empty section makes it fail.
    EXPECT_TRUE(rgb.CreatePalette());
    CDibSection empty;
    EXPECT_FALSE(empty.CreatePalette());
}

TEST_F(DibSectionTest, ColourTableWritesStopAtTheLimit)
{
    // 257 distinct colours, so the check can tell which one landed in each slot.
    RGBQUAD colours[257];
    for (int i = 0; i < 257; ++i) colours[i] = RGBQUAD{9, 9, static_cast<BYTE>(i), 0};

    CDibSection four;
    Info info = MakeInfo(2, 2, 4);
    const Bytes pixels(8, 0);
    ASSERT_TRUE(four.SetBitmapBits(info.get(), pixels.data()));
    // A count of 0, a null table and a count of 257 are each refused.
    EXPECT_FALSE(four.SetColorTable(0, colours));
    EXPECT_FALSE(four.SetColorTable(4, nullptr));
    EXPECT_FALSE(four.SetColorTable(257, colours));
    // A count of 20 on a 16-entry table writes 16 entries and still succeeds.
    ASSERT_TRUE(four.SetColorTable(20, colours));
    EXPECT_EQ(TableEntry(four, 15), colours[15]);
    // The room after the 16 entries of a 4-bit table stays untouched.
    EXPECT_EQ(TableEntry(four, 16), (RGBQUAD{0, 0, 0, 0}));

    CDibSection used;
    Info fewer = MakeInfo(2, 2, 8);
    // biClrUsed of 2 bounds the table, so a count of 5 writes only entries 0 and 1, and entry 2
    // keeps its colour.
    fewer.header.biClrUsed = 2;
    ASSERT_TRUE(used.SetBitmapBits(fewer.get(), pixels.data()));
    ASSERT_TRUE(used.SetColorTable(5, colours));
    EXPECT_EQ(TableEntry(used, 1), colours[1]);
    EXPECT_EQ(TableEntry(used, 2), fewer.colours[2]);
}

TEST_F(DibSectionTest, AColourTableChangeReachesTheFileNotTheSection)
{
    const Info info = MakeInfo(2, 2, 8);
    const Bytes pixels(8, 0);  // every pixel index 0
    CDibSection dib;
    ASSERT_TRUE(dib.SetBitmapBits(info.get(), pixels.data()));
    const RGBQUAD red{0, 0, 255, 0};
    // A count of 1 makes entry 0 red in the stored table.
    ASSERT_TRUE(dib.SetColorTable(1, &red));

    CDC* dc = dib.GetMemoryDC(nullptr, FALSE);
    ASSERT_NE(dc, nullptr);
    const COLORREF shown = dc->GetPixel(0, 0);
    // The memory DC still shows entry 0's old colour, so the drawn section's own table did not
    // change.
    EXPECT_EQ(shown, RGB(info.colours[0].rgbRed, info.colours[0].rgbGreen, info.colours[0].rgbBlue));
    EXPECT_TRUE(dib.ReleaseMemoryDC());

    ASSERT_TRUE(dib.Save(Device("table.bmp").c_str()));
    const Bytes file = Read("table.bmp");
    // The 14 + 40 header bytes plus the first table entry.
    ASSERT_GE(file.size(), 58u);
    EXPECT_EQ(Get32(file, 54), 0x00FF0000u);  // blue 0, green 0, red 255, 0
}

// ---- Drawing and the memory DC ----------------------------------------------------------------

TEST_F(DibSectionTest, DrawingCopiesAndStretchesTheWholeSection)
{
    // 2 × 2, 24 bits, top-down: red, green / blue, white.
    Info info = MakeInfo(2, -2, 24);
    // Each row is two 3-byte pixels stored blue, green, red, then padded from 6 to 8 bytes.
    const Bytes pixels = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
    CDibSection dib;
    ASSERT_TRUE(dib.SetBitmapBits(info.get(), pixels.data()));

    // The caller's side is all framework objects: a memory CDC holding a CBitmap.
    CDC canvas;
    ASSERT_TRUE(canvas.CreateCompatibleDC(nullptr));
    CBitmap target;
    {
        HDC screen = GetDC(nullptr);
        ASSERT_TRUE(target.CreateCompatibleBitmap(CDC::FromHandle(screen), 6, 6));
        ReleaseDC(nullptr, screen);
    }
    CBitmap* previous = canvas.SelectObject(&target);
    ASSERT_NE(previous, nullptr);
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255), white = RGB(255, 255, 255);

    // Drawn at (1, 2), the 2 × 2 image covers x 1 to 2 and y 2 to 3. Pixel (3, 2) stays black from
    // the new bitmap.
    ASSERT_TRUE(dib.Draw(&canvas, 1, 2, FALSE));
    EXPECT_EQ(canvas.GetPixel(1, 2), red);
    EXPECT_EQ(canvas.GetPixel(2, 2), green);
    EXPECT_EQ(canvas.GetPixel(1, 3), blue);
    EXPECT_EQ(canvas.GetPixel(2, 3), white);
    EXPECT_EQ(canvas.GetPixel(3, 2), RGB(0, 0, 0));

    // Stretching 2 × 2 to 4 × 4 from (2, 2) gives each source pixel a 2 × 2 block: red over x 2 to
    // 3, green at x 4 to 5, blue at y 4 to 5, and white at (4 to 5, 4 to 5).
    ASSERT_TRUE(dib.Stretch(&canvas, 2, 2, 4, 4, FALSE));
    EXPECT_EQ(canvas.GetPixel(3, 3), red);
    EXPECT_EQ(canvas.GetPixel(4, 3), green);
    EXPECT_EQ(canvas.GetPixel(3, 4), blue);
    EXPECT_EQ(canvas.GetPixel(5, 5), white);

    // While the caller holds the memory DC, drawing goes through it.
    CDC* memory = dib.GetMemoryDC(&canvas, TRUE);
    ASSERT_NE(memory, nullptr);
    const HDC first = memory->GetSafeHdc();
    EXPECT_EQ(memory->GetPixel(1, 1), white);
    // TRUE keeps the memory DC after the call, and with it held, Draw copies from that DC.
    EXPECT_TRUE(dib.Draw(&canvas, 0, 0, TRUE));
    EXPECT_EQ(memory->GetPixel(0, 0), red);
    EXPECT_EQ(canvas.GetPixel(0, 0), red);
    // Asking again gives a new DC; the old one is gone.
    CDC* again = dib.GetMemoryDC(nullptr, FALSE);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetPixel(first, 0, 0), CLR_INVALID);
    EXPECT_EQ(again->GetPixel(0, 1), blue);
    EXPECT_TRUE(dib.ReleaseMemoryDC());
    EXPECT_EQ(again->GetSafeHdc(), nullptr);
    // A release with no DC held still returns true.
    EXPECT_TRUE(dib.ReleaseMemoryDC());
    // Emptying the section with its DC held lets go of both.
    ASSERT_NE(dib.GetMemoryDC(nullptr, FALSE), nullptr);
    dib.DeleteObject();
    ExpectEmpty(dib);

    // An empty section draws nothing and returns false.
    EXPECT_FALSE(dib.Draw(&canvas, 0, 0, FALSE));
    EXPECT_FALSE(dib.Stretch(&canvas, 0, 0, 4, 4, FALSE));
    EXPECT_EQ(dib.GetMemoryDC(nullptr, FALSE), nullptr);
    canvas.SelectObject(previous);
}

TEST_F(DibSectionTest, DrawingNeedsATargetAndASectionFreeToSelect)
{
    const Info info = MakeInfo(2, 2, 24);
    const Bytes pixels(16, 0xFF);  // white: exact at any display depth
    CDibSection dib;
    ASSERT_TRUE(dib.SetBitmapBits(info.get(), pixels.data()));
    // A null target and a CDC with no DC attached both make drawing fail.
    EXPECT_FALSE(dib.Draw(nullptr, 0, 0, FALSE));
    CDC unattached;
    EXPECT_FALSE(dib.Stretch(&unattached, 0, 0, 4, 4, FALSE));

    // A section is a drawing object: the caller may select it like any bitmap, and while it sits
    // in the caller's DC it cannot be drawn through a memory DC of its own.
    CDC holder;
    ASSERT_TRUE(holder.CreateCompatibleDC(nullptr));
    // The section is a CGdiObject, so the framework's SelectObject takes it like any bitmap.
    CGdiObject* previous = holder.SelectObject(static_cast<CGdiObject*>(&dib));
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(holder.GetPixel(1, 1), RGB(255, 255, 255));
    HDC screen = GetDC(nullptr);
    HBITMAP target = CreateCompatibleBitmap(screen, 4, 4);
    ReleaseDC(nullptr, screen);
    {
        Selected canvas(target);
        EXPECT_EQ(dib.GetMemoryDC(nullptr, FALSE), nullptr);
        EXPECT_FALSE(dib.Draw(canvas.cdc(), 0, 0, FALSE));
        holder.SelectObject(previous);
        // Once holder puts its old object back, the same Draw succeeds and paints white.
        EXPECT_TRUE(dib.Draw(canvas.cdc(), 0, 0, FALSE));
        EXPECT_EQ(canvas.cdc()->GetPixel(1, 1), RGB(255, 255, 255));
    }
    DeleteObject(target);
}

TEST_F(DibSectionTest, DestroyingTheSectionLetsGoOfItsBitmapAndMemoryDc)
{
    const Info info = MakeInfo(3, 3, 8);
    const Bytes pixels(12, 1);
    HBITMAP handle = nullptr;
    HDC memory = nullptr;
    {
        CDibSection dib;
        ASSERT_TRUE(dib.SetBitmapBits(info.get(), pixels.data()));
        // The HBITMAP conversion keeps the handle, so it can be checked after the section is gone.
        handle = dib;
        // Held at destruction: the bitmap is selected there, and a selected bitmap cannot be
        // deleted.
        CDC* dc = dib.GetMemoryDC(nullptr, TRUE);
        ASSERT_NE(dc, nullptr);
        memory = dc->GetSafeHdc();
        BITMAP bm{};
        ASSERT_NE(GetObject(handle, sizeof bm, &bm), 0);
    }
    BITMAP bm{};
    // GetObject returning 0 shows the bitmap was deleted, and CLR_INVALID from GetPixel shows the
    // memory DC was deleted too.
    EXPECT_EQ(GetObject(handle, sizeof bm, &bm), 0);
    EXPECT_EQ(GetPixel(memory, 0, 0), CLR_INVALID);
}

// ---- Files ------------------------------------------------------------------------------------

TEST_F(DibSectionTest, SavedFilesAreReadBackExactly)
{
    struct Case {
        const char* what;
        int bits, width, height;
    };
    const Case cases[] = {{"8 bits bottom-up", 8, 5, 3}, {"8 bits top-down", 8, 6, -2}, {"4 bits", 4, 7, 3},
                          {"1 bit", 1, 13, 2},           {"24 bits", 24, 3, 3},         {"16 bits top-down", 16, 5, -4},
                          {"32 bits", 32, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Info info = MakeInfo(c.width, c.height, c.bits);
        const int rows = c.height < 0 ? -c.height : c.height;
        // The padded row length times the rows. For example, 5 × 8 bits is padded to 8 bytes,
        // times 3 rows gives 24.
        const size_t size = static_cast<size_t>(CDibSection::BytesPerLine(c.width, c.bits)) * rows;
        Bytes pixels(size);
        for (size_t i = 0; i < size; ++i) pixels[i] = static_cast<uint8_t>(i * 29 + 3);
        Info withSize = info;
        withSize.header.biSizeImage = static_cast<DWORD>(size);
        CDibSection dib;
        ASSERT_TRUE(dib.SetBitmapBits(withSize.get(), pixels.data()));
        ASSERT_TRUE(dib.Save(Device("round.bmp").c_str()));

        const Bytes file = Read("round.bmp");
        const int n = CDibSection::ColorsForBitCount(c.bits);
        // The file holds a 14-byte file header, the 40-byte info header, 4n table bytes and 4 zero
        // bytes, then the pixels, so the pixels start at 58 + 4n. For 8 bits that is 58 + 1024 =
        // 1082, and with 24 pixel bytes the file is 1106 bytes.
        const size_t offset = 58 + 4 * static_cast<size_t>(n);
        ASSERT_EQ(file.size(), offset + size);
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        // bfSize is the whole file, the reserved fields are zero, and bfOffBits points at the
        // pixels.
        EXPECT_EQ(Get32(file, 2), offset + size);
        EXPECT_EQ(Get32(file, 6), 0u);
        EXPECT_EQ(Get32(file, 10), offset);
        EXPECT_EQ(std::memcmp(file.data() + 14, &withSize.header, 40), 0);  // negative heights kept
        EXPECT_EQ(std::memcmp(file.data() + 54, info.colours, 4 * static_cast<size_t>(n)), 0);
        // The four bytes just before the pixels are zero.
        EXPECT_EQ(Get32(file, offset - 4), 0u);
        EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), file.begin() + static_cast<long>(offset)));

        CDibSection read;
        ASSERT_TRUE(read.Load(Device("round.bmp").c_str()));
        // The header and table read back must equal the saved section's.
        EXPECT_EQ(std::memcmp(read.GetBitmapInfo(), dib.GetBitmapInfo(), 40 + 4 * static_cast<size_t>(n)), 0);
        EXPECT_EQ(SectionPixels(read), pixels);
        ASSERT_TRUE(read.Save(Device("again.bmp").c_str()));
        // Saving the loaded section again reproduces the first file byte for byte.
        EXPECT_EQ(Read("again.bmp"), file);
    }
}

TEST_F(DibSectionTest, AnImageSizeOfZeroStillSavesEveryRow)
{
    const Info info = MakeInfo(3, 2, 24);
    const Bytes pixels(24, 0x42);
    CDibSection dib;
    ASSERT_TRUE(dib.SetBitmapBits(info.get(), pixels.data()));
    ASSERT_EQ(dib.GetBitmapInfo()->bmiHeader.biSizeImage, 0u);
    ASSERT_TRUE(dib.Save(Device("zero.bmp").c_str()));
    const Bytes file = Read("zero.bmp");
    // 54 header bytes, 4 zero bytes and 24 pixel bytes make 82, so the last pixel byte is at 81.
    ASSERT_EQ(file.size(), 58u + 24u);
    EXPECT_EQ(Get32(file, 2), 82u);
    EXPECT_EQ(file[81], 0x42);
    CDibSection read;
    ASSERT_TRUE(read.Load(Device("zero.bmp").c_str()));
    EXPECT_EQ(SectionPixels(read), pixels);
}

TEST_F(DibSectionTest, BadFilesAreRefusedAndTheHeldSectionStays)
{
    // A valid 8-bit file with a short colour table (colours used 4): 14 + 40 + 16 + 8 pixel bytes.
    Bytes good(14 + 40 + 16 + 8, 0);
    good[0] = 'B';
    good[1] = 'M';
    Put32(good, 2, static_cast<uint32_t>(good.size()));
    // bfOffBits is 70 = 14 + 40 + 16. Load follows it, so this file needs no zero gap before the
    // pixels.
    Put32(good, 10, 70);
    Put32(good, 14, 40);
    // Width 4, height 2, one plane and 8 bits. biClrUsed at byte 46 is 4.
    Put32(good, 18, 4);
    Put32(good, 22, 2);
    good[26] = 1;
    good[28] = 8;
    Put32(good, 46, 4);
    // Entry 3 is bytes 66 to 69, which hold 192, 208, 224 and 240.
    for (int i = 0; i < 16; ++i) good[54 + i] = static_cast<uint8_t>(i * 16);
    // Each 4-pixel row is already a whole word, and there are two rows.
    for (int i = 0; i < 8; ++i) good[70 + i] = static_cast<uint8_t>(i % 4);
    {
        CDibSection dib;
        ASSERT_TRUE(dib.Load(Put("good.bmp", good).c_str()));
        EXPECT_EQ(dib.GetWidth(), 4);
        EXPECT_EQ(TableEntry(dib, 3), (RGBQUAD{192, 208, 224, 240}));
    }

    const auto with = [&](const std::function<void(Bytes&)>& change) {
        Bytes b = good;
        change(b);
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // The cuts fall inside each part: 13 is short of the 14-byte file header, 50 is inside the
    // info header, 60 is inside the table that ends at 70, and 75 is inside the pixels that end at
    // 78.
    const Case cases[] = {
        {"empty", {}},
        {"short file header", Bytes(good.begin(), good.begin() + 13)},
        {"not BM", with([](Bytes& b) { b[1] = 'X'; })},
        {"short info header", Bytes(good.begin(), good.begin() + 50)},
        {"longer info header", with([](Bytes& b) { Put32(b, 14, 108); })},
        {"short colour table", Bytes(good.begin(), good.begin() + 60)},
        {"short pixels", Bytes(good.begin(), good.begin() + 75)},
        {"size before the pixels", with([](Bytes& b) { Put32(b, 2, 70); })},
        {"size past the end", with([](Bytes& b) { Put32(b, 2, 0xFFFFFFF0u); })},
        {"pixels past the end", with([](Bytes& b) { Put32(b, 10, 0x7FFFFFF0u); })},
        {"no width", with([](Bytes& b) { Put32(b, 18, 0); })},
        {"no such depth", with([](Bytes& b) { b[28] = 7; })},
        {"run-length coded", with([](Bytes& b) { Put32(b, 30, 1); })},
        {"giant width", with([](Bytes& b) { Put32(b, 18, 0x7FFFFFFF); })},
    };
    const Info heldInfo = MakeInfo(2, 2, 24);
    const Bytes heldPixels(16, 0x99);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDibSection dib;
        ASSERT_TRUE(dib.SetBitmapBits(heldInfo.get(), heldPixels.data()));
        EXPECT_FALSE(dib.Load(Put("bad.bmp", c.bytes).c_str()));
        // Refused before anything was made, or while making it: never half a section.
        if (dib.GetSafeHandle() != nullptr) {
            EXPECT_EQ(dib.GetWidth(), 2);
        }
    }
    CDibSection dib;
    ASSERT_TRUE(dib.SetBitmapBits(heldInfo.get(), heldPixels.data()));
    EXPECT_FALSE(dib.Load(Device("missing.bmp").c_str()));
    EXPECT_FALSE(dib.Load(nullptr));
    EXPECT_EQ(dib.GetWidth(), 2);

    // Flipped bytes anywhere: a result, never a crash.
    unsigned seed = 11;
    // A fixed seed gives the same flips on every run. Each copy gets three flips, with the
    // position from the bits above bit 8 and the XOR value from the bits above bit 20.
    for (int n = 0; n < 300; ++n) {
        Bytes b = good;
        for (int k = 0; k < 3; ++k) {
            seed = seed * 1103515245u + 12345u;
            b[(seed >> 8) % b.size()] ^= static_cast<uint8_t>(seed >> 20);
        }
        CDibSection fuzzed;
        if (fuzzed.Load(Put("fuzz.bmp", b).c_str())) {
            // A load that reports success must also have pixel memory.
            EXPECT_NE(fuzzed.GetBits(), nullptr);
        }
    }
}

TEST_F(DibSectionTest, SaveFailures)
{
    const Bytes before(10, 0xAB);
    const std::u16string existing = Put("keep.bmp", before);
    CDibSection empty;
    // A failed save from an empty section leaves the existing file's bytes as they were.
    EXPECT_FALSE(empty.Save(existing.c_str()));
    EXPECT_EQ(Read("keep.bmp"), before);

    CDibSection dib;
    const Info info = MakeInfo(2, 2, 24);
    const Bytes pixels(16, 1);
    ASSERT_TRUE(dib.SetBitmapBits(info.get(), pixels.data()));
    EXPECT_FALSE(dib.Save(nullptr));
    EXPECT_FALSE(dib.Save(u""));
    // The folder "no" does not exist, so the file cannot be made.
    EXPECT_FALSE(dib.Save(u"\\NAND Flash\\no\\such.bmp"));
    // Writing over an existing file succeeds.
    EXPECT_TRUE(dib.Save(existing.c_str()));
}

}  // namespace
