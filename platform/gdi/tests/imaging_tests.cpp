// The imaging interfaces: pictures by content from files and blocks, drawing, thumbnails,
// bitmaps over the caller's pixels, rotation, and the bitmap-file loader.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "support.h"

using namespace gdi_test;
using oz::com::ComPtr;

namespace {

// Members are destroyed in reverse order, so the factory is released before root and com, and the
// byte blocks outlive all of them.
class GdiImaging : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without an initialised runtime this creation fails with CO_E_NOTINITIALIZED, as the
        // fixtureless test below shows. It succeeds here because the fixture's members are
        // constructed before SetUp runs.
        ASSERT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                                   factory.PutVoid()),
                  S_OK);
    }

    // The block stays the test's and lives as long as the fixture.
    ComPtr<IImage> FromBytes(std::vector<uint8_t> block)
    {
        // A deque is used because emplace_back never moves the blocks already stored. The pointers
        // passed to earlier images stay valid, and BufferDisposalFlagNone leaves ownership with
        // the test.
        const std::vector<uint8_t>& bytes = blocks.emplace_back(std::move(block));
        ComPtr<IImage> image;
        EXPECT_EQ(factory->CreateImageFromBuffer(bytes.data(), static_cast<UINT>(bytes.size()), BufferDisposalFlagNone,
                                                 image.Put()),
                  S_OK);
        return image;
    }

    std::deque<std::vector<uint8_t>> blocks;
    ComScope com;
    UnitRoot root;
    ComPtr<IImagingFactory> factory;
};

// A 4 × 3 picture: column x, row y is (60 × x, 40 × y, 200), colours that 5-5-5 and 5-6-5 both
// keep exactly.
uint32_t Pattern(int x, int y)
{
    // Alpha is 0xFF, red 60x, green 40y and blue 200. For example, Pattern(3, 2) is 0xFFB450C8,
    // because 180 = 0xB4, 80 = 0x50 and 200 = 0xC8.
    return 0xFF000000u | static_cast<uint32_t>(60 * x) << 16 | static_cast<uint32_t>(40 * y) << 8 | 200;
}

TEST(GdiImagingFactory, NeedsTheRuntimeOnTheThread)
{
    void* p = nullptr;
    // This test has no fixture, so the runtime is never initialised on the thread and creation
    // fails.
    EXPECT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory, &p),
              CO_E_NOTINITIALIZED);
}

