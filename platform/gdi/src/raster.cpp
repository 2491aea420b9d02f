/*
 * Draws fills, colour inversion, blits and coverage blends into a PixelView, and never touches
 * pixels outside the clip region or the view. Every public function goes through ForEachBox.
 * ForEachBox cuts each clip box to the requested area and the view bounds, then hands the
 * half-open rectangle to a per-box lambda. BlitArea chooses its path once per call: a row memcpy
 * for unscaled copies in the same format, a byte copy for plain 16-bit pixels, the templated
 * DirectRow converter for direct formats, or a per-pixel path through ToRgb, BlendRgb and
 * ColourMapper. When the source memory overlaps the destination, BlitArea first copies the rows it
 * reads into a private buffer.
 */
#include "raster.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace oz::gdi {
namespace {

// Calls fn(x1, y1, x2, y2) for every clip box cut to the area and the view.
template <typename Fn>
void ForEachBox(const PixelView& view, const PixRegion& clip, const Area& area, Fn fn)
{
    // The right and bottom edges are summed in long long so that area.x + area.width cannot
    // overflow int before std::min cuts the result to the box and the view.
    const long long ax2 = static_cast<long long>(area.x) + area.width;
    const long long ay2 = static_cast<long long>(area.y) + area.height;
    int count = 0;
    // Boxes writes the number of boxes into count, and the loop relies on that count.
    const pixman_box32_t* boxes = clip.Boxes(count);
    for (int i = 0; i < count; ++i) {
        // The lower bounds include 0 and the upper bounds include the view size, so no negative or
        // out-of-view index reaches fn. Example: box {-5,0,10,10}, area {2,3,20,20} and an 8×8
        // view give x1 = 2, y1 = 3, x2 = min(10,22,8) = 8, y2 = 8, and fn(2,3,8,8) is called.
        const int x1 = std::max({boxes[i].x1, area.x, 0});
        const int y1 = std::max({boxes[i].y1, area.y, 0});
        const int x2 = static_cast<int>(std::min<long long>({boxes[i].x2, ax2, view.width}));
        const int y2 = static_cast<int>(std::min<long long>({boxes[i].y2, ay2, view.height}));
        // Boxes that end up empty are skipped, so fn always receives at least one pixel.
        if (x1 < x2 && y1 < y2) fn(x1, y1, x2, y2);
    }
}

bool Overlaps(const PixelView& a, const PixelView& b)
{
    // The comparisons are strict, so two views whose byte ranges only touch (one's EndByte equal
    // to the other's LowestByte) do not count as overlapping.
    return a.LowestByte() < b.EndByte() && b.LowestByte() < a.EndByte();
}

// A copy of the part of `src` that the blit reads, for copies within one piece of memory.
struct Detached {
    // Owns the copied rows. The view below points into this buffer, so the Detached value must
    // outlive every use of that view.
    std::vector<uint8_t> bytes;
    PixelView view;
};

// Copies only the rows that srcArea spans, clamped to [0, src.height), at full row width. It then
// rebases srcArea.y so that it counts from the first copied row. Example: y = 2, height 10,
// src.height 20 copies rows 2 to 11, and srcArea.y becomes 0. If y = -3, rows 0 to 4 of a 5-row
// source are copied and y stays -3.
Detached Detach(const PixelView& src, Area& srcArea)
{
    const int y1 = std::clamp(srcArea.y, 0, src.height);
    const int y2 =
        static_cast<int>(std::clamp<long long>(static_cast<long long>(srcArea.y) + srcArea.height, 0, src.height));
    Detached d;
    d.view = src;
    d.view.height = std::max(0, y2 - y1);
    const std::size_t rowBytes = src.RowBytes();
    // The buffer holds one byte beyond the copied rows, so it is never empty even when no row is
    // copied.
    d.bytes.resize(rowBytes * static_cast<std::size_t>(d.view.height) + 1);
    for (int y = 0; y < d.view.height; ++y)
        std::memcpy(d.bytes.data() + rowBytes * static_cast<std::size_t>(y), src.Row(y1 + y), rowBytes);
    // The copy is packed, so its pitch is exactly one row, and row 0 of the copy is source row y1.
    d.view.top = d.bytes.data();
    d.view.pitch = static_cast<std::ptrdiff_t>(rowBytes);
    // BlitArea's reference s aliases this Area, so the rebased y is what the later row sampling
    // uses.
    srcArea.y -= y1;
    return d;
}

// Copies raw bytes row by row and cuts the column range to the source width. Example: x1 = 10, x2
// = 20, dx = -15 gives sx1 = max(-5,0) = 0. Writes then start at destination column 0 - (-15) =
// 15, so columns 10 to 14 are left untouched. Destination rows whose source row falls outside the
// source are skipped.
void CopyRowsSameFormat(const PixelView& dst, const PixelView& src, int x1, int y1, int x2, int y2, int dx, int dy)
{
    // dx, dy: source position minus destination position.
    const int bytesPerPixel = dst.format.bpp / 8;
    const int sx1 = std::max(x1 + dx, 0);
    const int sx2 = std::min(x2 + dx, src.width);
    if (sx1 >= sx2) return;
    const std::size_t n = static_cast<std::size_t>(sx2 - sx1) * static_cast<std::size_t>(bytesPerPixel);
    for (int y = y1; y < y2; ++y) {
        const int sy = y + dy;
        if (sy < 0 || sy >= src.height) continue;
        std::memcpy(dst.Row(y) + static_cast<std::size_t>(sx1 - dx) * bytesPerPixel,
                    src.Row(sy) + static_cast<std::size_t>(sx1) * bytesPerPixel, n);
    }
}

// A direct format always matches. Indexed views match only when their palettes have the same size
// and are either the same array or equal entry by entry, because only then do equal raw indices
// mean equal colours.
bool SamePalette(const PixelView& a, const PixelView& b)
{
    if (!a.format.indexed) return true;
    return a.paletteSize == b.paletteSize &&
           (a.palette == b.palette || std::equal(a.palette, a.palette + a.paletteSize, b.palette));
}

// Pixels of `Bytes` bytes, as ReadRow and WriteRow keep them.
template <int Bytes>
uint32_t Load(const uint8_t* p)
{
    // 2- and 3-byte pixels are assembled low byte first. A 4-byte pixel is read with memcpy, which
    // sidesteps alignment and aliasing limits on p.
    if constexpr (Bytes == 2) return static_cast<uint32_t>(p[0] | (p[1] << 8));
    if constexpr (Bytes == 3) return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

template <int Bytes>
void Store(uint8_t* p, uint32_t raw)
{
    // Mirrors Load. For 2- and 3-byte pixels, only the low 16 or 24 bits of raw are written.
    if constexpr (Bytes == 4) {
        std::memcpy(p, &raw, 4);
    } else {
        p[0] = static_cast<uint8_t>(raw);
        p[1] = static_cast<uint8_t>(raw >> 8);
        if constexpr (Bytes == 3) p[2] = static_cast<uint8_t>(raw >> 16);
    }
}

// One row of a blit from one direct format into another, with no blending: the depths are fixed
// for the whole row, and a run of one colour is converted once.
struct DirectRow {
    // Held by reference, so a DirectRow must not outlive the views and the column table it was
    // built from.
    const PixelView& dst;
    const PixelView& src;
    const std::vector<int>& columns;  // source column of destination column x at columns[x - originX]
    int originX;
    // True only in Keyed mode. Matching source pixels are skipped before any conversion.
    bool keyed;
    // Clears the bits that are not part of the colour value, so the key compare ignores them.
    uint32_t valueMask;
    uint32_t keyRaw;

    // Keeps the last raw value and its converted form, so a run of identical pixels costs one
    // conversion. The cache starts as raw 0 with its real conversion, so it is valid from the
    // first pixel. Example: raws 5,5,5,7 convert 5 once and 7 once.
    template <int SrcBytes, int DstBytes>
    void Run(uint8_t* drow, const uint8_t* srow, int x1, int x2) const
    {
        uint32_t lastRaw = 0;
        uint32_t lastOut = dst.FromRgb(src.ToRgb(0));
        for (int x = x1; x < x2; ++x) {
            const int sx = columns[static_cast<std::size_t>(x - originX)];
            // columns holds s.x plus a sample index, which can lie outside the source. Those
            // columns draw nothing.
            if (sx < 0 || sx >= src.width) continue;
            const uint32_t raw = Load<SrcBytes>(srow + static_cast<std::ptrdiff_t>(SrcBytes) * sx);
            if (keyed && (raw & valueMask) == keyRaw) continue;
            if (raw != lastRaw) {
                lastRaw = raw;
                lastOut = dst.FromRgb(src.ToRgb(raw));
            }
            Store<DstBytes>(drow + static_cast<std::ptrdiff_t>(DstBytes) * x, lastOut);
        }
    }

    // Any depth other than 16 or 24 is treated as 4 bytes. BlitArea only takes this path at depths
    // of 16 or more.
    template <int SrcBytes>
    void RunFrom(uint8_t* drow, const uint8_t* srow, int x1, int x2) const
    {
        switch (dst.format.bpp) {
        case 16: return Run<SrcBytes, 2>(drow, srow, x1, x2);
        case 24: return Run<SrcBytes, 3>(drow, srow, x1, x2);
        default: return Run<SrcBytes, 4>(drow, srow, x1, x2);
        }
    }

    // Dispatches on source depth, then destination depth, so each of the 3 × 3 depth pairs gets
    // its own unrolled loop.
    void operator()(uint8_t* drow, const uint8_t* srow, int x1, int x2) const
    {
        switch (src.format.bpp) {
        case 16: return RunFrom<2>(drow, srow, x1, x2);
        case 24: return RunFrom<3>(drow, srow, x1, x2);
        default: return RunFrom<4>(drow, srow, x1, x2);
        }
    }
};

}  // namespace

void FillArea(const PixelView& dst, const PixRegion& clip, const Area& area, Rgb colour)
{
    // The colour is converted to the destination's raw value once, before any box is visited.
    const uint32_t raw = dst.FromRgb(colour);
    ForEachBox(dst, clip, area, [&](int x1, int y1, int x2, int y2) {
        for (int y = y1; y < y2; ++y) {
            uint8_t* row = dst.Row(y);
            if (dst.format.bpp == 8) {
                // At 8 bits each pixel is one byte, so one memset fills the span.
                std::memset(row + x1, static_cast<int>(raw), static_cast<std::size_t>(x2 - x1));
            } else if (dst.format.bpp == 16) {
                // The 16-bit value is stored low byte first, the same order Load<2> and Store<2>
                // use.
                const uint8_t lo = static_cast<uint8_t>(raw), hi = static_cast<uint8_t>(raw >> 8);
                for (uint8_t* p = row + 2 * x1; p < row + 2 * x2; p += 2) {
                    p[0] = lo;
                    p[1] = hi;
                }
            } else {
                // Every other depth writes one pixel at a time through WriteRow.
                for (int x = x1; x < x2; ++x) dst.WriteRow(row, x, raw);
            }
        }
    });
}

void InvertArea(const PixelView& dst, const PixRegion& clip, const Area& area)
{
    // XOR with the value mask flips only the value bits, so inverting the same area twice restores
    // it.
    const uint32_t mask = dst.format.ValueMask();
    ForEachBox(dst, clip, area, [&](int x1, int y1, int x2, int y2) {
        for (int y = y1; y < y2; ++y) {
            uint8_t* row = dst.Row(y);
            for (int x = x1; x < x2; ++x) dst.WriteRow(row, x, dst.ReadRow(row, x) ^ mask);
        }
    });
}

void BlitArea(const PixelView& dst, const PixRegion& clip, const PixelView& srcIn, const Blit& blitIn)
{
    // Returns early on any empty area. This also guarantees a positive d.width for the column
    // table and a nonzero divisor in SampleIndex.
    if (blitIn.dst.width <= 0 || blitIn.dst.height <= 0 || blitIn.src.width <= 0 || blitIn.src.height <= 0) return;
    // The Blit is copied so that Detach can rebase src.y without changing the caller's value.
    Blit blit = blitIn;
    // Declared outside the if so the buffer stays alive to the end of the function, while src
    // points into it.
    Detached detached;
    PixelView src = srcIn;
    if (Overlaps(dst, srcIn)) {
        detached = Detach(srcIn, blit.src);
        src = detached.view;
    }

    const Area& d = blit.dst;
    const Area& s = blit.src;
    // rawCopy needs Copy mode, no scaling, an identical layout, whole-byte pixels and matching
    // palettes, so the source bytes are already the correct destination bytes.
    const bool unscaled = d.width == s.width && d.height == s.height;
    const bool rawCopy = blit.mode == BlitMode::Copy && unscaled && dst.format.SameLayout(src.format) &&
                         dst.format.bpp >= 8 && SamePalette(dst, src);

    // Source column of every destination column of the blit.
    std::vector<int> columns;
    if (!rawCopy) {
        columns.resize(static_cast<std::size_t>(d.width));
        // Example: d.width 4, s.width 2, s.x 10 gives SampleIndex values 0, 0, 1, 1, so columns
        // are 10, 10, 11, 11.
        for (int i = 0; i < d.width; ++i) columns[static_cast<std::size_t>(i)] = s.x + SampleIndex(i, d.width, s.width);
    }

    const bool keyIndexed = src.format.indexed;
    // An indexed source has no raw key. It is compared by colour after ToRgb in the general loop
    // instead.
    const uint32_t keyRaw = keyIndexed ? 0 : src.FromRgb(blit.key);
    const uint32_t valueMask = src.format.ValueMask();
    const bool plain16 = dst.format.SameLayout(src.format) && dst.format.bpp == 16 && !src.alpha;
    // Direct conversion is used when both sides are direct, at least 16 bits, and no per-pixel
    // alpha blend is needed.
    const bool direct = !src.format.indexed && !dst.format.indexed && src.format.bpp >= 16 && dst.format.bpp >= 16 &&
                        !(blit.mode == BlitMode::Alpha && src.alpha);
    // originX is d.x, so DirectRow looks up columns[x - d.x] exactly as the other paths do.
    const DirectRow directRow{dst, src, columns, d.x, blit.mode == BlitMode::Keyed, valueMask, keyRaw};
    ColourMapper mapper(dst);

    ForEachBox(dst, clip, d, [&](int x1, int y1, int x2, int y2) {
        if (rawCopy) {
            // Passes source minus destination offsets. Example: s.x = 4, d.x = 10 gives dx = -6,
            // so destination column 12 reads source column 6.
            CopyRowsSameFormat(dst, src, x1, y1, x2, y2, s.x - d.x, s.y - d.y);
            return;
        }
        for (int y = y1; y < y2; ++y) {
            // The source row is sampled once per destination row. Rows that fall outside the
            // source draw nothing.
            const int sy = s.y + SampleIndex(y - d.y, d.height, s.height);
            if (sy < 0 || sy >= src.height) continue;
            const uint8_t* srow = src.Row(sy);
            uint8_t* drow = dst.Row(y);
            if (plain16 && blit.mode != BlitMode::Alpha) {
                for (int x = x1; x < x2; ++x) {
                    const int sx = columns[static_cast<std::size_t>(x - d.x)];
                    if (sx < 0 || sx >= src.width) continue;
                    const uint8_t* p = srow + 2 * sx;
                    if (blit.mode == BlitMode::Keyed &&
                        (static_cast<uint32_t>(p[0] | (p[1] << 8)) & valueMask) == keyRaw)
                        continue;
                    drow[2 * x] = p[0];
                    drow[2 * x + 1] = p[1];
                }
                continue;
            }
            if (direct) {
                directRow(drow, srow, x1, x2);
                continue;
            }
            for (int x = x1; x < x2; ++x) {
                const int sx = columns[static_cast<std::size_t>(x - d.x)];
                if (sx < 0 || sx >= src.width) continue;
                const uint32_t raw = src.ReadRow(srow, sx);
                Rgb colour = src.ToRgb(raw);
                if (blit.mode == BlitMode::Keyed) {
                    if (keyIndexed ? colour == blit.key : (raw & valueMask) == keyRaw) continue;
                } else if (blit.mode == BlitMode::Alpha && src.alpha) {
                    // Alpha sits in the top 8 bits of the raw value. 0 skips the pixel and 255
                    // writes the source colour unchanged. Example: a = 128, red over black gives r
                    // = (255·128 + 127) / 255 = 128.
                    const uint32_t a = raw >> 24;
                    if (a == 0) continue;
                    if (a < 255) colour = BlendRgb(colour, dst.ToRgb(dst.ReadRow(drow, x)), a);
                }
                // The mapper turns the final colour into the destination's raw value, including
                // indexed destinations.
                dst.WriteRow(drow, x, mapper.Map(colour));
            }
        }
    });
}

// coverage is addressed relative to area's origin. Row y uses coverage + (y - area.y) ·
// coveragePitch, and column x uses x - area.x, so the buffer must cover the whole area.
void BlendCoverage(const PixelView& dst, const PixRegion& clip, const Area& area, const uint8_t* coverage,
                   int coveragePitch, Rgb colour)
{
    ColourMapper mapper(dst);
    // The full-coverage raw value is mapped once. Only partial coverage pays for a read, a blend
    // and a map per pixel.
    const uint32_t full = mapper.Map(colour);
    ForEachBox(dst, clip, area, [&](int x1, int y1, int x2, int y2) {
        for (int y = y1; y < y2; ++y) {
            const uint8_t* cov = coverage + static_cast<std::ptrdiff_t>(y - area.y) * coveragePitch;
            uint8_t* row = dst.Row(y);
            for (int x = x1; x < x2; ++x) {
                const uint32_t c = cov[x - area.x];
                if (c == 0) continue;
                if (c == 255) {
                    dst.WriteRow(row, x, full);
                } else {
                    const Rgb under = dst.ToRgb(dst.ReadRow(row, x));
                    dst.WriteRow(row, x, mapper.Map(BlendRgb(colour, under, c)));
                }
            }
        }
    });
}

}  // namespace oz::gdi
