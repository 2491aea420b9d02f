/*
 * Blends colours channel by channel and lays coverage onto a Canvas while keeping the key colour
 * out of every blend. A key pixel under partial coverage is blended with the matte when one is
 * set. Without a matte it turns solid from half coverage and stays the key below that.
 */
#include "canvas.h"

namespace oz::skins {

Rgb Blend(Rgb over, Rgb under, int coverage)
{
    const uint32_t a = static_cast<uint32_t>(coverage);
    const uint32_t rest = 255 - a;
    auto channel = [&](int shift) {
        const uint32_t o = (over >> shift) & 0xFF;
        const uint32_t u = (under >> shift) & 0xFF;
        // The +127 rounds to the nearest value. For example, o=255, u=0 and a=128 give
        // (32640+127)/255 = 128.
        return ((o * a + u * rest + 127) / 255) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

bool KeysIn565(Rgb colour)
{
    const uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    // Checks the bits RGB565 keeps: red and blue top five bits all set, green top six bits all
    // clear. For example 0xFC03FC passes, and 0xF7FFF7 does not.
    return (r >> 3) == 0x1F && (g >> 2) == 0 && (b >> 3) == 0x1F;
}

Canvas::Canvas(int width, int height, Rgb fill)
    : m_width(width),
      m_height(height),
      m_pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill)
{}

void Canvas::Cover(int x, int y, Rgb colour, int coverage)
{
    // Zero or negative coverage and any coordinate outside the canvas leave it unchanged, so
    // callers may draw past the edges.
    if (coverage <= 0 || x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    Rgb& pixel = m_pixels[Index(x, y)];
    if (colour == kKey) {
        // Cutting holes is never blended: a mix with magenta would be neither seen nor keyed.
        if (coverage >= 128) pixel = kKey;
    } else if (coverage >= 255) {
        pixel = colour;
    } else if (pixel != kKey) {
        // Coverage is 1..254 here and the pixel is visible, so an ordinary blend is used.
        pixel = Blend(colour, pixel, coverage);
    } else if (m_matte) {
        pixel = Blend(colour, *m_matte, coverage);
    } else if (coverage >= 128) {
        pixel = colour;
    }
}

}  // namespace oz::skins