TEST_F(GdiImaging, RecognisesPicturesByContentWhateverTheirName)
{
    // Several cases carry a name whose extension does not match the content: a .jpg holding PNG, a
    // .png holding GIF and a .gif holding JPEG. Each is expected to be identified from its bytes.
    const std::vector<uint32_t> palette{0x000000, 0xFFFFFF, 0x3050C8, 0xC85030};
    auto indexOf = [](int x, int y) { return (x + y) % 4; };
    struct Case {
        const char* file;
        std::vector<uint8_t> bytes;
        GUID format;
        ::PixelFormat pixelFormat;
        bool exact;  // lossless: pixels compared exactly
    } cases[] = {
        {"NAND Flash/pic/a.bmk",
         EncodeBmp(4, 3, 16, true, {},
                   [](int x, int y) {
                       // The pattern colour is cut to 5-5-5: the top five bits of red go to bit
                       // 10, green to bit 5 and blue to bit 0.
                       const uint32_t c = Pattern(x, y);
                       return ((c >> 19 & 31) << 10) | ((c >> 11 & 31) << 5) | (c >> 3 & 31);
                   }),
         ImageFormatBMP, PixelFormat16bppRGB555, true},
        {"NAND Flash/pic/b.bmp", EncodeBmp(4, 3, 24, false, {}, Pattern), ImageFormatBMP, PixelFormat24bppRGB, true},
        {"NAND Flash/pic/c.bmp", EncodeBmp(4, 3, 32, false, {}, Pattern), ImageFormatBMP, PixelFormat32bppRGB, true},
        {"NAND Flash/pic/d.bmp",
         EncodeBmp(4, 3, 8, false, palette, [&](int x, int y) { return uint32_t(indexOf(x, y)); }), ImageFormatBMP,
         PixelFormat8bppIndexed, true},
        {"NAND Flash/pic/e.bmp",
         EncodeBmp(4, 3, 4, true, palette, [&](int x, int y) { return uint32_t(indexOf(x, y)); }), ImageFormatBMP,
         PixelFormat4bppIndexed, true},
        {"NAND Flash/pic/f.bmp",
         EncodeBmp(4, 3, 1, false, {0x000000, 0xFFFFFF}, [](int x, int) { return uint32_t(x & 1); }), ImageFormatBMP,
         PixelFormat1bppIndexed, true},
        {"NAND Flash/pic/g.jpg", EncodePng(4, 3, Pattern, false), ImageFormatPNG, PixelFormat24bppRGB, true},
        {"NAND Flash/pic/h.png", EncodeGif(4, 3, palette, indexOf, -1), ImageFormatGIF, PixelFormat8bppIndexed, true},
        {"NAND Flash/pic/i.gif",
         EncodeJpeg(
             4, 3, [](int, int) { return 0x3050C8u; }, 100),
         ImageFormatJPEG, PixelFormat24bppRGB, false},
    };
    for (const Case& c : cases) {
        root.Write(c.file, c.bytes);
        // The relative name becomes an absolute path with backslashes. For example, "NAND
        // Flash/pic/a.bmk" becomes "\NAND Flash\pic\a.bmk", with each char widened one by one.
        std::u16string path = u"\\";
        for (char ch : std::string(c.file)) path += ch == '/' ? u'\\' : static_cast<char16_t>(ch);
        ComPtr<IImage> image;
        ASSERT_EQ(factory->CreateImageFromFile(path.c_str(), image.Put()), S_OK) << c.file;
        ImageInfo info{};
        ASSERT_EQ(image->GetImageInfo(&info), S_OK);
        EXPECT_TRUE(info.RawDataFormat == c.format) << c.file;
        EXPECT_EQ(info.PixelFormat, c.pixelFormat) << c.file;
        EXPECT_EQ(info.Width, 4u);
        EXPECT_EQ(info.Height, 3u);

        Canvas canvas(4, 3);
        const RECT dst{0, 0, 4, 3};
        // The picture is drawn at 1:1 into a canvas of its own size, so each canvas pixel is one
        // picture pixel.
        ASSERT_EQ(image->Draw(canvas.dc(), &dst, nullptr), S_OK) << c.file;
        // The same picture through our own decoder of the bytes: 1:1, top row first.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                uint32_t expected = 0;
                // The expected colour depends on what the case encoded. Palette pictures use
                // palette[indexOf(x, y)], and the 1-bit picture alternates black and white by
                // column. The JPEG is its one flat colour, and every other case uses Pattern.
                if (info.RawDataFormat == ImageFormatGIF || info.PixelFormat == PixelFormat8bppIndexed ||
                    info.PixelFormat == PixelFormat4bppIndexed)
                    expected = palette[indexOf(x, y)];
                else if (info.PixelFormat == PixelFormat1bppIndexed)
                    expected = (x & 1) ? 0xFFFFFF : 0;
                else if (info.RawDataFormat == ImageFormatJPEG)
                    expected = 0x3050C8;
                else
                    expected = Pattern(x, y);
                const uint16_t want = To565(expected >> 16 & 255, expected >> 8 & 255, expected & 255);
                if (c.exact) {
                    EXPECT_EQ(canvas.At(x, y), want) << c.file << " at " << x << "," << y;
                } else {
                    // The lossy JPEG is compared channel by channel with a tolerance: one step in
                    // 5-bit red and blue, two in 6-bit green.
                    const int got = canvas.At(x, y);
                    EXPECT_NEAR(got >> 11, want >> 11, 1) << c.file;
                    EXPECT_NEAR(got >> 5 & 63, want >> 5 & 63, 2) << c.file;
                    EXPECT_NEAR(got & 31, want & 31, 1) << c.file;
                }
            }
    }
    ComPtr<IImage> none;
    // A missing file fails and leaves the out pointer null.
    EXPECT_TRUE(FAILED(factory->CreateImageFromFile(u"\\NAND Flash\\pic\\missing.png", none.Put())));
    EXPECT_FALSE(none);
}

