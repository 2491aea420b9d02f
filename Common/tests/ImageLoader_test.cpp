// The picture loader on a private unit root: decoding sizes and limits, placement in the box,
// drawing, the view, rotation, the wallpaper file and every failure.
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "bmp_file.h"
#include "common.h"
#include "jpeg_files.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Rgb = std::array<uint8_t, 3>;
using ColourAt = std::function<Rgb(int x, int y)>;

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kGreen{0, 255, 0};
// Magenta also serves as the colour key: the transparent draws below leave its pixels out.
constexpr Rgb kMagenta{255, 0, 255};

// Packs a colour into RGB565 from the top 5, 6 and 5 bits of red, green and blue: kRed gives
// 0xF800, kGreen 0x07E0 and kBlue 0x001F.
constexpr uint16_t To565(Rgb c)
{
    return static_cast<uint16_t>(((c[0] & 0xF8) << 8) | ((c[1] & 0xFC) << 3) | (c[2] >> 3));
}

// Returns a colour function that ignores the position.
ColourAt Solid(Rgb c)
{
    return [c](int, int) { return c; };
}

// Adapts a colour function to the 0xRRGGBB form that the shared JPEG encoder takes.
Bytes EncodeJpeg(int width, int height, const ColourAt& colour)
{
    const auto rgb = [&](int x, int y) {
        const Rgb p = colour(x, y);
        return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    };
    return oz::test::EncodeJpeg(width, height, rgb, 95);
}

// Encodes through libpng's simplified API. The first call, with no buffer, only reports the size
// needed; the second writes into a buffer of that size. An empty result means one of the calls
// failed.
Bytes EncodePng(int width, int height, const ColourAt& colour)
{
    // Three bytes per pixel, rows top to bottom with no padding, which matches PNG_FORMAT_RGB with
    // a row stride of 0.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb p = colour(x, y);
            std::copy(p.begin(), p.end(), pixels.begin() + 3 * (static_cast<size_t>(y) * width + x));
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) return {};
    Bytes bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr)) return {};
    // The second call stores the size it actually wrote.
    bytes.resize(size);
    return bytes;
}

// Reads a little-endian 32-bit value; the top byte is widened first so the shift by 24 cannot
// overflow int.
uint32_t Get32(const Bytes& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// A bottom-up .bmp file of 24 bits, or of 8 bits with a grey colour table (index = grey level
// of the red channel), padded with zero bytes to `fileSize` when that is larger.
Bytes EncodeBmp(int width, int height, int bits, const ColourAt& colour, size_t fileSize = 0)
{
    std::vector<uint32_t> greys;
    // The grey table is built only for 8 bits: entry i repeats i in all three channels, so i = 128
    // gives 0x808080.
    for (uint32_t i = 0; bits == 8 && i < 256; ++i) greys.push_back(i * 0x010101);
    Bytes b = oz::bmp::EncodeBmp(width, height, bits, false, greys, [&](int x, int y) {
        const Rgb p = colour(x, y);
        // For 8 bits the red channel is the palette index; for 24 bits the colour is packed as
        // 0xRRGGBB.
        return bits == 8 ? uint32_t{p[0]} : static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
    });
    // Padding only grows the file; a smaller fileSize leaves the bytes as encoded.
    if (fileSize > b.size()) b.resize(fileSize, 0);
    return b;
}

// A memory DC over a top-down RGB565 DIB section whose pixels the test reads directly.
class Canvas {
public:
    // A negative height makes the section top-down, so row 0 is the top line as At reads it. The
    // three masks give the RGB565 layout that To565 produces.
    Canvas(int width, int height, uint16_t fill = 0) : m_width(width), m_height(height)
    {
        struct {
            BITMAPINFOHEADER header;
            DWORD masks[3];
        } info{};
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = width;
        info.header.biHeight = -height;
        info.header.biPlanes = 1;
        info.header.biBitCount = 16;
        info.header.biCompression = BI_BITFIELDS;
        info.masks[0] = 0xF800;
        info.masks[1] = 0x07E0;
        info.masks[2] = 0x001F;
        void* bits = nullptr;
        m_bitmap =
            CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
        m_bits = static_cast<uint16_t*>(bits);
        // DIB rows are padded to four bytes, so at two bytes per pixel the stride in pixels is the
        // width rounded up to even: a width of 5 has a stride of 6.
        m_stride = (width + 1) / 2 * 2;
        m_dc = CreateCompatibleDC(nullptr);
        // The previous object is kept so the destructor can select it back before the DC and the
        // bitmap are deleted.
        m_previous = SelectObject(m_dc, m_bitmap);
        Fill(fill);
    }
    ~Canvas()
    {
        SelectObject(m_dc, m_previous);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return m_dc; }
    uint16_t At(int x, int y) const { return m_bits[static_cast<size_t>(y) * m_stride + x]; }
    void Fill(uint16_t v)
    {
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) m_bits[static_cast<size_t>(y) * m_stride + x] = v;
    }
    // The smallest rectangle holding every pixel that is not `background`; empty when none.
    RECT Ink(uint16_t background) const
    {
        // Starts inverted, with left and top at the far edges and right and bottom at 0, so the
        // first inked pixel sets all four.
        RECT r{m_width, m_height, 0, 0};
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (At(x, y) != background) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        // right can only stay 0 when no pixel differed, since any ink makes it at least 1.
        if (r.right == 0) r = RECT{0, 0, 0, 0};
        return r;
    }
    bool Untouched(uint16_t background) const
    {
        const RECT r = Ink(background);
        return r.right == 0;
    }

private:
    int m_width;
    int m_height;
    int m_stride;
    HBITMAP m_bitmap = nullptr;
    HDC m_dc = nullptr;
    HGDIOBJ m_previous = nullptr;
    uint16_t* m_bits = nullptr;
};

::testing::AssertionResult SameRect(const RECT& actual, const RECT& expected)
{
    if (actual.left == expected.left && actual.top == expected.top && actual.right == expected.right &&
        actual.bottom == expected.bottom)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.left << ", " << actual.top << ")-(" << actual.right << ", "
                                         << actual.bottom << ") instead of (" << expected.left << ", " << expected.top
                                         << ")-(" << expected.right << ", " << expected.bottom << ")";
}

