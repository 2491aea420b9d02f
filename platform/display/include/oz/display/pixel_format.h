// The pixel formats the display meets and the conversions between them, exact to the bit.
#pragma once

#include <cstdint>

namespace oz::display {

// A window pixel of this colour (magenta in RGB565) is a hole that shows the video plane.
inline constexpr uint16_t kColourKey = 0xF81F;

struct Rgb888 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    friend bool operator==(const Rgb888&, const Rgb888&) = default;
};

// Replicating the top bits into the bottom ones maps full intensity to 255 and zero to 0.
constexpr Rgb888 Expand565(uint16_t p)
{
    const unsigned r5 = p >> 11;
    const unsigned g6 = (p >> 5) & 0x3F;
    const unsigned b5 = p & 0x1F;
    return {static_cast<uint8_t>((r5 << 3) | (r5 >> 2)), static_cast<uint8_t>((g6 << 2) | (g6 >> 4)),
            static_cast<uint8_t>((b5 << 3) | (b5 >> 2))};
}

// Truncates: the inverse of Expand565 for every colour that came from RGB565.
constexpr uint16_t Pack565(Rgb888 c)
{
    return static_cast<uint16_t>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
}

// X1R5G5B5 (the top bit is ignored) to RGB565: green widens from 5 to 6 bits by the same bit
// replication, so 5-5-5 white stays white.
constexpr uint16_t Convert555To565(uint16_t p)
{
    const unsigned r5 = (p >> 10) & 0x1F;
    const unsigned g5 = (p >> 5) & 0x1F;
    const unsigned b5 = p & 0x1F;
    return static_cast<uint16_t>((r5 << 11) | (((g5 << 1) | (g5 >> 4)) << 5) | b5);
}

// An overlay pixel whose colour bits are all zero is transparent, whatever its top bit.
constexpr bool IsTransparent555(uint16_t p) { return (p & 0x7FFF) == 0; }

// The backlight dims linearly: each channel c of the RGB565 pixel becomes
// (c × level + 127) / 255, rounded to nearest, so 255 leaves the picture as it is and 0 is black.
// The same rule serves the window on the PC and the screenshot.
constexpr uint16_t Dim565(uint16_t p, uint8_t level)
{
    const auto scale = [level](unsigned c) { return (c * level + 127u) / 255u; };
    return static_cast<uint16_t>((scale(p >> 11) << 11) | (scale((p >> 5) & 0x3F) << 5) | scale(p & 0x1F));
}

}  // namespace oz::display