TEST_F(GdiImaging, DrawsScaledAndBlendsAlpha)
{
    // 2 × 2: opaque white, transparent, half-transparent blue, opaque green.
    const uint32_t pixels[4] = {0xFFFFFFFF, 0x00FFFFFF, 0x800000FF, 0xFF00FF00};
    ComPtr<IImage> image = FromBytes(EncodePng(
        2, 2, [&](int x, int y) { return pixels[y * 2 + x]; }, true));
    ImageInfo info{};
    image->GetImageInfo(&info);
    EXPECT_EQ(info.PixelFormat, PixelFormat32bppARGB);
    EXPECT_TRUE(info.Flags & ImageFlagsHasAlpha);

    // The canvas starts as 0xF800, full red in 5-6-5, so transparency shows as red.
    Canvas canvas(4, 4, 0xF800);  // red underneath
    const RECT dst{0, 0, 4, 4};
    ASSERT_EQ(image->Draw(canvas.dc(), &dst, nullptr), S_OK);
    // The 2 × 2 picture is drawn into 4 × 4, so each picture pixel covers a 2 × 2 block. (1, 1) is
    // in the white block and (3, 0) in the transparent one.
    EXPECT_EQ(canvas.At(1, 1), 0xFFFF);
    EXPECT_EQ(canvas.At(3, 0), 0xF800) << "transparent: the red shows";
    // 128/255 blue over red, channel by channel, then 5-6-5.
    const uint8_t r = static_cast<uint8_t>((0 * 128 + 255 * 127 + 127) / 255);
    const uint8_t b = static_cast<uint8_t>((255 * 128 + 0 * 127 + 127) / 255);
    EXPECT_EQ(canvas.At(0, 3), To565(r, 0, b));
    EXPECT_EQ(canvas.At(3, 3), To565(0, 255, 0));
    // A null destination gives E_POINTER, and a source rectangle is not supported (E_NOTIMPL).
    EXPECT_EQ(image->Draw(canvas.dc(), nullptr, nullptr), E_POINTER);
    EXPECT_EQ(image->Draw(canvas.dc(), &dst, &dst), E_NOTIMPL);
    const RECT empty{2, 2, 2, 2};
    EXPECT_EQ(image->Draw(canvas.dc(), &empty, nullptr), S_OK) << "an empty rectangle draws nothing";
}

TEST_F(GdiImaging, GifFirstFrameWithTransparencyAndInterlace)
{
    const std::vector<uint32_t> palette{0x102030, 0x405060, 0x708090, 0xA0B0C0};
    // Index 2 is the transparent one, as the check below expects. It fills every row with y % 4 ==
    // 2 and column 0 of rows 3 and 7, so transparent pixels fall in several interlace passes.
    auto index = [](int x, int y) { return y % 4 == 3 && x == 0 ? 2 : (y % 4); };
    ComPtr<IImage> image = FromBytes(EncodeGif(3, 9, palette, index, 2, true));
    Canvas canvas(3, 9, 0x1111);
    const RECT dst{0, 0, 3, 9};
    ASSERT_EQ(image->Draw(canvas.dc(), &dst, nullptr), S_OK);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 3; ++x) {
            const int i = index(x, y);
            // Transparent pixels must keep the canvas's 0x1111, and the others show their palette
            // colour.
            const uint16_t want = i == 2 ? 0x1111 : To565(palette[i] >> 16, palette[i] >> 8 & 255, palette[i] & 255);
            EXPECT_EQ(canvas.At(x, y), want) << x << "," << y;
        }
}

