// JPEG for the imaging codecs: the whole picture at its own size.
#include <new>

#include "codecs.h"
#include "jpeg_trap.h"

namespace oz::gdi {
namespace {

// Turns an allocation failure into false instead of an exception.
bool TryResize(std::vector<uint8_t>& v, std::size_t n)
{
    try {
        v.resize(n);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Reads rows into `pixels` (resized by the caller once the size is known). No object with a
// destructor is made after setjmp.
bool RunJpeg(std::span<const uint8_t> data, bool decode, int& width, int& height, std::vector<uint8_t>& pixels)
{
    // Library errors come back to the setjmp below through the trap.
    jpeg_decompress_struct cinfo{};
    JpegTrap trap;
    ArmJpegTrap(cinfo, trap);
    // Reached again after a library error: the decompressor is freed and the call fails.
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    CreateJpegDecompress(cinfo, trap, data.data(), data.size());
    jpeg_read_header(&cinfo, TRUE);
    width = static_cast<int>(cinfo.image_width);
    height = static_cast<int>(cinfo.image_height);
    // In header mode the call ends here and succeeds only for a positive size within
    // kMaxDecodePixels; in decode mode such a size fails.
    if (!decode || width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxDecodePixels) {
        jpeg_destroy_decompress(&cinfo);
        return !decode && width > 0 && height > 0 && static_cast<long long>(width) * height <= kMaxDecodePixels;
    }
    // Four bytes per pixel in B, G, R, A order, the layout Decoded expects.
    cinfo.out_color_space = JCS_EXT_BGRA;
    if (!TryResize(pixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    // One scanline per call, written straight into its own row of pixels.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row =
            pixels.data() + static_cast<std::size_t>(cinfo.output_scanline) * static_cast<std::size_t>(width) * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // A stream the trap marked truncated fails even though every row was read.
    return !trap.truncated;
}

}  // namespace

bool ReadJpegHeader(std::span<const uint8_t> data, ImageHeader& header)
{
    int width = 0, height = 0;
    std::vector<uint8_t> none;
    // none is never resized, as header mode stops before the pixel buffer is touched.
    if (!RunJpeg(data, false, width, height, none)) return false;
    header = ImageHeader{ImageKind::Jpeg, width, height, PixelFormat24bppRGB, false};
    return true;
}

bool DecodeJpeg(std::span<const uint8_t> data, Decoded& out)
{
    Decoded d;
    if (!RunJpeg(data, true, d.width, d.height, d.pixels)) return false;
    out = std::move(d);
    return true;
}

}  // namespace oz::gdi
