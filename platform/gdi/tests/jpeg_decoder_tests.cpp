// The JPEG decoder: placement in the caller's box, exact output sizes, both output formats,
// large pictures without a limit.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <string>

#include "support.h"

using namespace gdi_test;
using oz::gdi::JpegDecoder;
using oz::gdi::JpegOutput;

namespace {

TEST(GdiJpegPlacement, FitsFillsOrReducesAndCentres)
{
    struct Case {
        int w, h, bw, bh;
        oz::gdi::JpegPlacement expected;
    } cases[] = {
        {640, 480, 160, 160, {160, 120, 0, 20}},       // reduced to the width, centred vertically
        {320, 240, 400, 300, {320, 240, 40, 30}},      // fits: keeps its size
        {1201, 900, 1200, 900, {1200, 899, 0, 0}},     // one row left black
        {1600, 1200, 1536, 1152, {1536, 1152, 0, 0}},  // the box's proportions: fills it
        {1200, 1600, 864, 1152, {864, 1152, 0, 0}},   {3, 3, 2, 3, {2, 2, 0, 0}},
        {100, 400, 200, 200, {50, 200, 75, 0}},  // tall: reduced to the height
        {101, 51, 50, 50, {50, 25, 0, 12}},      // odd sizes
        {4000, 3000, 320, 240, {320, 240, 0, 0}},     {1000, 500, 333, 333, {333, 166, 0, 83}},
    };
    // The expectations follow integer truncation and centring. For example, 1201 × 900 in 1200 ×
    // 900 gives height 900 × 1200 / 1201 = 899.25, truncated to 899, with top (900 − 899) / 2 = 0.
    // 1000 × 500 in 333 × 333 gives 166.5, truncated to 166, with top (333 − 166) / 2 = 83. A
    // picture that fits, such as 320 × 240, keeps its size and is centred.
    for (const Case& c : cases) {
        const oz::gdi::JpegPlacement p = oz::gdi::PlaceInBox(c.w, c.h, c.bw, c.bh);
        EXPECT_EQ(p.width, c.expected.width) << c.w << "x" << c.h << " in " << c.bw << "x" << c.bh;
        EXPECT_EQ(p.height, c.expected.height) << c.w << "x" << c.h << " in " << c.bw << "x" << c.bh;
        EXPECT_EQ(p.left, c.expected.left) << c.w << "x" << c.h << " in " << c.bw << "x" << c.bh;
        EXPECT_EQ(p.top, c.expected.top) << c.w << "x" << c.h << " in " << c.bw << "x" << c.bh;
    }
}

// A picture in four flat quadrants, so that colours survive compression and scaling.
uint32_t Quadrants(int x, int y, int w, int h)
{
    // The split is at w / 2 and h / 2 in integers, so for an odd width the middle column counts as
    // right.
    const bool right = x >= w / 2, bottom = y >= h / 2;
    if (!right && !bottom) return 0xD02020;
    if (right && !bottom) return 0x20D020;
    if (!right) return 0x2020D0;
    return 0xD0D020;
}

std::vector<uint8_t> QuadrantJpeg(int w, int h)
{
    return EncodeJpeg(
        w, h, [=](int x, int y) { return Quadrants(x, y, w, h); }, 90);
}

// Bytes views the vector's bytes without copying, and the view lives only as long as the vector.
std::span<const std::byte> Bytes(const std::vector<uint8_t>& v) { return std::as_bytes(std::span(v)); }

// Box565 is a row-major buffer of 5-6-5 pixels with no padding, filled with 0. A row or column
// still at 0 was left untouched by the decoder.
struct Box565 {
    Box565(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, 0) {}
    std::span<std::byte> span() { return std::as_writable_bytes(std::span(pixels)); }
    uint16_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool RowBlack(int y) const
    {
        for (int x = 0; x < width; ++x)
            if (At(x, y) != 0) return false;
        return true;
    }
    bool ColumnBlack(int x) const
    {
        for (int y = 0; y < height; ++y)
            if (At(x, y) != 0) return false;
        return true;
    }
    int width, height;
    std::vector<uint16_t> pixels;
};

bool Near565(uint16_t got, uint32_t rgb)
{
    // The expected colour is cut to its top bits, 5 for red and blue and 6 for green. The
    // tolerance is 2 steps in red and blue and 4 in green.
    const int r = got >> 11, g = got >> 5 & 63, b = got & 31;
    return std::abs(r - int(rgb >> 19 & 31)) <= 2 && std::abs(g - int(rgb >> 10 & 63)) <= 4 &&
           std::abs(b - int(rgb >> 3 & 31)) <= 2;
}

TEST(GdiJpegDecoder, PlacesThePictureInTheBoxAndLeavesTheRest)
{
    struct Case {
        int w, h, bw, bh;
        int left, top, width, height;
    } cases[] = {
        {640, 480, 160, 160, 0, 20, 160, 120},   {320, 240, 400, 300, 40, 30, 320, 240},
        {1201, 900, 1200, 900, 0, 0, 1200, 899}, {100, 400, 200, 200, 75, 0, 50, 200},
        {1000, 500, 333, 333, 0, 83, 333, 166},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> file = QuadrantJpeg(c.w, c.h);
        auto decoder = JpegDecoder::Open(Bytes(file));
        ASSERT_TRUE(decoder);
        int w = 0, h = 0;
        ASSERT_TRUE(decoder->ReadHeader(w, h));
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        Box565 box(c.bw, c.bh);
        // Without SetOutput the decoder writes 2-byte pixels into the Box565 buffer of bw × bh.
        ASSERT_TRUE(decoder->Decode(box.span(), c.bw, c.bh)) << c.w << "x" << c.h;
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h);
        // The black margins are checked only at their edges: the row just above the picture and
        // row 0, and the row or column just past it.
        if (c.top > 0) {
            EXPECT_TRUE(box.RowBlack(c.top - 1)) << what;
            EXPECT_TRUE(box.RowBlack(0)) << what;
        }
        EXPECT_FALSE(box.RowBlack(c.top)) << what;
        EXPECT_FALSE(box.RowBlack(c.top + c.height - 1)) << what;
        if (c.top + c.height < c.bh) {
            EXPECT_TRUE(box.RowBlack(c.top + c.height)) << what;
        }
        if (c.left > 0) {
            EXPECT_TRUE(box.ColumnBlack(c.left - 1)) << what;
        }
        EXPECT_FALSE(box.ColumnBlack(c.left)) << what;
        EXPECT_FALSE(box.ColumnBlack(c.left + c.width - 1)) << what;
        if (c.left + c.width < c.bw) {
            EXPECT_TRUE(box.ColumnBlack(c.left + c.width)) << what;
        }
        // The quadrants land in the quarters of the placed picture.
        const int qx = c.width / 4, qy = c.height / 4;
        EXPECT_TRUE(Near565(box.At(c.left + qx, c.top + qy), 0xD02020)) << what;
        EXPECT_TRUE(Near565(box.At(c.left + 3 * qx, c.top + qy), 0x20D020)) << what;
        EXPECT_TRUE(Near565(box.At(c.left + qx, c.top + 3 * qy), 0x2020D0)) << what;
        EXPECT_TRUE(Near565(box.At(c.left + 3 * qx, c.top + 3 * qy), 0xD0D020)) << what;
    }
}

