/*
 * Builds a whole BMP file in memory with a 40-byte info header, asking the callback for pixels in
 * top-to-bottom order and placing the rows bottom-up unless topDown is set. Put16 and Put32 write
 * the header's little-endian fields, and they can also overwrite those fields after encoding.
 */
#include "bmp_file.h"

namespace oz::bmp {

void Put16(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    // The low byte goes first, and any bits above the sixteenth are dropped.
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    Put16(bytes, at, value & 0xFFFF);
    Put16(bytes, at + 2, value >> 16);
}

std::vector<uint8_t> EncodeBmp(int width, int height, int bpp, bool topDown, const std::vector<uint32_t>& palette,
                               const std::function<uint32_t(int x, int y)>& raw)
{
    // The row length in bytes is rounded up to a whole 32-bit word. At width 3 and 24 bits that is
    // 72 bits, so (72 + 31) / 32 = 3 words, or 12 bytes, 3 of them padding.
    const size_t stride = (static_cast<size_t>(width) * static_cast<size_t>(bpp) + 31) / 32 * 4;
    const size_t colours = bpp <= 8 ? palette.size() : 0;
    const size_t offset = 14 + 40 + 4 * colours;
    std::vector<uint8_t> out(offset + stride * static_cast<size_t>(height), 0);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<uint32_t>(out.size()));
    Put32(out, 10, static_cast<uint32_t>(offset));
    Put32(out, 14, 40);
    Put32(out, 18, static_cast<uint32_t>(width));
    // A negative height marks a file whose rows run top-down.
    Put32(out, 22, static_cast<uint32_t>(topDown ? -height : height));
    Put16(out, 26, 1);
    Put16(out, 28, static_cast<uint32_t>(bpp));
    Put32(out, 34, static_cast<uint32_t>(stride * static_cast<size_t>(height)));
    Put32(out, 46, static_cast<uint32_t>(colours));
    // Each entry is written low byte first, so 0xRRGGBB is stored as blue, green, red, and the
    // fourth byte stays zero.
    for (size_t i = 0; i < colours; ++i) Put32(out, 54 + 4 * i, palette[i] & 0xFFFFFF);
    for (int y = 0; y < height; ++y) {
        const int fileRow = topDown ? y : height - 1 - y;
        uint8_t* row = out.data() + offset + stride * static_cast<size_t>(fileRow);
        for (int x = 0; x < width; ++x) {
            const uint32_t v = raw(x, y);
            switch (bpp) {
            // The buffer starts zeroed, which is why OR-ing works here. The leftmost pixel of each
            // byte takes the high bit, and at 4 bits an even x takes the high nibble.
            case 1: row[x / 8] |= static_cast<uint8_t>((v & 1) << (7 - x % 8)); break;
            case 4: row[x / 2] |= static_cast<uint8_t>((v & 15) << (x % 2 ? 0 : 4)); break;
            case 8: row[x] = static_cast<uint8_t>(v); break;
            case 16:
                row[2 * x] = static_cast<uint8_t>(v);
                row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
                break;
            case 24:
                for (int i = 0; i < 3; ++i) row[3 * x + i] = static_cast<uint8_t>(v >> (8 * i));
                break;
            default:
                for (int i = 0; i < 4; ++i) row[4 * x + i] = static_cast<uint8_t>(v >> (8 * i));
                break;
            }
        }
    }
    return out;
}

}  // namespace oz::bmp
