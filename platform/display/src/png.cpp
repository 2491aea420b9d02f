/*
 * Converts RGB565 images to packed 8-bit RGB and to and from PNG through libpng's simplified
 * png_image interface. Each call keeps its png_image in an ImageGuard, so libpng's memory is freed
 * on return and on throw alike. WritePng encodes the image fully, writes it to a temporary file
 * beside the target, and only then renames it over the target. DecodePng checks the image's size
 * against kMaxPngPixels before it allocates any pixels.
 */
#include "oz/display/png.h"

#include <png.h>

#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace oz::display {

namespace {

static_assert(sizeof(Rgb888) == 3, "Rgb888 must be three packed bytes: libpng reads into it directly");

// Frees what libpng holds for an image on every path; harmless after libpng freed it itself.
struct ImageGuard {
    // png_image must start zeroed, with its version set, before libpng will use it.
    png_image image{};
    ImageGuard() { image.version = PNG_IMAGE_VERSION; }
    ~ImageGuard() { png_image_free(&image); }
    ImageGuard(const ImageGuard&) = delete;
    ImageGuard& operator=(const ImageGuard&) = delete;
};

[[noreturn]] void Fail(const std::string& what, const png_image& image)
{
    // image.message carries libpng's own reason for the failure.
    throw std::runtime_error("PNG: " + what + ": " + image.message);
}

}  // namespace

// Negative sizes are refused. With a zero width or height, the pixels and stride go unchecked and
// the result is simply empty. Otherwise each row begins stride pixels after the one before.
RgbImage ToRgb(const Image565& image)
{
    if (image.width < 0 || image.height < 0 ||
        (image.width > 0 && image.height > 0 && (!image.pixels || image.stride < image.width)))
        throw std::invalid_argument("PNG: the picture's pixels do not fit its size " + std::to_string(image.width) +
                                    " × " + std::to_string(image.height));
    RgbImage rgb{image.width, image.height, {}};
    rgb.pixels.reserve(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        const uint16_t* row = image.pixels + static_cast<std::ptrdiff_t>(y) * image.stride;
        for (int x = 0; x < image.width; ++x) rgb.pixels.push_back(Expand565(row[x]));
    }
    return rgb;
}

std::vector<uint8_t> EncodePng(const Image565& image)
{
    const RgbImage rgb = ToRgb(image);
    // ToRgb accepts empty images, but a PNG cannot hold one.
    if (rgb.width == 0 || rgb.height == 0) throw std::invalid_argument("PNG: a picture needs at least one pixel");
    ImageGuard guard;
    guard.image.width = static_cast<png_uint_32>(rgb.width);
    guard.image.height = static_cast<png_uint_32>(rgb.height);
    guard.image.format = PNG_FORMAT_RGB;
    // RgbImage rows are packed at three bytes per pixel, so a 320-pixel row is 960 bytes.
    const auto stride = static_cast<png_int_32>(rgb.width * 3);

    // The first call, with a null buffer, only measures the size. The second call writes the bytes
    // and sets size to what it actually wrote, hence the resize.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&guard.image, nullptr, &size, 0, rgb.pixels.data(), stride, nullptr))
        Fail("cannot encode", guard.image);
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&guard.image, bytes.data(), &size, 0, rgb.pixels.data(), stride, nullptr))
        Fail("cannot encode", guard.image);
    bytes.resize(size);
    return bytes;
}

void WritePng(const std::filesystem::path& path, const Image565& image)
{
    const std::vector<uint8_t> bytes = EncodePng(image);
    std::filesystem::path part = path;
    // The random suffix keeps two writers of the same path from sharing a temporary file.
    part += ".part" + std::to_string(std::random_device{}());
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing before the check makes buffered write errors show up in the stream's state.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(part, ignored);
            throw std::runtime_error("PNG: cannot write " + part.string());
        }
    }
    std::error_code error;
    // The rename replaces any existing file at the path. The target is therefore never left
    // half-written by this call.
    std::filesystem::rename(part, path, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        throw std::runtime_error("PNG: cannot replace " + path.string() + ": " + error.message());
    }
}

Image565 FrameImage(const Compositor& compositor)
{
    return {compositor.Frame().data(), kScreenWidth, kScreenHeight, kScreenWidth};
}

RgbImage DecodePng(std::span<const uint8_t> bytes)
{
    if (bytes.empty()) throw std::runtime_error("PNG: no data");
    ImageGuard guard;
    if (!png_image_begin_read_from_memory(&guard.image, bytes.data(), bytes.size())) Fail("cannot read", guard.image);
    // The product is taken in size_t so large dimensions cannot overflow it. The limit is checked
    // before the buffer is allocated.
    const std::size_t pixels = std::size_t{guard.image.width} * guard.image.height;
    if (pixels == 0 || pixels > kMaxPngPixels)
        throw std::runtime_error("PNG: a picture of " + std::to_string(guard.image.width) + " × " +
                                 std::to_string(guard.image.height) + " pixels is refused");
    // Asking for RGB makes libpng convert whatever the file holds, such as grey, a palette or
    // 16-bit samples.
    guard.image.format = PNG_FORMAT_RGB;
    RgbImage rgb{static_cast<int>(guard.image.width), static_cast<int>(guard.image.height), {}};
    // Black beneath: libpng composes any transparency onto what the buffer holds.
    rgb.pixels.assign(pixels, Rgb888{});
    if (!png_image_finish_read(&guard.image, nullptr, rgb.pixels.data(), 0, nullptr)) Fail("cannot read", guard.image);
    return rgb;
}

RgbImage ReadPng(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("PNG: cannot open " + path.string());
    // Reads the whole file into memory. bad() catches read errors, while reaching the end of the
    // file is normal.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("PNG: cannot read " + path.string());
    return DecodePng(bytes);
}

}  // namespace oz::display