// Fixture that gives each test its own temporary folder as the unit root, with "NAND Flash" under
// it, and sets up COM on the test thread.
class PictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        // Uses TMPDIR when it is set and not empty, and /tmp otherwise; mkdtemp replaces the six X
        // characters in place.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/oz-pictures-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // The root is also published in OZ_UNIT_ROOT just below; files that Put writes under it
        // are then found by their device paths.
        m_root = pattern;
        ::setenv("OZ_UNIT_ROOT", m_root.c_str(), 1);
        std::filesystem::create_directories(m_root / "NAND Flash");
        // Init fails on a thread without COM, as LoadsNeedTheFactory shows, so COM is set up
        // before any loader is made.
        ASSERT_GE(CoInitializeEx(nullptr, COINIT_MULTITHREADED), 0);
    }

    void TearDown() override
    {
        // COM is released before the folder is removed; the error_code form keeps a failed removal
        // from throwing.
        CoUninitialize();
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }

    // Writes the file under "\NAND Flash\" and returns its device path.
    std::u16string Put(const std::string& name, const Bytes& bytes) const
    {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before any load.
        std::ofstream(Host(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return Device(name);
    }
    static std::u16string Device(const std::string& name)
    {
        // Widens each char on its own, which keeps ASCII names intact; every name used here is
        // ASCII.
        return u"\\NAND Flash\\" + std::u16string(name.begin(), name.end());
    }
    std::filesystem::path Host(const std::string& name) const { return m_root / "NAND Flash" / name; }
    Bytes Read(const std::string& name) const
    {
        std::ifstream in(Host(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path m_root;
};

// Reads a pixel from the loader's own RGB565 buffer: two bytes little-endian, rows exactly Width
// pixels long. Only JPEG-road loads fill this buffer.
uint16_t PixelAt(const CImageLoaderImpl& loader, int x, int y)
{
    const BYTE* p = loader.m_pPixels.get() + 2 * (static_cast<size_t>(y) * loader.m_ImageInfo.Width + x);
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// ---- Decoding sizes ---------------------------------------------------------------------------

TEST_F(PictureTest, JpegAtNaturalSizeIsHeldToTheLimitsWithAnEvenWidth)
{
    struct Case {
        int width, height;
        int decodedWidth, decodedHeight;  // 0: refused
    };
    // In these rows, pictures over 2400 wide or 1800 high are refused. A wider one is brought to
    // at most 1536 wide, and a square or taller one to at most 1152 high; the other side is scaled
    // and truncated, and the width is made even last. 2000 × 1800 gives 1536 × 1382, 1152 × 1153
    // gives 1151 wide, made 1150, and 3 × 3 gives 2 × 3.
    const Case cases[] = {
        {2400, 1800, 1536, 1152}, {2401, 1000, 0, 0},       {1000, 1801, 0, 0},      {2000, 1800, 1536, 1382},
        {1600, 1200, 1536, 1152}, {1200, 1600, 864, 1152},  {1000, 1500, 768, 1152}, {1800, 1800, 1152, 1152},
        {1537, 100, 1536, 99},    {1152, 1153, 1150, 1152}, {1201, 900, 1200, 900},  {3, 3, 2, 3},
        {800, 600, 800, 600},
    };
    CImageLoaderImpl loader;
    // Init with a null argument is enough for every test here.
    ASSERT_TRUE(loader.Init(nullptr));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // The same file name is rewritten for every case.
        const std::u16string path = Put("picture.jpg", EncodeJpeg(c.width, c.height, Solid(kWhite)));
        if (c.decodedWidth == 0) {
            EXPECT_FALSE(loader.LoadFile(path.c_str()));
            EXPECT_FALSE(loader.m_bLoaded);
            // A refused load also leaves no image object.
            EXPECT_FALSE(loader.m_pImage);
            continue;
        }
        ASSERT_TRUE(loader.LoadFile(path.c_str()));
        EXPECT_TRUE(loader.m_bLoaded);
        EXPECT_EQ(loader.m_ImageInfo.Width, static_cast<UINT>(c.decodedWidth));
        EXPECT_EQ(loader.m_ImageInfo.Height, static_cast<UINT>(c.decodedHeight));
        // The decoded image is RGB565, while the picture info keeps the file's own size and 24-bit
        // format.
        EXPECT_EQ(loader.m_ImageInfo.PixelFormat, PixelFormat16bppRGB565);
        EXPECT_EQ(loader.m_PictureInfo.Width, static_cast<UINT>(c.width));
        EXPECT_EQ(loader.m_PictureInfo.Height, static_cast<UINT>(c.height));
        EXPECT_EQ(loader.m_PictureInfo.PixelFormat, PixelFormat24bppRGB);
        EXPECT_NE(loader.m_pPixels, nullptr);
    }
}

TEST_F(PictureTest, LargeJpegReportsItsOwnSizeWhileTheReducedImageIsDrawn)
{
    CImageLoader loader;
    ASSERT_TRUE(loader.Init(nullptr));
    const std::u16string path = Put("big.jpg", EncodeJpeg(1600, 1200, Solid(kWhite)));
    ASSERT_TRUE(loader.LoadFile(path.c_str()));
    // GetImageInfo reports the picture's size and format, not those of the 1536 × 1152 image
    // decoded from it.
    EXPECT_EQ(loader.GetImageInfo()->Width, 1600u);
    EXPECT_EQ(loader.GetImageInfo()->Height, 1200u);
    EXPECT_EQ(loader.GetImageInfo()->PixelFormat, PixelFormat24bppRGB);

    Canvas canvas(1600, 1200);
    loader.Draw(canvas.dc(), 0, 0);
    // Draw puts the decoded image down at its own size.
    EXPECT_TRUE(SameRect(canvas.Ink(0), RECT{0, 0, 1536, 1152}));
    // The transparent form draws at the picture size, the reduced image stretched into it.
    canvas.Fill(0);
    loader.DrawTransparent(canvas.dc(), 0, 0);
    EXPECT_TRUE(SameRect(canvas.Ink(0), RECT{0, 0, 1600, 1200}));
}

TEST_F(PictureTest, TargetSizesAndZeroSizes)
{
    struct Case {
        int targetWidth, targetHeight;
        bool loads;
        int width, height;
    };
    // A target of 0 × 0 means the natural size. Otherwise the width is made even first, so 1
    // becomes 0 and is refused, like a height of 0 or a negative width. A 160 × 160 target gives a
    // 160 × 160 image with the picture placed inside it.
    const Case cases[] = {
        {321, 240, true, 320, 240},                          // the width is made even
        {160, 160, true, 160, 160}, {0, 0, true, 640, 480},  // 0: the natural size
        {1, 240, false, 0, 0},                               // even width 0
        {100, 0, false, 0, 0},      {-4, 100, false, 0, 0},
    };
    CImageLoaderImpl loader;
    ASSERT_TRUE(loader.Init(nullptr));
    const std::u16string path = Put("photo.jpg", EncodeJpeg(640, 480, Solid(kWhite)));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.targetWidth) + " x " + std::to_string(c.targetHeight));
        // ASSERT stops the test if a return value is wrong, so later cases do not run against a
        // stale image.
        ASSERT_EQ(loader.LoadFileScaled(path.c_str(), c.targetWidth, c.targetHeight), c.loads ? TRUE : FALSE);
        EXPECT_EQ(loader.m_bLoaded, c.loads ? TRUE : FALSE);
        if (!c.loads) continue;
        EXPECT_EQ(loader.m_ImageInfo.Width, static_cast<UINT>(c.width));
        EXPECT_EQ(loader.m_ImageInfo.Height, static_cast<UINT>(c.height));
        // The picture info keeps the file's 640 × 480 whatever the target.
        EXPECT_EQ(loader.m_PictureInfo.Width, 640u);
        EXPECT_EQ(loader.m_PictureInfo.Height, 480u);
    }

    // A 1 × 1 picture has no even width to decode into.
    const std::u16string dot = Put("dot.jpg", EncodeJpeg(1, 1, Solid(kWhite)));
    EXPECT_FALSE(loader.LoadFile(dot.c_str()));
    EXPECT_FALSE(loader.m_bLoaded);
}

TEST_F(PictureTest, PictureIsCentredInTheBoxAndTheRestStaysBlack)
{
    CImageLoaderImpl loader;
    ASSERT_TRUE(loader.Init(nullptr));

    // 640 × 480 into 160 × 160: 160 × 120 from row 20 to row 139.
    ASSERT_TRUE(loader.LoadFileScaled(Put("a.jpg", EncodeJpeg(640, 480, Solid(kWhite))).c_str(), 160, 160));
    // The scale is 160 / 640 = 0.25, giving 160 × 120; (160 − 120) / 2 = 20 black rows lie above
    // it, so rows 20 to 139 hold the picture and rows 140 to 159 are black again.
    for (int x : {0, 80, 159}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(PixelAt(loader, x, 0), 0);
        EXPECT_EQ(PixelAt(loader, x, 19), 0);
        EXPECT_NE(PixelAt(loader, x, 20), 0);
        EXPECT_NE(PixelAt(loader, x, 139), 0);
        EXPECT_EQ(PixelAt(loader, x, 140), 0);
        EXPECT_EQ(PixelAt(loader, x, 159), 0);
    }

    // 320 × 240 into 400 × 300 keeps its size, from column 40 and row 30.
    ASSERT_TRUE(loader.LoadFileScaled(Put("b.jpg", EncodeJpeg(320, 240, Solid(kWhite))).c_str(), 400, 300));
    // The picture is not enlarged to fill the box: (400 − 320) / 2 = 40 and (300 − 240) / 2 = 30,
    // so the last picture pixel is at 359, 269.
    EXPECT_EQ(PixelAt(loader, 39, 30), 0);
    EXPECT_NE(PixelAt(loader, 40, 30), 0);
    EXPECT_EQ(PixelAt(loader, 40, 29), 0);
    EXPECT_NE(PixelAt(loader, 359, 269), 0);
    EXPECT_EQ(PixelAt(loader, 360, 269), 0);
    EXPECT_EQ(PixelAt(loader, 359, 270), 0);

    // 1201 × 900 at natural size: a 1200 × 900 image holding the picture at 1200 × 899.
    ASSERT_TRUE(loader.LoadFile(Put("c.jpg", EncodeJpeg(1201, 900, Solid(kWhite))).c_str()));
    // The width 1201 is made 1200 and the height scaled with it: 900 · 1200 / 1201 = 899.25,
    // truncated to 899, which leaves only the bottom row black.
    ASSERT_EQ(loader.m_ImageInfo.Width, 1200u);
    ASSERT_EQ(loader.m_ImageInfo.Height, 900u);
    for (int x : {0, 600, 1199}) {
        SCOPED_TRACE(x);
        EXPECT_NE(PixelAt(loader, x, 0), 0);
        EXPECT_NE(PixelAt(loader, x, 898), 0);
        EXPECT_EQ(PixelAt(loader, x, 899), 0);
    }
}

TEST_F(PictureTest, OnlyNamesEndingInJpgTakeTheJpegRoad)
{
    struct Name {
        const char16_t* path;
        bool jpeg;
    };
    // A name counts only when its last four characters are ".jpg", in any case; ".jpg" alone
    // qualifies, while ".jpeg" and a name without the "." do not.
    const Name names[] = {{u"a.jpg", true}, {u"PHOTO.JPG", true}, {u"x.JpG", true},
                          {u".jpg", true},  {u"a.jpeg", false},   {u"a.jpe", false},
                          {u"jpg", false},  {u"a.jpgx", false},   {u"", false}};
    for (const Name& n : names)
        EXPECT_EQ(CImageLoaderImpl::IsJpegFile(n.path), n.jpeg ? TRUE : FALSE) << oz::ToUtf8(n.path);
    // A null path is not a JPEG.
    EXPECT_FALSE(CImageLoaderImpl::IsJpegFile(nullptr));

    // The same 1000 × 700 JPEG: no 800 × 600 limit on the JPEG road, refused by the codecs.
    const Bytes wide = EncodeJpeg(1000, 700, Solid(kWhite));
    CImageLoaderImpl loader;
    ASSERT_TRUE(loader.Init(nullptr));
    EXPECT_TRUE(loader.LoadFile(Put("PHOTO.JPG", wide).c_str()));
    // The JPEG road decodes into RGB565. The .jpeg name sends the same bytes to the codecs, which
    // refuse a picture larger than 800 × 600.
    EXPECT_EQ(loader.m_ImageInfo.PixelFormat, PixelFormat16bppRGB565);
    EXPECT_FALSE(loader.LoadFile(Put("photo.jpeg", wide).c_str()));
    EXPECT_FALSE(loader.m_bLoaded);
    // A small one loads through the codecs, held as they made it.
    EXPECT_TRUE(loader.LoadFile(Put("small.jpeg", EncodeJpeg(640, 480, Solid(kWhite))).c_str()));
    EXPECT_EQ(loader.m_ImageInfo.Width, 640u);
    // The codec road holds no pixel buffer of its own.
    EXPECT_EQ(loader.m_pPixels, nullptr);
}

TEST_F(PictureTest, CodecPicturesAreAcceptedUpTo800By600)
{
    struct Case {
        int width, height;
        bool loads;
    };
    // A 1 × 1 picture, refused on the JPEG road, loads here.
    const Case cases[] = {{800, 600, true}, {800, 601, false}, {801, 600, false}, {1, 1, true}};
    CImageLoader loader;
    ASSERT_TRUE(loader.Init(nullptr));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::u16string path = Put("picture.png", EncodePng(c.width, c.height, Solid(kGreen)));
        EXPECT_EQ(loader.LoadFile(path.c_str()), c.loads ? TRUE : FALSE);
        EXPECT_EQ(loader.IsLoaded(), c.loads ? TRUE : FALSE);
        // The limit holds for a load at a target size as well.
        EXPECT_EQ(loader.LoadFileScaled(path.c_str(), 10, 10, TRUE), c.loads ? TRUE : FALSE);
        EXPECT_EQ(loader.IsLoaded(), c.loads ? TRUE : FALSE);
    }
}