TEST(GdiJpegDecoder, DecodesASlideAsTwentyFourBitRgb)
{
    const std::vector<uint8_t> file = QuadrantJpeg(640, 480);
    auto decoder = JpegDecoder::Open(Bytes(file));
    ASSERT_TRUE(decoder);
    decoder->SetOutput(JpegOutput::Rgb24);
    // The Rgb24 output needs 3 bytes per pixel, so the buffer is 320 × 240 × 3.
    std::vector<std::byte> box(320 * 240 * 3);
    ASSERT_TRUE(decoder->Decode(box, 320, 240));
    auto pixel = [&](int x, int y) {
        const std::byte* p = &box[(static_cast<std::size_t>(y) * 320 + x) * 3];
        return std::array<int, 3>{int(p[0]), int(p[1]), int(p[2])};
    };
    // 640 × 480 halves exactly to the 320 × 240 box, with no margin. (40, 40) lies in the top-left
    // quadrant and (40, 200) in the bottom-left.
    const auto red = pixel(40, 40);
    EXPECT_NEAR(red[0], 0xD0, 12) << "bytes are red, green, blue";
    EXPECT_NEAR(red[1], 0x20, 12);
    EXPECT_NEAR(red[2], 0x20, 12);
    const auto blue = pixel(40, 200);
    EXPECT_NEAR(blue[2], 0xD0, 12);
    EXPECT_NEAR(blue[0], 0x20, 12);
    // Too small a buffer or an empty box is refused.
    EXPECT_FALSE(decoder->Decode(std::span(box).first(320 * 240 * 2), 320, 240));
    EXPECT_FALSE(decoder->Decode(box, 0, 240));
    EXPECT_FALSE(decoder->Decode(box, 320, 0));
}

