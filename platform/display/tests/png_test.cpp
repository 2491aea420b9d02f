/*
 * Checks the PNG support: widening RGB565 to 8-bit channels, an encode and decode round trip that
 * keeps all 65536 colours, and a screenshot of a composed frame. It also checks that writing a
 * file replaces the target and leaves nothing else behind. Decoding must refuse malformed input
 * with a runtime_error whose text names PNG. TempDir gives each file test a fresh directory and
 * removes it afterwards.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ozdisplay.h"
#include "scene_fixture.h"

namespace oz::display {
namespace {

using testing_support::Surface;

// Every RGB565 value once.
Surface AllColours()
{
    // 256 × 256 holds each of the 65536 values once; the 5 padding pixels per row hold 0xBEEF and
    // must not reach the encoded image.
    Surface s(256, 256, 0, 5);
    for (int i = 0; i < 0x10000; ++i) s.Set(i % 256, i / 256, static_cast<uint16_t>(i));
    return s;
}

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ozdisplay-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs the string's writable buffer.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempDir()
    {
        // Removal errors are ignored so that the destructor never throws.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

TEST(DisplayPng, ChannelsWidenExactly)
{
    struct Case {
        uint16_t pixel;
        Rgb888 rgb;
    };
    // 0x8410 holds 16 of 31 red, 32 of 63 green and 16 of 31 blue, which widen to 132, 130, 132;
    // 0x0821 holds 1 in each channel, giving 8, 4, 8.
    const Case cases[] = {{0x0000, {0, 0, 0}},   {0xFFFF, {255, 255, 255}},  {0xF800, {255, 0, 0}},
                          {0x07E0, {0, 255, 0}}, {0x001F, {0, 0, 255}},      {0x8410, {132, 130, 132}},
                          {0x0821, {8, 4, 8}},   {kColourKey, {255, 0, 255}}};
    for (const Case& c : cases) EXPECT_EQ(Expand565(c.pixel), c.rgb) << std::hex << c.pixel;
}

TEST(DisplayPng, RoundTripKeepsEveryColour)
{
    const Surface s = AllColours();
    const RgbImage decoded = DecodePng(EncodePng(s.Image()));
    ASSERT_EQ(decoded.width, 256);
    ASSERT_EQ(decoded.height, 256);
    EXPECT_EQ(decoded, ToRgb(s.Image()));
    // Packing each decoded pixel back must give its own index, so the widening loses nothing.
    for (int i = 0; i < 0x10000; ++i) ASSERT_EQ(Pack565(decoded.At(i % 256, i / 256)), i);
}

TEST(DisplayPng, ScreenshotShowsTheDimmedPicture)
{
    const Surface window = testing_support::Marked(kScreenWidth, kScreenHeight, 3);
    const WindowLayer layer{kScreenRect, window.Image(), true, {}};
    Scene scene;
    scene.windows = {&layer, 1};
    scene.backlight = 100;
    Compositor c;
    c.Compose(scene);

    TempDir dir;
    const auto file = dir.Path() / "screen.png";
    WritePng(file, FrameImage(c));
    const RgbImage shot = ReadPng(file);
    ASSERT_EQ(shot.width, kScreenWidth);
    ASSERT_EQ(shot.height, kScreenHeight);
    // The file must hold the dimmed frame: the window's pixel dimmed for backlight 100, then
    // widened.
    for (const auto& [x, y] : {std::pair{0, 0}, {799, 479}, {123, 456}})
        EXPECT_EQ(shot.At(x, y), Expand565(Dim565(window.Get(x, y), 100))) << x << ", " << y;
}

TEST(DisplayPng, WriteReplacesWholeFilesAndLeavesNoScraps)
{
    TempDir dir;
    const auto file = dir.Path() / "shot.png";
    const Surface red(4, 3, 0xF800), blue(2, 2, 0x001F);
    WritePng(file, red.Image());
    WritePng(file, blue.Image());
    const RgbImage read = ReadPng(file);
    EXPECT_EQ(read.width, 2);
    EXPECT_EQ(read.At(1, 1), (Rgb888{0, 0, 255}));

    // A missing directory and an empty image both throw, and the count below shows that neither
    // left a file beside shot.png.
    EXPECT_THROW(WritePng(dir.Path() / "missing" / "shot.png", red.Image()), std::runtime_error);
    EXPECT_THROW(WritePng(dir.Path() / "empty.png", Image565{}), std::invalid_argument);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++files;
    EXPECT_EQ(files, 1u);
}

uint32_t Crc32(const uint8_t* data, std::size_t size)
{
    uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is XORed in only then, one bit at a time.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header, with a correct checksum, claims a huge picture.
std::vector<uint8_t> HugeHeader()
{
    std::vector<uint8_t> bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    const uint8_t fields[] = {0, 0x01, 0x86, 0xA0, 0, 0x01, 0x86, 0xA0, 8, 2, 0, 0, 0};  // 100000 × 100000 RGB
    bytes.insert(bytes.end(), std::begin(fields), std::end(fields));
    // The checksum covers the chunk type and its data, 4 + 13 = 17 bytes, which start at offset
    // 12, after the 8-byte signature and the 4-byte length.
    const uint32_t crc = Crc32(bytes.data() + 12, 17);
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(crc >> shift));
    return bytes;
}

TEST(DisplayPng, BadDataIsRefusedWithAReason)
{
    const std::vector<uint8_t> good = EncodePng(AllColours().Image());
    std::vector<uint8_t> flipped = good;
    flipped[flipped.size() / 2] ^= 0xFF;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The header-only case keeps 33 bytes: the 8-byte signature and the 25-byte header chunk, with
    // no image data.
    const Case cases[] = {
        {"empty", {}},
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}},
        {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2))},
        {"corrupt data", flipped},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 33)},
        {"huge", HugeHeader()},
    };
    for (const Case& c : cases) {
        try {
            DecodePng(c.bytes);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("PNG"), std::string::npos) << c.name;
        }
    }
    TempDir dir;
    EXPECT_THROW(ReadPng(dir.Path() / "absent.png"), std::runtime_error);
}

}  // namespace
}  // namespace oz::display