TEST_F(PictureTest, CodecLoadAtATargetSizeHoldsAThumbnail)
{
    CImageLoaderImpl loader;
    ASSERT_TRUE(loader.Init(nullptr));
    const std::u16string path = Put("thumb.png", EncodePng(200, 100, Solid(kGreen)));
    // The codec road gives exactly the target size, fitting 200 × 100 into 50 × 40 without keeping
    // the shape, while the picture info keeps the file's size.
    ASSERT_TRUE(loader.LoadFileScaled(path.c_str(), 50, 40));
    EXPECT_EQ(loader.m_ImageInfo.Width, 50u);
    EXPECT_EQ(loader.m_ImageInfo.Height, 40u);
    EXPECT_EQ(loader.m_PictureInfo.Width, 200u);
    EXPECT_EQ(loader.m_PictureInfo.Height, 100u);
    // No thumbnail of no pixels.
    EXPECT_FALSE(loader.LoadFileScaled(path.c_str(), 0, 40));
    // A zero width is refused and leaves no image object.
    EXPECT_FALSE(loader.m_pImage);
}

TEST_F(PictureTest, BitCountComesFromTheBmpHeader)
{
    CImageLoader loader;
    ASSERT_TRUE(loader.Init(nullptr));
    const std::u16string rgb = Put("rgb.bmp", EncodeBmp(8, 8, 24, Solid(kRed)));
    const std::u16string grey = Put("grey.bmp", EncodeBmp(8, 8, 8, Solid(kWhite)));
    ASSERT_TRUE(loader.LoadFile(rgb.c_str()));
    // The count is read from the file's header.
    EXPECT_EQ(loader.GetBitsPerPixel(), 24);
    // A load at a target size leaves the count alone.
    ASSERT_TRUE(loader.LoadFileScaled(grey.c_str(), 4, 4, 0));
    // The count is still 24 from the last full load, although this file holds 8 bits.
    EXPECT_EQ(loader.GetBitsPerPixel(), 24);
    ASSERT_TRUE(loader.LoadFile(grey.c_str()));
    EXPECT_EQ(loader.GetBitsPerPixel(), 8);

    CMemFile stream;
    const Bytes bytes = EncodeBmp(8, 8, 24, Solid(kRed));
    stream.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    stream.SeekToBegin();
    // A stream sent to the codecs has the same header read.
    ASSERT_TRUE(loader.LoadStream(&stream, FALSE));
    EXPECT_EQ(loader.GetBitsPerPixel(), 24);
    EXPECT_EQ(loader.GetImageInfo()->Width, 8u);
}

