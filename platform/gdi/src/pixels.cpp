/*
 * Derives each channel's shift and width from its mask for the per-pixel Widen and Narrow,
 * validates direct formats in Direct, through which the presets go too, and finds nearest
 * colour-table entries and byte bounds for views.
 */
#include "pixels.h"

#include <bit>
#include <initializer_list>

namespace oz::gdi {

// A zero mask leaves shift and bits at 0, so the channel reads and writes as 0.
Channel Channel::FromMask(uint32_t mask)
{
    Channel c;
    c.mask = mask;
    if (mask != 0) {
        c.shift = std::countr_zero(mask);
        c.bits = std::popcount(mask);
    }
    return c;
}

// 3-bit 5 (101) repeats to 101101101, which shifted right by 1 is 182.
uint8_t Channel::WidenShort(uint32_t v) const
{
    if (bits == 0) return 0;
    uint32_t out = 0;
    int filled = 0;
    while (filled < 8) {
        out = (out << bits) | v;
        filled += bits;
    }
    return static_cast<uint8_t>(out >> (filled - 8));
}

// 10-bit from 0x80: 0x8080 >> 6 = 514.
uint32_t Channel::NarrowLong(uint8_t value) const
{
    uint64_t out = value;
    int filled = 8;
    while (filled < bits) {
        out = (out << 8) | value;
        filled += 8;
    }
    return static_cast<uint32_t>(out >> (filled - bits)) << shift;
}

Format Format::Indexed(int bpp)
{
    Format f;
    f.bpp = bpp;
    f.indexed = true;
    return f;
}

bool Format::Direct(int bpp, uint32_t rMask, uint32_t gMask, uint32_t bMask, Format& out)
{
    if (bpp != 16 && bpp != 24 && bpp != 32) return false;
    // 64-bit, so the shift stays defined for bpp 32.
    const uint64_t limit = (uint64_t{1} << bpp) - 1;
    for (uint32_t m : {rMask, gMask, bMask}) {
        if (m == 0 || m > limit) return false;
        const uint32_t shifted = m >> std::countr_zero(m);
        // A contiguous mask shifted down is all ones, which adding 1 clears: 0x07E0 gives 0x3F and
        // passes, 0x500 gives 5 and fails.
        if ((shifted & (shifted + 1)) != 0) return false;  // not contiguous
    }
    if ((rMask & gMask) || (rMask & bMask) || (gMask & bMask)) return false;
    out = Format{};
    out.bpp = bpp;
    out.r = Channel::FromMask(rMask);
    out.g = Channel::FromMask(gMask);
    out.b = Channel::FromMask(bMask);
    return true;
}

Format Format::Rgb565()
{
    Format f;
    Direct(16, 0xF800, 0x07E0, 0x001F, f);
    return f;
}

Format Format::Rgb555()
{
    Format f;
    Direct(16, 0x7C00, 0x03E0, 0x001F, f);
    return f;
}

Format Format::Bgr24()
{
    Format f;
    Direct(24, 0xFF0000, 0x00FF00, 0x0000FF, f);
    return f;
}

Format Format::Xrgb32()
{
    Format f;
    Direct(32, 0xFF0000, 0x00FF00, 0x0000FF, f);
    return f;
}

uint32_t Format::ValueMask() const
{
    if (indexed) return (1u << bpp) - 1u;
    return r.mask | g.mask | b.mask;
}

bool Format::SameLayout(const Format& other) const
{
    return bpp == other.bpp && indexed == other.indexed && r.mask == other.r.mask && g.mask == other.g.mask &&
           b.mask == other.b.mask;
}

// Checks at most min(paletteSize, 2^bpp) entries by squared distance; ties keep the first, an
// exact match stops the search, and an empty table gives 0.
uint32_t PixelView::NearestIndex(Rgb colour) const
{
    uint32_t best = 0;
    uint32_t bestDistance = UINT32_MAX;
    const int limit = paletteSize < (1 << format.bpp) ? paletteSize : (1 << format.bpp);
    for (int i = 0; i < limit; ++i) {
        const Rgb p = palette[i];
        const int dr = static_cast<int>(RedOf(p)) - RedOf(colour);
        const int dg = static_cast<int>(GreenOf(p)) - GreenOf(colour);
        const int db = static_cast<int>(BlueOf(p)) - BlueOf(colour);
        const auto d = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<uint32_t>(i);
            if (d == 0) break;
        }
    }
    return best;
}

// For bottom-up memory the last row is lowest; EndByte adds only RowBytes past the highest row,
// not the pitch.
const uint8_t* PixelView::LowestByte() const { return pitch >= 0 ? top : Row(height - 1); }

const uint8_t* PixelView::EndByte() const
{
    const uint8_t* last = pitch >= 0 ? Row(height - 1) : top;
    return last + RowBytes();
}

}  // namespace oz::gdi
