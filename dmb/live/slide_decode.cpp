#include "brodix/live_logic.h"
#include "oz/gdi/jpeg_decoder.h"

namespace brodix {

std::vector<uint8_t> DecodeSlide(std::span<const std::byte> file)
{
    std::unique_ptr<oz::gdi::JpegDecoder> decoder = oz::gdi::JpegDecoder::Open(file);
    int width = 0;
    int height = 0;
    if (!decoder || !decoder->ReadHeader(width, height)) return {};
    // A slide is made for a 320 x 240 screen: a picture many times that size is no slide, and
    // decoding it would take the memory and the time of the window that shows it.
    if (width > kLargestSlideSide || height > kLargestSlideSide) return {};
    decoder->SetOutput(oz::gdi::JpegOutput::Rgb24);
    std::vector<std::byte> rgb(kSlideBytes24);
    if (!decoder->Decode(rgb, kSlideWidth, kSlideHeight)) return {};
    std::vector<uint8_t> dib(kSlideBytes24);
    FlipSlide(std::span<const uint8_t, kSlideBytes24>(reinterpret_cast<const uint8_t*>(rgb.data()), kSlideBytes24),
              std::span<uint8_t, kSlideBytes24>(dib));
    return dib;
}

}  // namespace brodix