TEST_F(GdiImaging, ThumbnailsHaveExactlyTheAskedSize)
{
    ComPtr<IImage> image = FromBytes(EncodeBmp(4, 3, 24, false, {}, Pattern));
    ComPtr<IImage> thumb;
    // The 4 × 3 picture is squeezed to 2 wide and stretched to 6 tall, so the size is not
    // proportional. The thumbnail comes back as 5-6-5.
    ASSERT_EQ(image->GetThumbnail(2, 6, thumb.Put()), S_OK);
    ImageInfo info{};
    thumb->GetImageInfo(&info);
    EXPECT_EQ(info.Width, 2u);
    EXPECT_EQ(info.Height, 6u);
    EXPECT_EQ(info.PixelFormat, PixelFormat16bppRGB565);
    Canvas canvas(2, 6);
    const RECT dst{0, 0, 2, 6};
    thumb->Draw(canvas.dc(), &dst, nullptr);
    // Thumbnail column 0 samples picture column 1, row 5 samples picture row 2.
    const uint32_t c = Pattern(1, 2);
    EXPECT_EQ(canvas.At(0, 5), To565(c >> 16 & 255, c >> 8 & 255, c & 255));
    ComPtr<IImage> bad;
    // A zero width is refused with E_INVALIDARG.
    EXPECT_EQ(image->GetThumbnail(0, 5, bad.Put()), E_INVALIDARG);
}

TEST_F(GdiImaging, ABitmapOverTheCallersPixelsSeesTheirChanges)
{
    std::vector<uint16_t> pixels(6 * 4, 0x001F);
    // The buffer is 6 × 4 in 5-6-5 with a stride of 12 bytes, that is 6 pixels × 2. Every pixel
    // starts at 0x001F, full blue.
    BitmapData data{6, 4, 12, PixelFormat16bppRGB565, pixels.data(), 0};
    ComPtr<IBitmapImage> bitmap;
    ASSERT_EQ(factory->CreateBitmapFromBuffer(&data, bitmap.Put()), S_OK);
    ComPtr<IImage> image = bitmap.As<IImage>();
    ASSERT_TRUE(image);
    ImageInfo info{};
    image->GetImageInfo(&info);
    EXPECT_EQ(info.PixelFormat, PixelFormat16bppRGB565);
    EXPECT_EQ(info.Width, 6u);

    Canvas canvas(6, 4);
    const RECT dst{0, 0, 6, 4};
    image->Draw(canvas.dc(), &dst, nullptr);
    EXPECT_EQ(canvas.At(5, 3), 0x001F);
    // Index 3 × 6 + 5 is pixel (5, 3). Changing it in the vector changes the next draw, with no
    // new bitmap made.
    pixels[3 * 6 + 5] = 0xF800;
    image->Draw(canvas.dc(), &dst, nullptr);
    EXPECT_EQ(canvas.At(5, 3), 0xF800) << "no copy was made";

    BitmapData locked{};
    // The lock hands back the caller's own pointer. A second lock while the first is held fails
    // with E_FAIL, until UnlockBits.
    ASSERT_EQ(bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormatDontCare, &locked), S_OK);
    EXPECT_EQ(locked.Scan0, pixels.data());
    EXPECT_EQ(bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormatDontCare, &locked), E_FAIL);
    EXPECT_EQ(bitmap->UnlockBits(&locked), S_OK);

    BitmapData wrong = data;
    // A 24-bit format over this 16-bit buffer is refused. So is a stride of 10, fewer than the 12
    // bytes six 16-bit pixels need.
    wrong.PixelFormat = PixelFormat24bppRGB;
    ComPtr<IBitmapImage> refused;
    EXPECT_EQ(factory->CreateBitmapFromBuffer(&wrong, refused.Put()), E_INVALIDARG);
    wrong = data;
    wrong.Stride = 10;
    EXPECT_EQ(factory->CreateBitmapFromBuffer(&wrong, refused.Put()), E_INVALIDARG);
}