TEST_F(PictureTest, FileSizeIsCountedInWholeKilobytes)
{
    CImageLoader loader;
    ASSERT_TRUE(loader.Init(nullptr));
    // With nothing loaded the count is 0.
    EXPECT_EQ(loader.GetFileSizeKB(), 0u);
    ASSERT_TRUE(loader.LoadFile(Put("two.bmp", EncodeBmp(8, 8, 24, Solid(kRed), 2048)).c_str()));
    // Sizes are divided by 1024 and truncated: 2048 bytes give 2, and 1023 bytes give 0.
    EXPECT_EQ(loader.GetFileSizeKB(), 2u);
    ASSERT_TRUE(loader.LoadFile(Put("one.bmp", EncodeBmp(8, 8, 24, Solid(kRed), 1023)).c_str()));
    EXPECT_EQ(loader.GetFileSizeKB(), 0u);
}

TEST_F(PictureTest, StreamsTakeTheRoadTheCallerNames)
{
    CImageLoaderImpl loader;
    ASSERT_TRUE(loader.Init(nullptr));
    const Bytes jpeg = EncodeJpeg(1600, 1200, Solid(kWhite));
    CMemFile stream;
    stream.Write(jpeg.data(), static_cast<UINT>(jpeg.size()));
    // The whole object is read, wherever it stands.
    ASSERT_TRUE(loader.LoadStream(&stream, TRUE));
    EXPECT_EQ(loader.m_ImageInfo.Width, 1536u);
    EXPECT_EQ(loader.m_PictureInfo.Width, 1600u);
    // The same bytes through the codecs: above 800 × 600.
    EXPECT_FALSE(loader.LoadStream(&stream, FALSE));
    EXPECT_FALSE(loader.m_bLoaded);

    CImageLoader front;
    ASSERT_TRUE(front.Init(nullptr));
    EXPECT_TRUE(front.LoadStream(&stream, TRUE));
    // The front class reports the stream's length in whole kilobytes, as it does for a file.
    EXPECT_EQ(front.GetFileSizeKB(), jpeg.size() / 1024);
}

// ---- Failures ---------------------------------------------------------------------------------

