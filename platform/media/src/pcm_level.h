// IBasicAudio's level applied to 16-bit PCM: the volume on both sides, the balance lowering one.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "oz/media/outputs.h"

namespace oz::media {

// The factor of each side that IBasicAudio's level gives; mono has no sides, so balance leaves
// it alone.
struct SideGains {
    double left = 1.0;
    double right = 1.0;

    bool operator==(const SideGains&) const = default;
};
SideGains GainsFor(const AudioLevel& level, int channels);

// 16-bit interleaved PCM scaled by side (a lone trailing byte is dropped), clamped to the range.
void ScalePcm(std::span<const std::byte> pcm, int channels, SideGains gains, std::vector<std::byte>& out);

}  // namespace oz::media