TEST_F(GdiImaging, RotatesABitmapClockwise)
{
    // 3 × 2 picture, every pixel its own colour.
    ComPtr<IImage> image =
        FromBytes(EncodeBmp(3, 2, 24, false, {}, [](int x, int y) { return uint32_t(8 * (1 + x + 3 * y)); }));
    // Pixel n = 1 + x + 3y gets blue 8n with red and green 0. The six pixels become distinct blues
    // 8 to 48 that can be traced after rotating.
    ComPtr<IBitmapImage> bitmap;
    ASSERT_EQ(
        factory->CreateBitmapFromImage(image.Get(), 3, 2, PixelFormatDontCare, InterpolationHintDefault, bitmap.Put()),
        S_OK);
    ComPtr<IBasicBitmapOps> ops = bitmap.As<IBasicBitmapOps>();
    ASSERT_TRUE(ops);
    ComPtr<IBitmapImage> turned;
    // Rotating 90° clockwise swaps the sides, so 3 × 2 becomes 2 × 3.
    ASSERT_EQ(ops->Rotate(90.0f, InterpolationHintDefault, turned.Put()), S_OK);
    SIZE size{};
    turned->GetSize(&size);
    EXPECT_EQ(size.cx, 2);
    EXPECT_EQ(size.cy, 3);

    BitmapData d{};
    // The lock asks for 5-6-5 so that at can index uint16_t pixels. The byte stride is halved.
    ASSERT_EQ(turned->LockBits(nullptr, ImageLockModeRead, PixelFormat16bppRGB565, &d), S_OK);
    auto at = [&](int x, int y) { return static_cast<const uint16_t*>(d.Scan0)[y * d.Stride / 2 + x]; };
    auto blue = [](int n) { return To565(0, 0, static_cast<uint8_t>(8 * n)); };
    // Picture:  1 2 3      turned:  4 1
    //           4 5 6               5 2
    //                               6 3
    EXPECT_EQ(at(0, 0), blue(4));
    EXPECT_EQ(at(1, 0), blue(1));
    EXPECT_EQ(at(1, 2), blue(3));
    EXPECT_EQ(at(0, 2), blue(6));
    turned->UnlockBits(&d);

    ComPtr<IBitmapImage> half;
    // Only right-angle turns are accepted, so 45° is refused.
    EXPECT_EQ(ops->Rotate(45.0f, InterpolationHintDefault, half.Put()), E_INVALIDARG);
    ComPtr<IBitmapImage> back;
    ASSERT_EQ(ops->Rotate(270.0f, InterpolationHintDefault, back.Put()), S_OK);
    ASSERT_EQ(back->LockBits(nullptr, ImageLockModeRead, PixelFormatDontCare, &d), S_OK);
    // Turning 270° clockwise moves the picture's top-right pixel 3 to the result's top-left: [1 2
    // 3; 4 5 6] becomes [3 6; 2 5; 1 4].
    EXPECT_EQ(static_cast<const uint16_t*>(d.Scan0)[0], blue(3));
    back->UnlockBits(&d);
}

