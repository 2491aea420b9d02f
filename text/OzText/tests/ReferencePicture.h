// The reader's reference pictures: PNG files of the whole screen, read in the screen's form.
#pragma once

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace oztext_test {

// The picture's pixels as RGB565, rows packed, or nothing when it cannot be read.
inline std::vector<uint16_t> ReadPng565(const std::filesystem::path& file)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    std::vector<uint16_t> pixels(rgb.size() / 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint16_t>(((rgb[i * 3] >> 3) << 11) | ((rgb[i * 3 + 1] >> 2) << 5) | (rgb[i * 3 + 2] >> 3));
    return pixels;
}

}  // namespace oztext_test
