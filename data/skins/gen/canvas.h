// A picture being drawn: 24-bit colours, with magenta standing for "transparent" wherever the
// picture is copied with the colour key.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace oz::skins {

using Rgb = uint32_t;  // 0xRRGGBB
constexpr Rgb kKey = 0xFF00FF;

inline Rgb MakeRgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

// `over` laid on `under` with coverage 0..255, rounded to the nearest value per channel.
Rgb Blend(Rgb over, Rgb under, int coverage);

// True when the colour would turn into the key once the display's RGB565 format holds it, so
// that a keyed copy from a 565 buffer would drop it although it was meant to be seen.
bool KeysIn565(Rgb colour);

class Canvas {
public:
    Canvas(int width, int height, Rgb fill = kKey);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    Rgb At(int x, int y) const { return m_pixels[Index(x, y)]; }
    bool IsKey(int x, int y) const { return At(x, y) == kKey; }
    void Set(int x, int y, Rgb colour) { m_pixels[Index(x, y)] = colour; }
    std::span<const Rgb> Pixels() const { return m_pixels; }

    // What partly covered pixels over the key are blended with: the colour the picture will be
    // drawn on. Without a matte such pixels stay transparent below half coverage and become
    // solid from it, so no blend with magenta ever reaches a keyed picture.
    void SetMatte(std::optional<Rgb> matte) { m_matte = matte; }
    std::optional<Rgb> Matte() const { return m_matte; }

    // Lays `colour` over the pixel with coverage 0..255; pixels outside the canvas are ignored.
    void Cover(int x, int y, Rgb colour, int coverage);

private:
    std::size_t Index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x);
    }

    int m_width;
    int m_height;
    std::vector<Rgb> m_pixels;
    std::optional<Rgb> m_matte;
};

}  // namespace oz::skins
