// WAV files as sndPlaySound takes them: RIFF/WAVE with PCM of 8 or 16 bits, mono or stereo.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace oz::kernel::detail {

struct WavSound {
    uint32_t sampleRate = 0;
    uint32_t channels = 0;
    std::vector<uint8_t> pcm;  // 16-bit little-endian, whatever the file held
};

// Nothing for anything else: another format, a chunk that runs past the end, no data.
std::optional<WavSound> ParseWav(std::span<const uint8_t> file);

}  // namespace oz::kernel::detail
