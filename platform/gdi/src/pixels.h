// Pixel formats and views over pixel memory: every surface, bitmap and DIB section is drawn
// through a PixelView, whatever its depth, row order or colour table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "oz/base/types.h"

namespace oz::gdi {

// 0x00RRGGBB: the order every conversion goes through (COLORREF is 0x00BBGGRR).
using Rgb = uint32_t;

constexpr Rgb ToRgb(COLORREF c) { return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }
constexpr COLORREF ToColorref(Rgb c) { return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }
constexpr uint8_t RedOf(Rgb c) { return static_cast<uint8_t>(c >> 16); }
constexpr uint8_t GreenOf(Rgb c) { return static_cast<uint8_t>(c >> 8); }
constexpr uint8_t BlueOf(Rgb c) { return static_cast<uint8_t>(c); }
constexpr Rgb MakeRgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

// One colour channel of a direct format. Narrow channels widen to 8 bits by repeating their
// bits (5-bit 31 is 255), and 8-bit values narrow by dropping the low bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    static Channel FromMask(uint32_t mask);
    // Inline: every pixel a blit converts goes through these.
    uint8_t Widen(uint32_t raw) const
    {
        const uint32_t v = (raw & mask) >> shift;
        if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
        // From 4 bits up the value fits twice into 8 bits: the second copy fills the low bits.
        if (bits >= 4) return static_cast<uint8_t>((v << (8 - bits)) | (v >> (2 * bits - 8)));
        return WidenShort(v);
    }
    uint32_t Narrow(uint8_t value) const
    {
        if (bits == 0) return 0;
        if (bits <= 8) return (static_cast<uint32_t>(value) >> (8 - bits)) << shift;
        return NarrowLong(value);
    }

private:
    // Channels of fewer than 4 bits repeat the value three or more times; 0 bits are black.
    uint8_t WidenShort(uint32_t v) const;
    uint32_t NarrowLong(uint8_t value) const;
};

struct Format {
    int bpp = 0;
    bool indexed = false;
    Channel r;
    Channel g;
    Channel b;

    static Format Indexed(int bpp);
    // A direct format of 16, 24 or 32 bits with contiguous, disjoint, non-empty masks.
    static bool Direct(int bpp, uint32_t rMask, uint32_t gMask, uint32_t bMask, Format& out);
    static Format Rgb565();
    static Format Rgb555();
    static Format Bgr24();
    static Format Xrgb32();

    // The bits of a raw value that carry colour (all of them for an index).
    uint32_t ValueMask() const;
    bool SameLayout(const Format& other) const;
};

// A window onto pixel memory. Row y starts at top + y × pitch (pitch is negative for
// bottom-up memory); indexed formats look their colours up in `palette` (indices past its end
// are black). A view with `alpha` is 32-bit with straight alpha in the top byte.
struct PixelView {
    uint8_t* top = nullptr;
    std::ptrdiff_t pitch = 0;
    int width = 0;
    int height = 0;
    Format format;
    const Rgb* palette = nullptr;
    int paletteSize = 0;
    bool alpha = false;

    uint8_t* Row(int y) const { return top + static_cast<std::ptrdiff_t>(y) * pitch; }

    uint32_t Read(int x, int y) const { return ReadRow(Row(y), x); }
    void Write(int x, int y, uint32_t raw) const { WriteRow(Row(y), x, raw); }

    uint32_t ReadRow(const uint8_t* row, int x) const
    {
        switch (format.bpp) {
        case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
        case 2: return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3u;
        case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xFu;
        case 8: return row[x];
        case 16: {
            const uint8_t* p = row + 2 * x;
            return static_cast<uint32_t>(p[0] | (p[1] << 8));
        }
        case 24: {
            const uint8_t* p = row + 3 * x;
            return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
        }
        default: {
            uint32_t v;
            std::memcpy(&v, row + 4 * x, 4);
            return v;
        }
        }
    }

    void WriteRow(uint8_t* row, int x, uint32_t raw) const
    {
        switch (format.bpp) {
        case 1: {
            const int s = 7 - (x & 7);
            row[x >> 3] = static_cast<uint8_t>((row[x >> 3] & ~(1u << s)) | ((raw & 1u) << s));
            break;
        }
        case 2: {
            const int s = 6 - 2 * (x & 3);
            row[x >> 2] = static_cast<uint8_t>((row[x >> 2] & ~(3u << s)) | ((raw & 3u) << s));
            break;
        }
        case 4: {
            const int s = (x & 1) ? 0 : 4;
            row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & ~(0xFu << s)) | ((raw & 0xFu) << s));
            break;
        }
        case 8: row[x] = static_cast<uint8_t>(raw); break;
        case 16: {
            uint8_t* p = row + 2 * x;
            p[0] = static_cast<uint8_t>(raw);
            p[1] = static_cast<uint8_t>(raw >> 8);
            break;
        }
        case 24: {
            uint8_t* p = row + 3 * x;
            p[0] = static_cast<uint8_t>(raw);
            p[1] = static_cast<uint8_t>(raw >> 8);
            p[2] = static_cast<uint8_t>(raw >> 16);
            break;
        }
        default: std::memcpy(row + 4 * x, &raw, 4); break;
        }
    }

    Rgb ToRgb(uint32_t raw) const
    {
        if (format.indexed) return static_cast<int>(raw) < paletteSize ? palette[raw] : 0u;
        return MakeRgb(format.r.Widen(raw), format.g.Widen(raw), format.b.Widen(raw));
    }

    // The raw value that shows `colour`: packed for direct formats, the nearest colour-table
    // entry for indexed ones.
    uint32_t FromRgb(Rgb colour) const
    {
        if (!format.indexed)
            return format.r.Narrow(RedOf(colour)) | format.g.Narrow(GreenOf(colour)) | format.b.Narrow(BlueOf(colour));
        return NearestIndex(colour);
    }
    uint32_t NearestIndex(Rgb colour) const;

    // The lowest and one past the highest byte the view's rows occupy.
    const uint8_t* LowestByte() const;
    const uint8_t* EndByte() const;
    std::size_t RowBytes() const { return (static_cast<std::size_t>(width) * format.bpp + 7) / 8; }
};

// Remembers the last colour-table lookup: drawing one colour over many pixels of an indexed
// view searches the table once.
class ColourMapper {
public:
    explicit ColourMapper(const PixelView& view) : m_view(view) {}
    uint32_t Map(Rgb colour)
    {
        if (!m_view.format.indexed) return m_view.FromRgb(colour);
        if (!m_valid || colour != m_last) {
            m_last = colour;
            m_raw = m_view.FromRgb(colour);
            m_valid = true;
        }
        return m_raw;
    }

private:
    const PixelView& m_view;
    bool m_valid = false;
    Rgb m_last = 0;
    uint32_t m_raw = 0;
};

}  // namespace oz::gdi
