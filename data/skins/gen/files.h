// The bytes of the files the unit reads: .bmp and .jpg pictures, ".rgn" region data blocks, and skin
// templates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

namespace oz::skins {

// A 24-bit BI_RGB .bmp, bottom-up rows padded to 4 bytes, pixels right after the two headers.
std::vector<uint8_t> EncodeBmp(const Canvas& canvas);

// A baseline JFIF file at kJpegQuality with full-resolution colour, the same bytes on every
// machine (no time stamps, fixed tables and transform).
constexpr int kJpegQuality = 92;
std::vector<uint8_t> EncodeJpeg(const Canvas& canvas);

// A region data block (32-byte header {32, 1, count, 16 × count, bounds} and the rectangles,
// all little-endian) covering exactly the pixels that are not the key: rows with the same runs
// share one band, rectangles ordered top to bottom and left to right.
std::vector<uint8_t> EncodeRegion(const Canvas& canvas);

// UTF-16LE without a byte-order mark, every line ended by CR LF.
std::vector<uint8_t> EncodeTemplate(const std::vector<std::u16string>& lines);

}  // namespace oz::skins
