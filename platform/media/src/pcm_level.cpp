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

// Rounded half away from zero, as lround does, without a call per sample: the value's whole
// part and what is left of it are both exact for anything a sample and its gain can make.
int16_t Scaled(int16_t sample, double gain)
{
    const double x = sample * gain;
    auto whole = static_cast<long>(x);
    const double rest = x - static_cast<double>(whole);
    if (rest >= 0.5) ++whole;
    if (rest <= -0.5) --whole;
    return static_cast<int16_t>(std::clamp<long>(whole, -32768, 32767));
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
    // Left and right alternate; one channel is all left.
    const double second = channels == 2 ? gains.right : gains.left;
    for (size_t i = 0; i < out.size(); i += 2) {
        int16_t sample = 0;
        std::memcpy(&sample, pcm.data() + i, 2);
        sample = Scaled(sample, (i / 2) % 2 == 1 ? second : gains.left);
        std::memcpy(out.data() + i, &sample, 2);
    }
}

}  // namespace oz::media
