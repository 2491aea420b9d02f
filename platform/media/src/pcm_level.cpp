#include "pcm_level.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace oz::media {

namespace {

// 1/100 dB to a linear factor; the bottom of the range is silence, not -100 dB.
double Gain(LONG hundredthsDb)
{
    return hundredthsDb <= -10000 ? 0.0 : std::pow(10.0, static_cast<double>(hundredthsDb) / 2000.0);
}

}  // namespace

SideGains GainsFor(const AudioLevel& level, int channels)
{
    const double volume = Gain(level.volume);
    if (channels != 2) return {volume, volume};
    // A positive balance lowers the left side by that much, a negative one the right side.
    return {volume * (level.balance > 0 ? Gain(-level.balance) : 1.0),
            volume * (level.balance < 0 ? Gain(level.balance) : 1.0)};
}

void ScalePcm(std::span<const std::byte> pcm, int channels, SideGains gains, std::vector<std::byte>& out)
{
    out.resize(pcm.size() / 2 * 2);
    for (size_t i = 0; i < out.size(); i += 2) {
        int16_t sample = 0;
        std::memcpy(&sample, pcm.data() + i, 2);
        const double gain = channels == 2 && (i / 2) % 2 == 1 ? gains.right : gains.left;
        sample = static_cast<int16_t>(std::clamp<long>(std::lround(sample * gain), -32768, 32767));
        std::memcpy(out.data() + i, &sample, 2);
    }
}

}  // namespace oz::media
