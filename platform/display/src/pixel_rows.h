// The compositor's inner loops: one row of a rectangle at a time, eight pixels per step. GCC's
// vector extensions (which clang shares) let the compiler use the machine's SIMD registers (SSE2
// on x86-64, NEON on ARM) without tying the code to either; every step computes exactly what the
// scalar rules in pixel_format.h compute, and the row's last few pixels take those rules as they
// are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "oz/display/pixel_format.h"

namespace oz::display::rows {

using Pixels8 = uint16_t __attribute__((vector_size(16)));
inline constexpr int kLanes = 8;

inline Pixels8 Load(const uint16_t* p)
{
    Pixels8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store(uint16_t* p, Pixels8 v) { std::memcpy(p, &v, sizeof v); }

inline Pixels8 Splat(uint16_t c) { return Pixels8{c, c, c, c, c, c, c, c}; }

// All ones in the lanes where a equals b.
inline Pixels8 Equal(Pixels8 a, Pixels8 b) { return reinterpret_cast<Pixels8>(a == b); }

inline bool Any(Pixels8 mask)
{
    uint64_t halves[2];
    std::memcpy(halves, &mask, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// `yes` where the mask is set, `no` elsewhere.
inline Pixels8 Select(Pixels8 mask, Pixels8 yes, Pixels8 no) { return (yes & mask) | (no & ~mask); }

// Whether the row holds the colour key, looked for 32 pixels at a time.
inline bool HasKey(const uint16_t* src, int n)
{
    constexpr int kBlock = 4 * kLanes;
    const Pixels8 key = Splat(kColourKey);
    int i = 0;
    for (; i + kBlock <= n; i += kBlock)
        if (Any(Equal(Load(src + i), key) | Equal(Load(src + i + kLanes), key) |
                Equal(Load(src + i + 2 * kLanes), key) | Equal(Load(src + i + 3 * kLanes), key)))
            return true;
    for (; i < n; ++i)
        if (src[i] == kColourKey) return true;
    return false;
}

// The window's pixels, each colour-key pixel replaced by the video's pixel below it, or by black
// when there is no video. Most rows hold no key and go over by memcpy, which uses the widest
// stores the machine has (the search has just brought the row into the first-level cache); the
// video row is read only where a hole needs it.
inline void WindowRow(uint16_t* dst, const uint16_t* src, const uint16_t* video, int n)
{
    if (!HasKey(src, n)) {
        std::memcpy(dst, src, static_cast<std::size_t>(n) * sizeof(uint16_t));
        return;
    }
    const Pixels8 key = Splat(kColourKey);
    int i = 0;
    if (video) {
        for (; i + kLanes <= n; i += kLanes) {
            Pixels8 p = Load(src + i);
            const Pixels8 hole = Equal(p, key);
            if (Any(hole)) p = Select(hole, Load(video + i), p);
            Store(dst + i, p);
        }
    } else {
        for (; i + kLanes <= n; i += kLanes) {
            const Pixels8 p = Load(src + i);
            Store(dst + i, p & ~Equal(p, key));
        }
    }
    for (; i < n; ++i) dst[i] = src[i] != kColourKey ? src[i] : video ? video[i] : uint16_t{0};
}

// Overlay pixels (X1R5G5B5) converted as Convert555To565 does, laid over the row where they are
// not transparent.
inline void OverlayRow(uint16_t* dst, const uint16_t* src, int n)
{
    const Pixels8 zero = Splat(0);
    int i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        const Pixels8 p = Load(src + i);
        const Pixels8 clear = Equal(p & 0x7FFF, zero);
        if (!Any(~clear)) continue;
        const Pixels8 g5 = (p >> 5) & 0x1F;
        const Pixels8 shown = (((p >> 10) & 0x1F) << 11) | (((g5 << 1) | (g5 >> 4)) << 5) | (p & 0x1F);
        Store(dst + i, Select(clear, Load(dst + i), shown));
    }
    for (; i < n; ++i)
        if (!IsTransparent555(src[i])) dst[i] = Convert555To565(src[i]);
}

// The high half of each lane's 32-bit product.
inline Pixels8 MulHigh(Pixels8 a, Pixels8 b)
{
#if defined(__SSE2__)
    return reinterpret_cast<Pixels8>(_mm_mulhi_epu16(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b)));
#else
    using Wide = uint32_t __attribute__((vector_size(32)));
    return __builtin_convertvector((__builtin_convertvector(a, Wide) * __builtin_convertvector(b, Wide)) >> 16,
                                   Pixels8);
#endif
}

// Dim565 on every pixel of the row. A scaled channel x = c × level + 127 stays below 2^14, and
// for every x below 65535, x / 255 equals ((x + 1) × 257) >> 16: one multiplication where the
// division was.
inline void DimRow(uint16_t* row, uint8_t level, int n)
{
    const auto scale = [level](Pixels8 c) { return MulHigh(c * level + 128, Splat(257)); };
    int i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        const Pixels8 p = Load(row + i);
        Store(row + i, (scale(p >> 11) << 11) | (scale((p >> 5) & 0x3F) << 5) | scale(p & 0x1F));
    }
    for (; i < n; ++i) row[i] = Dim565(row[i], level);
}

}  // namespace oz::display::rows