TEST_F(PictureTest, FailedLoadsGiveTheirStatedResults)
{
    // A good picture is loaded first in every case, so the result shows whether a failed load
    // keeps it or clears it.
    const Bytes good = EncodeBmp(16, 16, 24, Solid(kRed));
    const Bytes jpeg = EncodeJpeg(64, 48, Solid(kWhite));
    Put("good.bmp", good);
    Put("garbage.bmp", Bytes(300, 0x5A));
    Put("garbage.jpg", Bytes(300, 0x5A));
    Put("half.jpg", Bytes(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2)));
    Put("empty.jpg", {});
    Put("empty.png", {});

    struct Case {
        const char* what;
        std::function<BOOL(CImageLoader&)> load;
        bool keepsPrevious;  // the file could not be opened: the previous picture stays
    };
    // Failures before anything is read (no file, no folder, no path, no stream) keep the old
    // picture. A file that opens but does not decode, whether corrupt, truncated or empty, clears
    // it.
    const Case cases[] = {
        {"missing file", [](CImageLoader& l) { return l.LoadFile(u"\\NAND Flash\\none.bmp"); }, true},
        {"missing file, scaled", [](CImageLoader& l) { return l.LoadFileScaled(u"\\NAND Flash\\none.jpg", 10, 10, 0); },
         true},
        {"missing folder", [](CImageLoader& l) { return l.LoadFile(u"\\NAND Flash\\no\\none.png"); }, true},
        {"no path", [](CImageLoader& l) { return l.LoadFile(nullptr); }, true},
        {"no file object", [](CImageLoader& l) { return l.LoadStream(nullptr, TRUE); }, true},
        {"corrupt picture", [](CImageLoader& l) { return l.LoadFile(u"\\NAND Flash\\garbage.bmp"); }, false},
        {"corrupt JPEG", [](CImageLoader& l) { return l.LoadFile(u"\\NAND Flash\\garbage.jpg"); }, false},
        {"truncated JPEG", [](CImageLoader& l) { return l.LoadFile(u"\\NAND Flash\\half.jpg"); }, false},
        {"truncated JPEG, scaled",
         [](CImageLoader& l) { return l.LoadFileScaled(u"\\NAND Flash\\half.jpg", 32, 24, 0); }, false},
        {"empty JPEG", [](CImageLoader& l) { return l.LoadFile(u"\\NAND Flash\\empty.jpg"); }, false},
        {"empty picture", [](CImageLoader& l) { return l.LoadFile(u"\\NAND Flash\\empty.png"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CImageLoader loader;
        ASSERT_TRUE(loader.Init(nullptr));
        ASSERT_TRUE(loader.LoadFile(u"\\NAND Flash\\good.bmp"));
        EXPECT_FALSE(c.load(loader));
        // IsLoaded tells the two kinds of failure apart.
        EXPECT_EQ(loader.IsLoaded(), c.keepsPrevious ? TRUE : FALSE);
        Canvas canvas(32, 32, 0x1234);
        loader.Draw(canvas.dc(), 0, 0);
        // A kept picture is still drawn; when it was cleared, the canvas stays at its fill.
        EXPECT_EQ(canvas.Untouched(0x1234), !c.keepsPrevious);
    }
}

TEST_F(PictureTest, LoadsNeedTheFactory)
{
    const std::u16string bmp = Put("p.bmp", EncodeBmp(8, 8, 24, Solid(kRed)));
    const std::u16string jpg = Put("p.jpg", EncodeJpeg(16, 16, Solid(kWhite)));
    CImageLoader loader;
    // Before Init every load fails, JPEG or not.
    EXPECT_FALSE(loader.LoadFile(bmp.c_str()));
    EXPECT_FALSE(loader.LoadFile(jpg.c_str()));
    ASSERT_TRUE(loader.Init(nullptr));
    EXPECT_TRUE(loader.LoadFile(jpg.c_str()));
    // Release returns 0 and unloads, and loads fail again afterwards.
    EXPECT_EQ(loader.Release(), 0);
    EXPECT_FALSE(loader.IsLoaded());
    EXPECT_FALSE(loader.LoadFile(bmp.c_str()));

    // A thread that never initialised COM cannot make the factory.
    BOOL made = TRUE;
    // This thread never calls CoInitializeEx, unlike the fixture's thread, so Init fails there.
    std::thread([&made] {
        CImageLoader other;
        made = other.Init(nullptr);
    }).join();
    EXPECT_FALSE(made);
}

TEST_F(PictureTest, DrawingWithoutAPictureDrawsNothing)
{
    CImageLoader loader;
    ASSERT_TRUE(loader.Init(nullptr));
    ASSERT_TRUE(loader.LoadFile(Put("p.bmp", EncodeBmp(8, 8, 24, Solid(kRed))).c_str()));
    // Free unloads the picture; every call below must then leave both the canvas and the caller's
    // sizes alone.
    loader.Free();
    EXPECT_FALSE(loader.IsLoaded());
    Canvas canvas(32, 32, 0x1234);
    int x = 0, y = 0, w = 8, h = 8;
    loader.SetViewport(&x, &y, &w, &h, 32, 32);
    loader.Draw(canvas.dc(), 0, 0);
    loader.DrawScaled(canvas.dc(), 0, 0, 32, 32);
    loader.DrawTransparent(canvas.dc(), 0, 0);
    loader.StretchDrawTransparent(canvas.dc(), 0, 0, 32, 32, 0, 0, 8, 8);
    loader.StretchDraw(canvas.dc(), 0, 0, 32, 32, 0, 0, 8, 8);
    loader.SetViewportAndDraw(canvas.dc(), 0, 0, 32, 32, 0, 0, 0, 0);
    loader.DrawViewport(canvas.dc());
    loader.Rotate90(canvas.dc());
    EXPECT_TRUE(canvas.Untouched(0x1234));
    // The width is unchanged, so Rotate90 did not swap the caller's sizes as it does when a
    // picture is loaded.
    EXPECT_EQ(w, 8);
    // With nothing loaded there is nothing to save.
    EXPECT_FALSE(loader.SaveBmp(Device("p.bmp").c_str(), 8, 8, 2));
}

TEST_F(PictureTest, CorruptFilesNeverEndTheProcess)
{
    // One picture per format, each with varying colours.
    const Bytes sources[] = {EncodeJpeg(96, 64,
                                        [](int x, int y) {
                                            return Rgb{static_cast<uint8_t>(x * 2), static_cast<uint8_t>(y * 3), 90};
                                        }),
                             EncodePng(40, 30,
                                       [](int x, int y) {
                                           return Rgb{static_cast<uint8_t>(x * 5), 7, static_cast<uint8_t>(y * 8)};
                                       }),
                             EncodeBmp(20, 10, 8, [](int x, int y) {
                                 return Rgb{static_cast<uint8_t>(x + y), 0, 0};
                             })};
    // The names choose the road: the .jpg file goes to the JPEG decoder and the others go to the
    // codecs.
    const char* names[] = {"c.jpg", "c.png", "c.bmp"};
    CImageLoader loader;
    ASSERT_TRUE(loader.Init(nullptr));
    Canvas canvas(64, 64);
    // A fixed seed makes the same corruptions on every run.
    unsigned seed = 7;
    for (int s = 0; s < 3; ++s) {
        const Bytes& good = sources[s];
        std::vector<Bytes> variants;
        // About 40 prefixes, from empty up to nearly the whole file, in steps of 1 + size / 40
        // bytes.
        for (size_t cut = 0; cut < good.size(); cut += 1 + good.size() / 40)
            variants.emplace_back(good.begin(), good.begin() + static_cast<long>(cut));
        // Sixty more copies, each with four single bits flipped at pseudo-random places by a
        // linear congruential step.
        for (int n = 0; n < 60; ++n) {
            Bytes flipped = good;
            for (int k = 0; k < 4; ++k) {
                seed = seed * 1103515245u + 12345u;
                // Bits 8 and up choose the byte, and bits 4 to 6 choose the bit within it.
                flipped[(seed >> 8) % flipped.size()] ^= static_cast<uint8_t>(1u << ((seed >> 4) % 8));
            }
            variants.push_back(std::move(flipped));
        }
        for (const Bytes& v : variants) {
            const std::u16string path = Put(names[s], v);
            const BOOL loaded = loader.LoadFile(path.c_str());
            // Whatever happened, the return value must agree with IsLoaded, and the draws and
            // rotation that follow must not end the process.
            EXPECT_EQ(loaded, loader.IsLoaded());
            loader.Draw(canvas.dc(), 0, 0);
            loader.DrawTransparent(canvas.dc(), 0, 0);
            int x = 0, y = 0, w = 10, h = 10;
            loader.SetViewport(&x, &y, &w, &h, 64, 64);
            loader.SetViewportAndDraw(canvas.dc(), 0, 0, 50, 40, 0, 1, 2, 0);
            loader.Rotate90(canvas.dc());
            const BOOL scaled = loader.LoadFileScaled(path.c_str(), 30, 20, 0);
            EXPECT_EQ(scaled, loader.IsLoaded());
            CMemFile stream;
            // The first prefix is empty, so nothing is written for it.
            if (!v.empty()) stream.Write(v.data(), static_cast<UINT>(v.size()));
            stream.SeekToBegin();
            // Only the JPEG source takes the JPEG road for streams; the others go to the codecs.
            const BOOL streamed = loader.LoadStream(&stream, s == 0);
            EXPECT_EQ(streamed, loader.IsLoaded());
            loader.StretchDraw(canvas.dc(), 0, 0, 64, 64, 0, 0, 10, 10);
        }
    }
}

// ---- Drawing ----------------------------------------------------------------------------------

// 4 × 4: magenta on the diagonal, red above it, blue below it.
Rgb Keyed(int x, int y) { return x == y ? kMagenta : x > y ? kRed : kBlue; }

TEST_F(PictureTest, DrawingAtSizeScaledAndWithTheColourKey)
{
    // This is green in RGB565, a colour the picture does not contain, so any pixel left at it was
    // not drawn.
    constexpr uint16_t kBackground = 0x07E0;
    CImageLoader loader;
    ASSERT_TRUE(loader.Init(nullptr));
    ASSERT_TRUE(loader.LoadFile(Put("keyed.bmp", EncodeBmp(4, 4, 24, Keyed)).c_str()));
    Canvas canvas(16, 16, kBackground);

    struct Case {
        const char* what;
        std::function<void(HDC)> draw;
        int left, top, scale;
        bool keyed;
    };
    // Each case gives where the picture lands and how many canvas pixels each picture pixel
    // becomes: the 4 × 4 picture stretched into 12 × 12 has a scale of 3.
    const Case cases[] = {
        {"at size", [&](HDC dc) { loader.Draw(dc, 2, 3); }, 2, 3, 1, false},
        {"scaled", [&](HDC dc) { loader.DrawScaled(dc, 1, 1, 8, 8); }, 1, 1, 2, false},
        {"keyed", [&](HDC dc) { loader.DrawTransparent(dc, 5, 6); }, 5, 6, 1, true},
        {"keyed and stretched", [&](HDC dc) { loader.StretchDrawTransparent(dc, 0, 4, 12, 12, 0, 0, 4, 4); }, 0, 4, 3,
         true},
        {"stretched", [&](HDC dc) { loader.StretchDraw(dc, 4, 0, 8, 8, 0, 0, 4, 4); }, 4, 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        canvas.Fill(kBackground);
        c.draw(canvas.dc());
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Maps a canvas pixel back to the picture: in the scaled case, canvas pixel 5, 2
                // gives 4, 1, which is picture pixel 2, 0, red.
                const int px = x - c.left, py = y - c.top;
                uint16_t expected = kBackground;
                if (px >= 0 && py >= 0 && px < 4 * c.scale && py < 4 * c.scale) {
                    const Rgb source = Keyed(px / c.scale, py / c.scale);
                    // Keyed draws leave magenta pixels at the background colour.
                    if (!(c.keyed && source == kMagenta)) expected = To565(source);
                }
                // ASSERT ends the test at the first wrong pixel instead of reporting every one.
                ASSERT_EQ(canvas.At(x, y), expected) << "at " << x << ", " << y;
            }
    }

    // A source rectangle in picture units: the middle 2 × 2, doubled.
    canvas.Fill(kBackground);
    // The source rectangle covers picture pixels 1 to 2 in each direction: magenta at 1, 1 and 2,
    // 2, red at 2, 1 and blue at 1, 2. Each becomes a 2 × 2 block, and the magenta ones are left
    // out.
    loader.StretchDrawTransparent(canvas.dc(), 0, 0, 4, 4, 1, 1, 2, 2);
    const uint16_t middle[4][4] = {{kBackground, kBackground, To565(kRed), To565(kRed)},
                                   {kBackground, kBackground, To565(kRed), To565(kRed)},
                                   {To565(kBlue), To565(kBlue), kBackground, kBackground},
                                   {To565(kBlue), To565(kBlue), kBackground, kBackground}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(canvas.At(x, y), middle[y][x]) << "at " << x << ", " << y;
    // Nothing outside the 4 × 4 target was touched.
    EXPECT_TRUE(SameRect(canvas.Ink(kBackground), RECT{0, 0, 4, 4}));
}

// ---- The view -----------------------------------------------------------------------------------

class ViewTest : public PictureTest {
protected:
    // Loads a red 16 × 12 picture and gives the loader pointers to this fixture's offsets and
    // sizes, which later calls update in place, with an 800 × 480 view.
    void SetUp() override
    {
        PictureTest::SetUp();
        ASSERT_TRUE(m_loader.Init(nullptr));
        ASSERT_TRUE(m_loader.LoadFile(Put("view.bmp", EncodeBmp(16, 12, 24, Solid(kRed))).c_str()));
        m_loader.SetViewport(&m_x, &m_y, &m_width, &m_height, 800, 480);
    }
    void TearDown() override
    {
        // Release runs before the base TearDown ends COM.
        m_loader.Release();
        PictureTest::TearDown();
    }

    CImageLoaderImpl m_loader;
    int m_x = 0, m_y = 0, m_width = 16, m_height = 12;
};

TEST_F(ViewTest, ThePictureIsCentredAndMovedByTheOffsets)
{
    Canvas canvas(800, 480);
    // The offsets 3 and −2 are stored through the caller's pointers, and the display size becomes
    // 41 × 21. Since 41 / 2 = 20 and 21 / 2 = 10, the picture spans 383 to 424 across and 228 to
    // 249 down.
    m_loader.SetViewportAndDraw(canvas.dc(), 11, 12, 41, 21, 13, 3, -2, 0);
    EXPECT_EQ(m_x, 3);
    EXPECT_EQ(m_y, -2);
    EXPECT_EQ(m_loader.m_nDisplayWidth, 41);
    EXPECT_EQ(m_loader.m_nDisplayHeight, 21);
    // Each half truncated on its own: 400 - 20 + 3 and 240 - 10 - 2.
    EXPECT_TRUE(SameRect(canvas.Ink(0), RECT{383, 228, 424, 249}));

    // Mode 1 only draws.
    canvas.Fill(0);
    // Mode 1 ignores the size and offsets passed and draws with the stored ones.
    m_loader.SetViewportAndDraw(canvas.dc(), 0, 0, 100, 100, 0, 50, 50, 1);
    EXPECT_EQ(m_x, 3);
    EXPECT_EQ(m_y, -2);
    EXPECT_EQ(m_loader.m_nDisplayWidth, 41);
    EXPECT_TRUE(SameRect(canvas.Ink(0), RECT{383, 228, 424, 249}));

    // A fresh load (and Free) forgets the display size: nothing visible is drawn.
    ASSERT_TRUE(m_loader.LoadFile(Device("view.bmp").c_str()));
    canvas.Fill(0);
    m_loader.DrawViewport(canvas.dc());
    EXPECT_TRUE(canvas.Untouched(0));
}

TEST_F(ViewTest, PanningStopsAtTheEdges)
{
    struct Step {
        int x, y;
        BOOL taken;
        int expectX, expectY;  // the caller's offsets afterwards
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // Pan takes absolute offsets, not steps: after −400, −300 moves back. For a 1600 × 960 display
    // in the 800 × 480 view, these rows allow x from −400 to 405 and y from −240 to 245, and one
    // past either end refuses the whole move.
    const Case cases[] = {
        {"left edge", {{405, 0, TRUE, 405, 0}, {406, 0, FALSE, 405, 0}}},
        {"right edge", {{-400, 0, TRUE, -400, 0}, {-401, 0, FALSE, -400, 0}}},
        {"top edge", {{0, 245, TRUE, 0, 245}, {0, 246, FALSE, 0, 245}}},
        {"bottom edge", {{0, -240, TRUE, 0, -240}, {0, -241, FALSE, 0, -240}}},
        {"back from the edge", {{-400, 0, TRUE, -400, 0}, {-300, 0, TRUE, -300, 0}}},
        {"no move", {{0, 0, FALSE, 0, 0}}},
        {"both axes", {{100, 100, TRUE, 100, 100}, {406, 100, FALSE, 100, 100}}},
    };
    Canvas canvas(800, 480);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_loader.LoadFile(Device("view.bmp").c_str()));  // last pan offsets back to 0
        // Sets the 1600 × 960 display and puts the caller's offsets back to 0 before each case.
        m_loader.SetViewportAndDraw(canvas.dc(), 0, 0, 1600, 960, 0, 0, 0, 0);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(std::to_string(s.x) + ", " + std::to_string(s.y));
            canvas.Fill(0x1234);
            // A refused step leaves both offsets alone, even one that was in range.
            EXPECT_EQ(m_loader.Pan(canvas.dc(), s.x, s.y), s.taken);
            EXPECT_EQ(m_x, s.expectX);
            EXPECT_EQ(m_y, s.expectY);
            // A refused step draws nothing; any other draws the view.
            const bool refused = !s.taken && (s.x != s.expectX || s.y != s.expectY);
            // "no move" returns FALSE but is not counted as refused, since the offsets asked for
            // are already the current ones, so the view is drawn.
            EXPECT_EQ(canvas.Untouched(0x1234), refused);
        }
    }
}

TEST_F(ViewTest, PanningAPictureNotLargerThanTheView)
{
    Canvas canvas(800, 480, 0x1234);
    // Smaller in both directions: refused, nothing drawn.
    m_loader.SetViewportAndDraw(canvas.dc(), 0, 0, 100, 50, 0, 0, 0, 0);
    canvas.Fill(0x1234);
    EXPECT_FALSE(m_loader.Pan(canvas.dc(), 10, 10));
    EXPECT_TRUE(canvas.Untouched(0x1234));
    EXPECT_EQ(m_x, 0);
    // As wide as the view and lower: drawn, and FALSE.
    m_loader.SetViewportAndDraw(canvas.dc(), 0, 0, 800, 100, 0, 0, 0, 0);
    canvas.Fill(0x1234);
    EXPECT_FALSE(m_loader.Pan(canvas.dc(), 10, 10));
    // The picture is drawn centred: (480 − 100) / 2 = 190, so it spans rows 190 to 290 across the
    // full width.
    EXPECT_TRUE(SameRect(canvas.Ink(0x1234), RECT{0, 190, 800, 290}));
}

// ---- Rotation ---------------------------------------------------------------------------------

TEST_F(PictureTest, RotationTurnsTheImageAndThePictureInfo)
{
    // A red corner at the top left of a white 640 × 480 picture.
    const auto corner = [](int x, int y) { return x < 10 && y < 10 ? kRed : kWhite; };
    CImageLoaderImpl loader;
    ASSERT_TRUE(loader.Init(nullptr));
    ASSERT_TRUE(loader.LoadFile(Put("turn.bmp", EncodeBmp(640, 480, 24, corner)).c_str()));
    int x = 0, y = 0, width = 640, height = 480;
    loader.SetViewport(&x, &y, &width, &height, 800, 480);
    Canvas view(800, 480);
    loader.SetViewportAndDraw(view.dc(), 0, 0, 640, 480, 0, 0, 0, 0);

    // The view is cleared so that only Rotate90's redraw shows. Centring 480 × 640 in 800 × 480
    // puts it from (800 − 480) / 2 = 160 to 640 across, and at −80 down, clipped to the whole
    // height.
    view.Fill(0);
    loader.Rotate90(view.dc(), 0, 0, 0);
    EXPECT_EQ(width, 480);
    EXPECT_EQ(height, 640);
    EXPECT_EQ(loader.m_nDisplayWidth, 480);
    EXPECT_EQ(loader.m_nDisplayHeight, 640);
    EXPECT_EQ(loader.m_ImageInfo.Width, 480u);
    EXPECT_EQ(loader.m_ImageInfo.Height, 640u);
    // Callers fit the picture by its reported size: turned, it is 480 × 640 as well.
    EXPECT_EQ(loader.m_PictureInfo.Width, 480u);
    EXPECT_EQ(loader.m_PictureInfo.Height, 640u);
    // Redrawn turned: 480 × 640 centred, running off the view's top and bottom.
    EXPECT_TRUE(SameRect(view.Ink(0), RECT{160, 0, 640, 480}));

    // Clockwise: the corner is now at the top right.
    Canvas turned(480, 640);
    // The 10 × 10 red corner, turned clockwise, covers columns 470 to 479 of rows 0 to 9.
    loader.Draw(turned.dc(), 0, 0);
    EXPECT_EQ(turned.At(479, 0), To565(kRed));
    EXPECT_EQ(turned.At(470, 9), To565(kRed));
    EXPECT_EQ(turned.At(469, 0), To565(kWhite));
    EXPECT_EQ(turned.At(0, 0), To565(kWhite));
    EXPECT_EQ(turned.At(479, 10), To565(kWhite));
}

TEST_F(PictureTest, RotatingAJpegKeepsItsPixelBufferUntilFreed)
{
    CImageLoaderImpl loader;
    ASSERT_TRUE(loader.Init(nullptr));
    // Decoded on the JPEG road, so the loader holds its own pixel buffer.
    ASSERT_TRUE(loader.LoadFile(Put("turn.jpg", EncodeJpeg(64, 32, Solid(kWhite))).c_str()));
    Canvas canvas(64, 64);
    loader.Rotate90(canvas.dc(), 0, 0, 0);
    EXPECT_EQ(loader.m_ImageInfo.Width, 32u);
    EXPECT_EQ(loader.m_ImageInfo.Height, 64u);
    EXPECT_EQ(loader.m_PictureInfo.Width, 32u);
    EXPECT_EQ(loader.m_PictureInfo.Height, 64u);
    // The turned image still has a pixel buffer; only Free drops it.
    EXPECT_NE(loader.m_pPixels, nullptr);
    loader.Free();
    EXPECT_EQ(loader.m_pPixels, nullptr);
}

TEST_F(PictureTest, AFailedRotationKeepsThePicture)
{
    // The header is whole, the pixel data cut: the codecs accept the picture and cannot make a
    // bitmap of it.
    const Bytes png = EncodePng(64, 48, [](int x, int y) {
        return Rgb{static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 5), 33};
    });
    CImageLoaderImpl loader;
    ASSERT_TRUE(loader.Init(nullptr));
    // Two thirds of the file are kept.
    ASSERT_TRUE(loader.LoadFile(
        Put("cut.png", Bytes(png.begin(), png.begin() + static_cast<long>(png.size() * 2 / 3))).c_str()));
    int x = 5, y = 6, width = 64, height = 48;
    loader.SetViewport(&x, &y, &width, &height, 100, 100);
    Canvas canvas(100, 100, 0x1234);
    loader.SetViewportAndDraw(canvas.dc(), 0, 0, 64, 48, 0, 5, 6, 0);
    // The image object is noted so the test can see that rotation did not replace it.
    const IImage* before = loader.m_pImage.Get();

    canvas.Fill(0x1234);
    loader.Rotate90(canvas.dc(), 0, 0, 0);
    // The same object is still loaded, the caller's and the loader's sizes are unchanged, and
    // nothing is drawn.
    EXPECT_EQ(loader.m_pImage.Get(), before);
    EXPECT_TRUE(loader.m_bLoaded);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    EXPECT_EQ(loader.m_nDisplayWidth, 64);
    EXPECT_EQ(loader.m_ImageInfo.Width, 64u);
    EXPECT_EQ(loader.m_ImageInfo.Height, 48u);
    EXPECT_TRUE(canvas.Untouched(0x1234));
}