TEST(GdiJpegDecoder, DecodesALargeSlideWithoutALimit)
{
    // 4000 × 3000 baseline and 2600 × 1950 progressive: larger than any picture the loader accepts.
    for (bool progressive : {false, true}) {
        const int w = progressive ? 2600 : 4000, h = progressive ? 1950 : 3000;
        const std::vector<uint8_t> file = EncodeJpeg(
            w, h, [=](int x, int y) { return Quadrants(x, y, w, h); }, 75, progressive);
        auto decoder = JpegDecoder::Open(Bytes(file));
        ASSERT_TRUE(decoder);
        decoder->SetOutput(JpegOutput::Rgb24);
        std::vector<std::byte> box(320 * 240 * 3);
        ASSERT_TRUE(decoder->Decode(box, 320, 240)) << (progressive ? "progressive" : "baseline");
        // Both sizes are 4:3 and fill the box. Byte (10 × 320 + 310) × 3 + 1 is the green of pixel
        // (310, 10), in the top-right quadrant 0x20D020.
        EXPECT_NEAR(int(box[(10 * 320 + 310) * 3 + 1]), 0xD0, 12) << "top right is green";
    }
}

TEST(GdiJpegDecoder, ScalesToTheExactSize)
{
    // A one-pixel white frame around black: after scaling by 3/8 then to the exact size, the
    // frame's columns and rows land on the box's edges.
    const int w = 800, h = 600;
    const std::vector<uint8_t> file = EncodeJpeg(
        w, h, [=](int x, int y) { return x < 8 || y < 8 || x >= w - 8 || y >= h - 8 ? 0xFFFFFFu : 0x000000u; }, 95);
    auto decoder = JpegDecoder::Open(Bytes(file));
    Box565 box(298, 222);  // 298 × 223 by the rule, reduced to the box height: 296 × 222
    ASSERT_TRUE(decoder->Decode(box.span(), 298, 222));
    // PlaceInBox gives the placement the decoder used, so the frame edges are looked for at
    // p.left, p.left + p.width − 1 and p.top + p.height − 1.
    const oz::gdi::JpegPlacement p = oz::gdi::PlaceInBox(w, h, 298, 222);
    // Above 0xC000 the 5-bit red field is at least 24 of 31. Below 0x1000 it is under 2, so the
    // interior reads as black.
    EXPECT_GT(box.At(p.left, p.top + 100), 0xC000) << "left frame";
    EXPECT_GT(box.At(p.left + p.width - 1, p.top + 100), 0xC000) << "right frame";
    EXPECT_GT(box.At(p.left + 100, p.top + p.height - 1), 0xC000) << "bottom frame";
    EXPECT_LT(box.At(p.left + 100, p.top + 100), 0x1000);
}

}  // namespace
