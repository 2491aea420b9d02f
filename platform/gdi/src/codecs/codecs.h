// Picture files recognised by content and decoded to 32-bit pixels (bytes B, G, R, A; alpha
// straight). Every reader checks its data against the block's length: a corrupt or truncated
// file is refused, never read past.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "../dc_internal.h"
#include "oz/gdi/imaging.h"

namespace oz::gdi {

enum class ImageKind { Unknown, Bmp, Png, Gif, Jpeg };

ImageKind Sniff(std::span<const uint8_t> data);

struct ImageHeader {
    ImageKind kind = ImageKind::Unknown;
    int width = 0;
    int height = 0;
    ::PixelFormat pixelFormat = PixelFormatDontCare;
    bool alpha = false;  // the picture may have transparent pixels
};

struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width × height × 4, top row first
    bool alpha = false;

    PixelView View();
};

// Pictures with more pixels than this are refused by the imaging codecs (not by the JPEG
// decoder, which decodes into its caller's box).
constexpr long long kMaxDecodePixels = 1LL << 26;

bool ReadImageHeader(std::span<const uint8_t> data, ImageHeader& header);
bool DecodeImage(std::span<const uint8_t> data, const ImageHeader& header, Decoded& out);

// BMP: the file's DIB layout and where its pixels start (all rows inside the data).
struct BmpFile {
    DibLayout layout;
    std::size_t pixelOffset = 0;
};
bool ParseBmp(std::span<const uint8_t> data, BmpFile& out);
// The picture's pixels as a view over the file data.
PixelView BmpView(std::span<const uint8_t> data, const BmpFile& bmp);

bool ReadPngHeader(std::span<const uint8_t> data, ImageHeader& header);
bool DecodePng(std::span<const uint8_t> data, Decoded& out);
bool ReadGifHeader(std::span<const uint8_t> data, ImageHeader& header);
bool DecodeGif(std::span<const uint8_t> data, Decoded& out);
bool ReadJpegHeader(std::span<const uint8_t> data, ImageHeader& header);
bool DecodeJpeg(std::span<const uint8_t> data, Decoded& out);

}  // namespace oz::gdi
