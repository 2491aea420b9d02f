// PNG through libpng's simplified reader, which keeps its errors to itself.
#include <png.h>

#include <new>

#include "codecs.h"

namespace oz::gdi {
namespace {

// Starts a simplified read of the buffer and refuses empty pictures and those above
// kMaxDecodePixels; the area is computed in long long so 65535 × 65535 cannot wrap. On true,
// `image` holds libpng state that a finished read or png_image_free must release.
bool Begin(std::span<const uint8_t> data, png_image& image)
{
    // The simplified API needs a zeroed struct with its version set before the begin call.
    image = png_image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return false;
    if (image.width == 0 || image.height == 0 ||
        static_cast<long long>(image.width) * image.height > kMaxDecodePixels) {
        png_image_free(&image);
        return false;
    }
    return true;
}

}  // namespace

bool ReadPngHeader(std::span<const uint8_t> data, ImageHeader& header)
{
    png_image image;
    if (!Begin(data, image)) return false;
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    const bool mapped = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    // Alpha wins over a colour map: a palette file with transparency is reported as 32bpp ARGB.
    header = ImageHeader{ImageKind::Png, static_cast<int>(image.width), static_cast<int>(image.height),
                         alpha    ? PixelFormat32bppARGB
                         : mapped ? PixelFormat8bppIndexed
                                  : PixelFormat24bppRGB,
                         alpha};
    png_image_free(&image);
    return true;
}

bool DecodePng(std::span<const uint8_t> data, Decoded& out)
{
    png_image image;
    if (!Begin(data, image)) return false;
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // The decode always asks for 4-byte BGRA, whatever the file stores; d.alpha keeps whether the
    // file had alpha.
    image.format = PNG_FORMAT_BGRA;
    Decoded d;
    d.width = static_cast<int>(image.width);
    d.height = static_cast<int>(image.height);
    d.alpha = alpha;
    try {
        d.pixels.resize(PNG_IMAGE_SIZE(image));
    } catch (const std::bad_alloc&) {
        png_image_free(&image);
        return false;
    }
    // On failure the reader frees its own state.
    if (!png_image_finish_read(&image, nullptr, d.pixels.data(), 0, nullptr)) return false;
    // `out` is written only after a full decode.
    out = std::move(d);
    return true;
}

}  // namespace oz::gdi
