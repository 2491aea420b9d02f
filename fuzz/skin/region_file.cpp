// A paper's region file: the bytes the skin library accepts as a region data block, made into a
// region by the drawing layer.
#include <cstddef>
#include <cstdint>

#include "Velvix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto block = ReadSkinRegion(std::span<const BYTE>(data, size));
    if (!block) return 0;
    if (block->size() < SKIN_REGION_HEADER_SIZE) __builtin_trap();
    HRGN region = ExtCreateRegion(nullptr, static_cast<DWORD>(block->size()),
                                  static_cast<const RGNDATA*>(static_cast<const void*>(block->data())));
    if (region) DeleteObject(region);
    return 0;
}
