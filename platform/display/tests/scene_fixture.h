// Pixel buffers for composing tests, and a compositor written the slow, obvious way, pixel by
// pixel, for the optimised one to be compared with.
#pragma once

#include <cstdint>
#include <vector>

#include "ozdisplay.h"

namespace oz::display::testing_support {

struct Surface {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<uint16_t> pixels;

    // `padding` extra pixels per row, which must never be shown.
    Surface(int w, int h, uint16_t fill = 0, int padding = 0)
        : width(w), height(h), stride(w + padding), pixels(static_cast<std::size_t>(stride) * h, fill)
    {
        for (int y = 0; y < h; ++y)
            for (int x = w; x < stride; ++x) Set(x, y, 0xBEEF);
    }
    void Set(int x, int y, uint16_t c) { pixels[static_cast<std::size_t>(y) * stride + x] = c; }
    uint16_t Get(int x, int y) const { return pixels[static_cast<std::size_t>(y) * stride + x]; }
    void FillRect(const Rect& r, uint16_t c)
    {
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) Set(x, y, c);
    }
    Image565 Image() const { return {pixels.data(), width, height, stride}; }
};

// Every pixel tells where it lies (and none is the colour key), so a copy from a shifted place
// shows.
inline uint16_t Marker(int x, int y, int salt)
{
    auto v = static_cast<uint16_t>((x * 37 + y * 1009 + salt * 4099) & 0xFFFF);
    return v == kColourKey ? uint16_t{0x0001} : v;
}

inline Surface Marked(int w, int h, int salt, int padding = 0)
{
    Surface s(w, h, 0, padding);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.Set(x, y, Marker(x, y, salt));
    return s;
}

inline bool ReferenceCovers(const WindowLayer& w, int x, int y)
{
    const int64_t lx = int64_t{x} - w.rect.x;
    const int64_t ly = int64_t{y} - w.rect.y;
    if (lx < 0 || ly < 0 || lx >= w.rect.width || lx >= w.image.width || ly >= w.rect.height || ly >= w.image.height)
        return false;
    if (w.region.empty()) return true;
    for (const Rect& r : w.region)
        if (lx >= r.x && ly >= r.y && lx < int64_t{r.x} + r.width && ly < int64_t{r.y} + r.height) return true;
    return false;
}

inline uint16_t ReferencePixel(const Scene& s, int x, int y)
{
    uint16_t c = 0;
    const bool video = s.video.enabled && s.video.pixels;
    for (const WindowLayer& w : s.windows) {
        if (!w.visible || !ReferenceCovers(w, x, y)) continue;
        const uint16_t p = w.image.pixels[static_cast<std::ptrdiff_t>(y - w.rect.y) * w.image.stride + (x - w.rect.x)];
        if (p != kColourKey)
            c = p;
        else
            c = video ? s.video.pixels[static_cast<std::ptrdiff_t>(y) * s.video.stride + x] : uint16_t{0};
    }
    const OverlayPlane& o = s.overlay;
    if (o.enabled && o.pixels && o.rect.Contains(x, y)) {
        const uint16_t p = o.pixels[static_cast<std::ptrdiff_t>(y - o.rect.y) * o.stride + (x - o.rect.x)];
        if ((p & 0x7FFF) != 0) c = Convert555To565(p);
    }
    return Dim565(c, s.backlight);
}

}  // namespace oz::display::testing_support
