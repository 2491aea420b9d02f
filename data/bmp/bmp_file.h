// Writes .bmp files for tests and for the sample generators: one writer, so that every picture
// made to test a decoder is laid out the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace oz::bmp {

// A .bmp file of 1, 4, 8, 16 (5-5-5), 24 or 32 bits with a 40-byte header, rows padded to 4
// bytes, pixels at 14 + 40 + 4 × colours (the palette is written for 8 bits or fewer). `raw`
// gives the stored value of each pixel, (0, 0) the top-left: a palette index, a 5-5-5 value, or
// 0xRRGGBB.
std::vector<uint8_t> EncodeBmp(int width, int height, int bpp, bool topDown, const std::vector<uint32_t>& palette,
                               const std::function<uint32_t(int x, int y)>& raw);

// Little-endian stores into a file's bytes, for headers made to lie.
void Put16(std::vector<uint8_t>& bytes, size_t at, uint32_t value);
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);

}  // namespace oz::bmp
