// Fuzz target: JPEG files through the platform's decoder (into a box of a size the input
// chooses, in either output format) and through the imaging codec.
//
// Input: two bytes for the box (width 1 + b0 % 96, height 1 + b1 % 72; bit 7 of b0 selects
// 24-bit output), then the file.
#include <vector>

#include "picture_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const int width = 1 + data[0] % 96;
    const int height = 1 + data[1] % 72;
    const bool rgb24 = (data[0] & 0x80) != 0;
    const std::span<const uint8_t> file(data + 2, size - 2);
    auto decoder = oz::gdi::JpegDecoder::Open(std::as_bytes(file));
    if (decoder) {
        int w = 0, h = 0;
        decoder->ReadHeader(w, h);
        decoder->SetOutput(rgb24 ? oz::gdi::JpegOutput::Rgb24 : oz::gdi::JpegOutput::Rgb565);
        std::vector<std::byte> box(static_cast<std::size_t>(width) * height * (rgb24 ? 3 : 2));
        decoder->Decode(box, width, height);
    }
    gdi_fuzz::ReadAndDraw(file);
    return 0;
}
