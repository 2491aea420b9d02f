// Corrupt and lying pictures fail cleanly: every reader stays inside its data (the sanitizer
// build checks that each buffer here is read only within its exact size).
#include <gtest/gtest.h>

#include <cstring>

#include "jpeg_files.h"
#include "support.h"

using namespace gdi_test;
using oz::com::ComPtr;

namespace {

// Each test gets its own imaging factory, created in SetUp, and a virtual file root.
class GdiCorrupt : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                                   factory.PutVoid()),
                  S_OK);
    }

    // The image made from exactly these bytes, and whether it draws.
    HRESULT CreateAndDraw(const std::vector<uint8_t>& bytes)
    {
        // A tight copy: shrink_to_fit asks for capacity equal to size, so a sanitizer can flag any
        // read past the last byte.
        std::vector<uint8_t> exact(bytes);
        exact.shrink_to_fit();
        ComPtr<IImage> image;
        HRESULT hr = factory->CreateImageFromBuffer(exact.data(), static_cast<UINT>(exact.size()),
                                                    BufferDisposalFlagNone, image.Put());
        // Creation failing is itself an accepted refusal and is returned as is.
        if (FAILED(hr)) return hr;
        Canvas canvas(8, 8);
        const RECT dst{0, 0, 8, 8};
        hr = image->Draw(canvas.dc(), &dst, nullptr);
        ComPtr<IImage> thumb;
        // The thumbnail is a second decode path, tried only if drawing worked; the first failure
        // is returned.
        if (SUCCEEDED(hr)) hr = image->GetThumbnail(3, 3, thumb.Put());
        return hr;
    }

    // Members are destroyed in reverse order, so the factory is released before the COM scope
    // ends.
    ComScope com;
    UnitRoot root;
    ComPtr<IImagingFactory> factory;
};

// Truncates the bytes to `size`; every call here passes a size no larger than the input.
std::vector<uint8_t> Cut(std::vector<uint8_t> v, std::size_t size)
{
    v.resize(size);
    return v;
}

TEST_F(GdiCorrupt, TruncatedJpegFailsInTheDecoderAndTheCodec)
{
    const std::vector<uint8_t> whole = EncodeJpeg(64, 48, [](int x, int y) { return uint32_t(x * 4 << 16 | y * 5); });
    for (std::size_t size : {whole.size() / 2, whole.size() - 3, std::size_t{20}, std::size_t{3}}) {
        const std::vector<uint8_t> part = Cut(whole, size);
        // Open takes a truncated stream; the shortage shows only once decoding reads past it.
        auto decoder = oz::gdi::JpegDecoder::Open(std::as_bytes(std::span(part)));
        ASSERT_TRUE(decoder);
        // Two bytes per pixel for the 64 × 48 picture.
        std::vector<std::byte> box(64 * 48 * 2);
        EXPECT_FALSE(decoder->Decode(box, 64, 48)) << size;
        EXPECT_TRUE(FAILED(CreateAndDraw(part))) << size;
    }
    int w = 0, h = 0;
    const std::vector<uint8_t> header = Cut(whole, 20);
    auto headerOnly = oz::gdi::JpegDecoder::Open(std::as_bytes(std::span(header)));
    ASSERT_TRUE(headerOnly);
    // Twenty bytes do not hold a complete header, so no size is reported.
    EXPECT_FALSE(headerOnly->ReadHeader(w, h));
    // An empty buffer is refused at Open.
    EXPECT_FALSE(oz::gdi::JpegDecoder::Open({}));

    // Garbage after the start marker.
    std::vector<uint8_t> garbage{0xFF, 0xD8, 0xFF};
    // The start marker is followed by 200 bytes stepping by 37, wrapping past 255.
    for (int i = 0; i < 200; ++i) garbage.push_back(static_cast<uint8_t>(i * 37));
    auto decoder = oz::gdi::JpegDecoder::Open(std::as_bytes(std::span(garbage)));
    ASSERT_TRUE(decoder);
    EXPECT_FALSE(decoder->ReadHeader(w, h));
    std::vector<std::byte> box(16);
    EXPECT_FALSE(decoder->Decode(box, 2, 2));
}

