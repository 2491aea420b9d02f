// The .bmp reader: a 14-byte file header, a BITMAPINFOHEADER (or a longer one), bit-field masks
// or a colour table, and rows of pixels at the file header's offset.
#include <cstring>

#include "codecs.h"

namespace oz::gdi {

bool ParseBmp(std::span<const uint8_t> data, BmpFile& out)
{
    if (data.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return false;
    BITMAPFILEHEADER file;
    std::memcpy(&file, data.data(), sizeof(file));
    if (file.bfType != 0x4D42) return false;
    BmpFile bmp;
    if (!ParseDibHeader(data.data() + sizeof(file), data.size() - sizeof(file), bmp.layout)) return false;
    // The pixels come after the headers and every row lies inside the data: a header that
    // promises more rows than the file holds is refused.
    const unsigned long long offset = file.bfOffBits;
    if (offset < sizeof(BITMAPFILEHEADER) + bmp.layout.header.biSize) return false;
    const unsigned long long bytes = static_cast<unsigned long long>(bmp.layout.stride) * bmp.layout.height;
    if (offset > data.size() || bytes > data.size() - offset) return false;
    bmp.pixelOffset = static_cast<std::size_t>(offset);
    out = std::move(bmp);
    return true;
}

PixelView BmpView(std::span<const uint8_t> data, const BmpFile& bmp)
{
    const DibLayout& l = bmp.layout;
    PixelView v;
    v.width = l.width;
    v.height = l.height;
    v.format = l.format;
    v.palette = l.palette.data();
    v.paletteSize = static_cast<int>(l.palette.size());
    // Only read through this view.
    auto* base = const_cast<uint8_t*>(data.data()) + bmp.pixelOffset;
    const auto pitch = static_cast<std::ptrdiff_t>(l.stride);
    if (l.topDown) {
        v.top = base;
        v.pitch = pitch;
    } else {
        v.top = base + pitch * (l.height - 1);
        v.pitch = -pitch;
    }
    return v;
}

}  // namespace oz::gdi
