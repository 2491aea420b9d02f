// The region file that shapes a paper: a region data block as the drawing interface stores it,
// a 32-byte header (dwSize 32, iType 1, nCount, nRgnSize, rcBound; little-endian) and nCount
// rectangles of four 32-bit values.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "oz/base/types.h"

inline constexpr size_t SKIN_REGION_HEADER_SIZE = 32;
inline constexpr size_t SKIN_REGION_RECT_SIZE = 16;

// The (nCount + 2) × 16 bytes of the file that make the block, or nothing when the file is
// refused: shorter than its header, a header that is not a rectangle list, or fewer bytes than
// its count announces (a count so large that the size wraps around included). Bytes beyond the
// block are not looked at.
std::optional<std::vector<BYTE>> ReadSkinRegion(std::span<const BYTE> file);
