/*
 * Parses RIFF/WAVE bytes into 16-bit little-endian PCM by walking the chunks after the 12-byte
 * header, taking rate, channels and sample size from "fmt " and converting the first "data" chunk,
 * which must come after the format.
 */
#include "sound_wav.h"

#include <cstring>

namespace oz::kernel::detail {

namespace {

// Little-endian reads; callers keep at + 3 (or at + 1) inside the span.
uint32_t U32(std::span<const uint8_t> b, size_t at)
{
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

uint16_t U16(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

constexpr uint16_t kFormatPcm = 1;

}  // namespace

std::optional<WavSound> ParseWav(std::span<const uint8_t> file)
{
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0) {
        return std::nullopt;
    }
    WavSound sound;
    uint32_t bits = 0;
    bool haveFormat = false;
    size_t at = 12;
    // Each chunk needs its 8-byte header of tag and size.
    while (file.size() - at >= 8) {
        const uint32_t size = U32(file, at + 4);
        const size_t body = at + 8;
        // The size is checked against the bytes left before subspan, so a chunk running past the
        // end rejects the whole file.
        if (size > file.size() - body) return std::nullopt;
        const auto chunk = file.subspan(body, size);
        if (std::memcmp(file.data() + at, "fmt ", 4) == 0) {
            if (size < 16 || U16(chunk, 0) != kFormatPcm) return std::nullopt;
            sound.channels = U16(chunk, 2);
            sound.sampleRate = U32(chunk, 4);
            bits = U16(chunk, 14);
            if ((sound.channels != 1 && sound.channels != 2) || (bits != 8 && bits != 16) || sound.sampleRate == 0) {
                return std::nullopt;
            }
            haveFormat = true;
        } else if (std::memcmp(file.data() + at, "data", 4) == 0) {
            if (!haveFormat) return std::nullopt;
            const size_t frameBytes = sound.channels * bits / 8;
            // A trailing partial frame is dropped; e.g. 16-bit stereo with size 10 gives
            // frameBytes 4, two frames, four samples and 8 output bytes.
            const size_t samples = size / frameBytes * sound.channels;
            sound.pcm.resize(samples * 2);
            for (size_t i = 0; i < samples; ++i) {
                // 8-bit samples are unsigned around 128.
                const int16_t value =
                    bits == 16 ? static_cast<int16_t>(U16(chunk, i * 2)) : static_cast<int16_t>((chunk[i] - 128) * 256);
                // Low byte first, keeping the output little-endian whatever the host order.
                sound.pcm[i * 2] = static_cast<uint8_t>(static_cast<uint16_t>(value) & 0xFF);
                sound.pcm[i * 2 + 1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
            }
            return sound;
        }
        // Chunks are padded to an even size.
        at = body + size + (size & 1);
        // A padding byte beyond the end stops the walk, and a file without a data chunk yields
        // nothing.
        if (at > file.size()) break;
    }
    return std::nullopt;
}

}  // namespace oz::kernel::detail