// A progressive file may repeat a scan without end, each repeat a pass over the whole picture:
// a file of more scans than the limit, or one that refines a bit twice, is refused by the decoder
// and by the codec alike; one of as many scans as the limit still decodes.
TEST_F(GdiCorrupt, JpegBeyondTheScanLimitOrWithABogusProgressionIsRefused)
{
    using oz::test::Progression;
    using oz::test::RepeatScan;
    constexpr uint32_t kColour = 0x3080C0;
    const auto flat = [](int, int) { return kColour; };
    const std::vector<uint8_t> plain = oz::test::EncodeJpeg(256, 192, flat, 90, Progression::FullPrecision);
    const std::vector<uint8_t> refining = oz::test::EncodeJpeg(256, 192, flat, 90, Progression::Refining);
    const int plainScans = oz::test::ScanCount(plain), refiningScans = oz::test::ScanCount(refining);
    ASSERT_EQ(plainScans, 4);
    ASSERT_GT(refiningScans, 4);
    // Repeating the luminance's AC scan k times in all gives plainScans - 1 + k scans.
    const int most = oz::gdi::kJpegMostScans;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool taken;
    } cases[] = {
        {"the plain progression", plain, true},
        {"as many scans as the limit", RepeatScan(plain, 1, most - plainScans + 1), true},
        {"one scan more", RepeatScan(plain, 1, most - plainScans + 2), false},
        {"ten thousand scans", RepeatScan(plain, 1, 10000), false},
        {"the refining progression", refining, true},
        {"its last refinement twice", RepeatScan(refining, refiningScans - 1, 2), false},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.bytes.empty()) << c.what;
        auto decoder = oz::gdi::JpegDecoder::Open(std::as_bytes(std::span(c.bytes)));
        ASSERT_TRUE(decoder) << c.what;
        // The output is 3 bytes per pixel, red first.
        decoder->SetOutput(oz::gdi::JpegOutput::Rgb24);
        std::vector<std::byte> box(320 * 240 * 3);
        EXPECT_EQ(decoder->Decode(box, 320, 240), c.taken) << c.what;
        if (c.taken) {
            // Pixel (160, 120) of the 320-wide box lies inside the 256 × 192 picture. Lossy coding
            // may move each channel, hence a tolerance of 8.
            const std::byte* middle = &box[(120 * 320 + 160) * 3];
            EXPECT_NEAR(int(middle[0]), kColour >> 16, 8) << c.what;
            EXPECT_NEAR(int(middle[2]), kColour & 0xFF, 8) << c.what;
        }
        EXPECT_EQ(SUCCEEDED(CreateAndDraw(c.bytes)), c.taken) << c.what;
    }
}

TEST_F(GdiCorrupt, BmpWhoseHeaderLiesIsRefused)
{
    const std::vector<uint8_t> good = EncodeBmp(8, 8, 24, false, {}, [](int x, int y) { return uint32_t(x + y); });
    ASSERT_EQ(CreateAndDraw(good), S_OK);
    // Overwrites four little-endian bytes at a BMP header offset. Offset 2 is the file size, 10
    // the pixel offset, 14 the info header size, 18 width, 22 height, 46 colours used.
    auto patch32 = [](std::vector<uint8_t> v, std::size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) v.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
        return v;
    };
    struct Case {
        const char* why;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"more rows than the file holds", patch32(good, 22, 1000)},
        {"wider than the file holds", patch32(good, 18, 5000)},
        {"pixels past the end", patch32(good, 10, static_cast<uint32_t>(good.size()))},
        {"pixels inside the header", patch32(good, 10, 20)},
        {"header longer than the file", patch32(good, 14, 4000)},
        {"header shorter than 40", patch32(good, 14, 12)},
        {"cut in the pixels", Cut(good, good.size() - 1)},
        {"cut in the header", Cut(good, 30)},
        {"colour table past the end",
         patch32(patch32(EncodeBmp(2, 2, 8, false, {0, 0xFFFFFF}, [](int, int) { return 1u; }), 46, 256), 2, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(FAILED(CreateAndDraw(c.bytes))) << c.why;
        // Each lying file is also written to the root, so SHLoadDIBitmap is checked against the
        // same bytes.
        root.Write("lie.bmp", c.bytes);
        EXPECT_EQ(SHLoadDIBitmap(u"\\lie.bmp"), nullptr) << c.why;
    }
    // A table of 256 entries announced in a file that holds 2 (and nothing after them).
    std::vector<uint8_t> shortTable = EncodeBmp(2, 2, 8, false, {0, 0xFFFFFF}, [](int, int) { return 1u; });
    // 54 bytes of headers plus 2 entries of 4 bytes end the file right after the real table.
    shortTable = patch32(shortTable, 46, 200);
    EXPECT_TRUE(FAILED(CreateAndDraw(Cut(shortTable, 54 + 8))));
}

TEST_F(GdiCorrupt, BrokenPngAndGifFail)
{
    const std::vector<uint8_t> png = EncodePng(
        16, 16, [](int x, int y) { return uint32_t(x * 16 << 8 | y * 16); }, false);
    std::vector<uint8_t> badCrc = png;
    // Flipping a byte mid-file breaks that chunk's CRC, which must be enough to refuse it.
    badCrc[badCrc.size() / 2] ^= 0x55;
    for (const std::vector<uint8_t>& bytes : {Cut(png, png.size() / 2), Cut(png, 20), badCrc})
        EXPECT_TRUE(FAILED(CreateAndDraw(bytes)));

    const std::vector<uint32_t> palette{0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    const std::vector<uint8_t> gif = EncodeGif(
        16, 16, palette, [](int x, int y) { return (x ^ y) & 3; }, -1);
    ASSERT_EQ(CreateAndDraw(gif), S_OK);
    // 13 bytes are the GIF signature plus the logical screen descriptor; 8 stops inside them.
    for (std::size_t size : {gif.size() / 2, gif.size() - 2, std::size_t{13}, std::size_t{8}})
        EXPECT_TRUE(FAILED(CreateAndDraw(Cut(gif, size)))) << size;

    // A frame that reaches past the canvas is cut to it.
    std::vector<uint8_t> wide = gif;
    // The search starts after those 13 bytes and the 4-entry global table of 3 bytes each.
    for (std::size_t i = 13 + 3 * 4; i + 9 < wide.size(); ++i) {
        if (wide[i] == 0x2C) {  // image descriptor: left, top, width, height
            // This sets the low byte of the frame's left edge to 12, so a 16-wide frame reaches
            // past the 16-wide canvas.
            wide[i + 1] = 12;
            break;
        }
    }
    EXPECT_EQ(CreateAndDraw(wide), S_OK);
}

}  // namespace
