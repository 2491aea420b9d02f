// Fuzz target: GIF files through the imaging codec, header, decoding and drawing.
#include "picture_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    if (oz::gdi::Sniff(bytes) != oz::gdi::ImageKind::Gif) return 0;
    gdi_fuzz::ReadAndDraw(bytes);
    return 0;
}
