// Fuzz target: "\MotBody.dat" as the broadcast's slide carousel leaves it, through the receiver's
// slide decode (JPEG fitted into 320 × 240, flipped into a bottom-up bitmap).
#include <span>

#include "brodix/live_logic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> slide = brodix::DecodeSlide(std::as_bytes(std::span(data, size)));
    if (!slide.empty() && slide.size() != brodix::kSlideBytes24) __builtin_trap();
    return 0;
}
