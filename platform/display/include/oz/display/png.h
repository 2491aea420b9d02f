// Screenshots as PNG files (8-bit RGB, each RGB565 channel widened exactly by Expand565), and a
// reader so that tests can compare a screenshot with a reference picture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "oz/display/compositor.h"
#include "oz/display/pixel_format.h"

namespace oz::display {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb888> pixels;  // rows packed, top row first

    Rgb888 At(int x, int y) const
    {
        return pixels.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x));
    }
    friend bool operator==(const RgbImage&, const RgbImage&) = default;
};

// The picture in 8-bit RGB. Throws std::invalid_argument when the image's pixels do not fit its
// declared size.
RgbImage ToRgb(const Image565& image);

// Throws std::runtime_error (or std::invalid_argument as ToRgb) with libpng's reason on failure.
std::vector<uint8_t> EncodePng(const Image565& image);
// Writes a whole file or nothing: the picture goes to a temporary file beside the target that
// then replaces it, so an existing file is never left half-written.
void WritePng(const std::filesystem::path& path, const Image565& image);

// The screen as shown: the compositor's frame, backlight already applied.
Image565 FrameImage(const Compositor& compositor);

// Any PNG, converted to 8-bit RGB (transparency composed onto black). Throws std::runtime_error
// naming the fault for anything that is not a PNG, is cut short or corrupt, or is larger than
// kMaxPngPixels.
inline constexpr std::size_t kMaxPngPixels = std::size_t{1} << 24;
RgbImage DecodePng(std::span<const uint8_t> bytes);
RgbImage ReadPng(const std::filesystem::path& path);

}  // namespace oz::display