// ---- The wallpaper file -----------------------------------------------------------------------

TEST_F(PictureTest, WallpaperIsWrittenIntoTheExistingFile)
{
    // Red on the left half, blue on the right.
    const auto halves = [](int x, int) { return x < 320 ? kRed : kBlue; };
    CImageLoader loader;
    ASSERT_TRUE(loader.Init(nullptr));
    ASSERT_TRUE(loader.LoadFile(Put("photo.bmp", EncodeBmp(640, 480, 24, halves)).c_str()));
    const std::u16string wallpaper = Put("custom.bmk", Bytes(10, 0xAB));
    // The 10-byte file must already exist, since SaveBmp writes into it and refuses a missing one.
    // Here the size is 800 × 480 at 2 bytes per pixel.
    ASSERT_TRUE(loader.SaveBmp(wallpaper.c_str(), 800, 480, 2));

    const Bytes file = Read("custom.bmk");
    // 58 header bytes plus 800 · 480 · 2 = 768000 pixel bytes.
    ASSERT_EQ(file.size(), 768058u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(Get32(file, 2), 768058u);
    EXPECT_EQ(Get32(file, 6), 0u);  // both reserved words
    // Pixels start at 58: the 14 + 40 header bytes and four more zero bytes.
    EXPECT_EQ(Get32(file, 10), 58u);
    EXPECT_EQ(Get32(file, 14), 40u);
    EXPECT_EQ(Get32(file, 18), 800u);
    // The negative height marks the rows as top-down.
    EXPECT_EQ(static_cast<int32_t>(Get32(file, 22)), -480);
    EXPECT_EQ(file[26] | (file[27] << 8), 1);
    EXPECT_EQ(file[28] | (file[29] << 8), 16);
    EXPECT_EQ(Get32(file, 30), 0u);  // BI_RGB
    EXPECT_EQ(Get32(file, 34), 768000u);
    // The remaining header fields from offset 38, and the four bytes after them, are all zero.
    for (size_t at = 38; at < 58; at += 4) EXPECT_EQ(Get32(file, at), 0u) << at;
    // 5-5-5 pixels, top row first, the picture stretched to 800 wide.
    const auto pixel = [&](int x, int y) { return file[58 + 2 * (y * 800 + x)] | (file[59 + 2 * (y * 800 + x)] << 8); };
    // At 16 bits with BI_RGB each pixel is 5-5-5, so red is 0x7C00 and blue is 0x001F. The 640
    // columns stretched to 800 put the change between columns 399 and 400.
    EXPECT_EQ(pixel(0, 0), 0x7C00);
    EXPECT_EQ(pixel(399, 479), 0x7C00);
    EXPECT_EQ(pixel(400, 0), 0x001F);
    EXPECT_EQ(pixel(799, 479), 0x001F);
    // The file is readable as what it is.
    CDibSection read;
    // Reads the file back with the shared DIB loader.
    ASSERT_TRUE(read.Load(wallpaper.c_str()));
    EXPECT_EQ(read.GetWidth(), 800);
    EXPECT_EQ(read.GetHeight(), 480);
}

TEST_F(PictureTest, WallpaperOverALongerFileKeepsItsTail)
{
    CImageLoader loader;
    ASSERT_TRUE(loader.Init(nullptr));
    ASSERT_TRUE(loader.LoadFile(Put("photo.bmp", EncodeBmp(8, 8, 24, Solid(kRed))).c_str()));
    const std::u16string target = Put("long.bmk", Bytes(1000, 0xAB));
    // 20 · 10 · 2 = 400 pixel bytes after the 58 header bytes gives 458.
    ASSERT_TRUE(loader.SaveBmp(target.c_str(), 20, 10, 2));
    const Bytes file = Read("long.bmk");
    // The file is not shortened: bytes past 458 keep their 0xAB.
    ASSERT_EQ(file.size(), 1000u);
    EXPECT_EQ(Get32(file, 2), 458u);
    EXPECT_EQ(file[58], 0x00);
    // The first pixel is red, stored little-endian as 00 7C.
    EXPECT_EQ(file[59], 0x7C);
    EXPECT_EQ(file[457], 0x7C);
    EXPECT_EQ(file[458], 0xAB);
    EXPECT_EQ(file[999], 0xAB);
}

TEST_F(PictureTest, WallpaperFailuresLeaveTheFilesAlone)
{
    CImageLoader loader;
    ASSERT_TRUE(loader.Init(nullptr));
    ASSERT_TRUE(loader.LoadFile(Put("photo.bmp", EncodeBmp(8, 8, 24, Solid(kRed))).c_str()));
    const Bytes before(10, 0xAB);
    const std::u16string existing = Put("custom.bmk", before);

    // A missing target is refused and not created.
    EXPECT_FALSE(loader.SaveBmp(Device("missing.bmk").c_str(), 800, 480, 2));
    EXPECT_FALSE(std::filesystem::exists(Host("missing.bmk")));
    EXPECT_FALSE(loader.SaveBmp(u"\\NAND Flash\\no\\custom.bmk", 800, 480, 2));
    EXPECT_FALSE(loader.SaveBmp(nullptr, 800, 480, 2));
    // Zero or negative sizes and 0 bytes per pixel are refused, and the file is left unchanged.
    for (const auto& size :
         {std::array{0, 480, 2}, std::array{800, 0, 2}, std::array{800, 480, 0}, std::array{-8, 480, 2}}) {
        EXPECT_FALSE(loader.SaveBmp(existing.c_str(), size[0], size[1], size[2]));
        EXPECT_EQ(Read("custom.bmk"), before);
    }
    // More bytes per pixel than the display has: the rows the section lacks are zeros, nothing
    // is read past it.
    ASSERT_TRUE(loader.SaveBmp(existing.c_str(), 4, 2, 4));
    const Bytes file = Read("custom.bmk");
    // 4 · 2 · 4 = 32 data bytes. The display's 4 · 2 · 2 = 16 bytes come first, starting with red,
    // and the remaining 16 are zeros.
    ASSERT_EQ(file.size(), 58u + 32u);
    EXPECT_EQ(file[58], 0x00);
    EXPECT_EQ(file[59], 0x7C);
    for (size_t at = 58 + 16; at < file.size(); ++at) EXPECT_EQ(file[at], 0) << at;
}

}  // namespace
