/*
 * Recognises picture files by their first bytes and hands header reading and decoding to that
 * format's reader, with BMP decoded here through ParseBmp and BmpView. ReadImageHeader is meant to
 * run first: it applies kMaxDecodePixels to BMP (the GIF and JPEG readers check it themselves) and
 * yields the header that DecodeImage then switches on. DecodeImage refuses a result whose size
 * differs from that header. Every decoder fills a Decoded with top-first rows of four bytes per
 * pixel, which View exposes as a 32-bit PixelView.
 */
#include "codecs.h"

#include <cstring>
#include <new>

namespace oz::gdi {

ImageKind Sniff(std::span<const uint8_t> d)
{
    // Only two bytes are compared for BMP, so any data starting with BM goes to ParseBmp, which
    // checks the rest.
    if (d.size() >= 2 && d[0] == 'B' && d[1] == 'M') return ImageKind::Bmp;
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (d.size() >= 8 && std::memcmp(d.data(), png, 8) == 0) return ImageKind::Png;
    if (d.size() >= 6 && (std::memcmp(d.data(), "GIF87a", 6) == 0 || std::memcmp(d.data(), "GIF89a", 6) == 0))
        return ImageKind::Gif;
    if (d.size() >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return ImageKind::Jpeg;
    return ImageKind::Unknown;
}

PixelView Decoded::View()
{
    PixelView v;
    v.top = pixels.data();
    // Rows are packed with no padding: a width of 10 gives a pitch of 40 bytes.
    v.pitch = static_cast<std::ptrdiff_t>(width) * 4;
    v.width = width;
    v.height = height;
    v.format = Format::Xrgb32();
    v.alpha = alpha;
    return v;
}

namespace {

::PixelFormat BmpPixelFormat(const DibLayout& l)
{
    switch (l.format.bpp) {
    case 1: return PixelFormat1bppIndexed;
    case 4: return PixelFormat4bppIndexed;
    case 8: return PixelFormat8bppIndexed;
    // A 16-bit picture counts as 565 only when its layout matches Rgb565; every other 16-bit
    // layout is reported as 555.
    case 16: return l.format.SameLayout(Format::Rgb565()) ? PixelFormat16bppRGB565 : PixelFormat16bppRGB555;
    case 24: return PixelFormat24bppRGB;
    case 32: return PixelFormat32bppRGB;
    default: return PixelFormatDontCare;
    }
}

bool DecodeBmp(std::span<const uint8_t> data, Decoded& out)
{
    BmpFile bmp;
    if (!ParseBmp(data, bmp)) return false;
    const PixelView src = BmpView(data, bmp);
    Decoded d;
    d.width = src.width;
    d.height = src.height;
    try {
        // Sizes are multiplied in size_t, and an allocation failure returns false instead of
        // throwing.
        d.pixels.resize(static_cast<std::size_t>(d.width) * static_cast<std::size_t>(d.height) * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = 0; y < d.height; ++y) {
        // BmpView already makes row 0 the top row, whatever the file's row order.
        const uint8_t* row = src.Row(y);
        uint8_t* o = d.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(d.width) * 4;
        for (int x = 0; x < d.width; ++x, o += 4) {
            const Rgb c = src.ToRgb(src.ReadRow(row, x));
            o[0] = BlueOf(c);
            o[1] = GreenOf(c);
            o[2] = RedOf(c);
            // BMP pixels are written fully opaque, matching the header's alpha of false.
            o[3] = 255;
        }
    }
    out = std::move(d);
    return true;
}

}  // namespace

bool ReadImageHeader(std::span<const uint8_t> data, ImageHeader& header)
{
    switch (Sniff(data)) {
    case ImageKind::Bmp: {
        BmpFile bmp;
        if (!ParseBmp(data, bmp)) return false;
        if (static_cast<long long>(bmp.layout.width) * bmp.layout.height > kMaxDecodePixels) return false;
        header = ImageHeader{ImageKind::Bmp, bmp.layout.width, bmp.layout.height, BmpPixelFormat(bmp.layout), false};
        return true;
    }
    case ImageKind::Png: return ReadPngHeader(data, header);
    case ImageKind::Gif: return ReadGifHeader(data, header);
    case ImageKind::Jpeg: return ReadJpegHeader(data, header);
    default: return false;
    }
}

bool DecodeImage(std::span<const uint8_t> data, const ImageHeader& header, Decoded& out)
{
    bool ok = false;
    switch (header.kind) {
    case ImageKind::Bmp: ok = DecodeBmp(data, out); break;
    case ImageKind::Png: ok = DecodePng(data, out); break;
    case ImageKind::Gif: ok = DecodeGif(data, out); break;
    case ImageKind::Jpeg: ok = DecodeJpeg(data, out); break;
    default: break;
    }
    return ok && out.width == header.width && out.height == header.height;
}

}  // namespace oz::gdi
