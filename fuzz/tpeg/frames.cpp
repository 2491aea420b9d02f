// Fuzz target: one queue entry of the kit (a data group's payload) through the decoder's frame
// reader, twice, so that the SNI the first pass learnt is used. Nothing may crash, and every
// message is a known application's with the event of its table row.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "frame_reader.h"
#include "oz/tpeg/applications.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    oz::tpegdec::FrameReader reader;
    std::vector<oz::tpegdec::Message> messages;
    const std::span<const uint8_t> chunk(data, size);
    reader.Read(chunk, messages);
    reader.Read(chunk, messages);
    for (const auto& message : messages) {
        const oz::tpeg::Application* application = oz::tpeg::ApplicationById(message.application);
        if (!application || application->event != message.event) std::abort();
    }
    return 0;
}
