#include "velvix/SkinRegion.h"

#include <cstdint>

namespace {

DWORD ReadDword(std::span<const BYTE> bytes, size_t at)
{
    return static_cast<DWORD>(bytes[at]) | static_cast<DWORD>(bytes[at + 1]) << 8 |
           static_cast<DWORD>(bytes[at + 2]) << 16 | static_cast<DWORD>(bytes[at + 3]) << 24;
}

}  // namespace

std::optional<std::vector<BYTE>> ReadSkinRegion(std::span<const BYTE> file)
{
    if (file.size() < SKIN_REGION_HEADER_SIZE) return std::nullopt;
    if (ReadDword(file, 0) != SKIN_REGION_HEADER_SIZE || ReadDword(file, 4) != 1) return std::nullopt;
    // In 64 bits, so that no count can wrap the size into something the file seems to hold.
    const uint64_t used = SKIN_REGION_HEADER_SIZE + uint64_t{ReadDword(file, 8)} * SKIN_REGION_RECT_SIZE;
    if (used > file.size()) return std::nullopt;
    return std::vector<BYTE>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(used));
}
