// The pixel loops of the drawing layer. Every function draws into a view, only inside `clip`
// (a region in the view's coordinates, already cut to the view's bounds).
//
// The loops are our own rather than pixman's compositing: keyed copies compare the key in the
// source's raw format, stretched and keyed copies must sample the very same source pixels, and
// DIB sections of 1, 2 and 4 bits keep their leftmost pixel in the high bits.
#pragma once

#include <cstdint>

#include "pix_region.h"
#include "pixels.h"

namespace oz::gdi {

struct Area {
    int x;
    int y;
    int width;
    int height;
};

void FillArea(const PixelView& dst, const PixRegion& clip, const Area& area, Rgb colour);
// Inverts every colour bit (the index bits of an indexed view).
void InvertArea(const PixelView& dst, const PixRegion& clip, const Area& area);

enum class BlitMode {
    Copy,
    // Source pixels equal to the key are left out: compared raw in a direct format, by colour
    // in an indexed one.
    Keyed,
    // The source's straight alpha blends it over the destination.
    Alpha,
};

struct Blit {
    Area dst;
    Area src;  // in the source view; sizes differing from dst stretch nearest-neighbour
    BlitMode mode = BlitMode::Copy;
    Rgb key = 0;
};

// Source pixel for destination offset i of n when the source spans m pixels: the one under the
// centre of destination pixel i.
inline int SampleIndex(int i, int n, int m)
{
    if (n == m) return i;
    return static_cast<int>(((2 * static_cast<long long>(i) + 1) * m) / (2 * static_cast<long long>(n)));
}

void BlitArea(const PixelView& dst, const PixRegion& clip, const PixelView& src, const Blit& blit);

// Blends `colour` over the destination through 8-bit coverage (0 none, 255 full).
void BlendCoverage(const PixelView& dst, const PixRegion& clip, const Area& area, const uint8_t* coverage,
                   int coveragePitch, Rgb colour);

inline Rgb BlendRgb(Rgb over, Rgb under, uint32_t amount)
{
    const uint32_t rest = 255 - amount;
    const uint32_t r = (RedOf(over) * amount + RedOf(under) * rest + 127) / 255;
    const uint32_t g = (GreenOf(over) * amount + GreenOf(under) * rest + 127) / 255;
    const uint32_t b = (BlueOf(over) * amount + BlueOf(under) * rest + 127) / 255;
    return MakeRgb(r, g, b);
}

}  // namespace oz::gdi