TEST_F(GdiImaging, ABlockHandedOverIsFreedWithTheImage)
{
    const std::vector<uint8_t> bytes = EncodePng(2, 2, Pattern, false);
    // The block comes from CoTaskMemAlloc to match BufferDisposalFlagCoTaskMemFree, which hands it
    // to the image to free.
    void* block = CoTaskMemAlloc(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    ComPtr<IImage> image;
    ASSERT_EQ(factory->CreateImageFromBuffer(block, static_cast<UINT>(bytes.size()), BufferDisposalFlagCoTaskMemFree,
                                             image.Put()),
              S_OK);
    Canvas canvas(2, 2);
    const RECT dst{0, 0, 2, 2};
    EXPECT_EQ(image->Draw(canvas.dc(), &dst, nullptr), S_OK);
    image.Reset();  // frees the block (the leak checker of the sanitizer build watches)

    ComPtr<IImage> other;
    // The GlobalFree disposal is not supported.
    EXPECT_EQ(factory->CreateImageFromBuffer(bytes.data(), static_cast<UINT>(bytes.size()),
                                             BufferDisposalFlagGlobalFree, other.Put()),
              E_NOTIMPL);
    const uint8_t junk[16] = {1, 2, 3};
    // Sixteen bytes in no known format give E_FAIL, and the out pointer stays null.
    EXPECT_EQ(factory->CreateImageFromBuffer(junk, sizeof(junk), BufferDisposalFlagNone, other.Put()), E_FAIL);
    EXPECT_FALSE(other);
}

TEST_F(GdiImaging, LoadsBitmapFilesAsDibSections)
{
    // The wallpaper a program writes: 800 × −480, 16 bits, 5-5-5, pixels at 58.
    std::vector<uint8_t> wallpaper =
        EncodeBmp(800, 480, 16, true, {}, [](int x, int y) { return uint32_t((x * 31 / 799) << 10 | (y * 31 / 479)); });
    // Programs write 4 zero bytes after the header: pixels at 58.
    wallpaper.insert(wallpaper.begin() + 54, 4, 0);
    // Byte 10 is the header's pixel-data offset: 54 header bytes plus the 4 inserted make 58.
    // Bytes 2 to 4 hold the file size little-endian.
    wallpaper[10] = 58;
    wallpaper[2] = static_cast<uint8_t>(wallpaper.size());
    wallpaper[3] = static_cast<uint8_t>(wallpaper.size() >> 8);
    wallpaper[4] = static_cast<uint8_t>(wallpaper.size() >> 16);
    // 800 × 480 × 2 = 768000 pixel bytes plus 58 bytes before them.
    ASSERT_EQ(wallpaper.size(), 768058u);
    root.Write("NAND Flash/skin/custom.bmk", wallpaper);

    // The path differs in case from the name written ("NAND FLASH\Skin\Custom.bmk" against
    // "skin/custom.bmk"), yet the file is found.
    HBITMAP section = SHLoadDIBitmap(u"\\NAND FLASH\\Skin\\Custom.bmk");
    ASSERT_NE(section, nullptr);
    DIBSECTION ds{};
    ASSERT_EQ(GetObject(section, sizeof(ds), &ds), static_cast<int>(sizeof(DIBSECTION)));
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 16);
    // The negative height is kept, so the rows stay top-down as in the file.
    EXPECT_EQ(ds.dsBmih.biHeight, -480);
    EXPECT_EQ(ds.dsBmih.biCompression, BI_RGB);
    // The section's pixels are the file's bytes from offset 58, copied unchanged.
    EXPECT_EQ(std::memcmp(ds.dsBm.bmBits, wallpaper.data() + 58, 768000), 0);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, section);
    // At x = 799 red is 799 × 31 / 799 = 31 and blue at y = 0 is 0, so (799, 0) is pure red. At
    // (0, 479) only blue is 31.
    EXPECT_EQ(GetPixel(dc, 799, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 0, 479), RGB(0, 0, 255));
    DeleteDC(dc);
    DeleteObject(section);

    root.Write("NAND Flash/skin/not.bmp", EncodePng(2, 2, Pattern, false));
    // PNG content under a .bmp name, a missing file and a null path all give null.
    EXPECT_EQ(SHLoadDIBitmap(u"\\NAND Flash\\skin\\not.bmp"), nullptr);
    EXPECT_EQ(SHLoadDIBitmap(u"\\NAND Flash\\skin\\missing.bmp"), nullptr);
    EXPECT_EQ(SHLoadDIBitmap(nullptr), nullptr);
}

}  // namespace
