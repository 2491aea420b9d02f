#include "board_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "oz/base/types.h"

namespace oz::unitd {

namespace {

constexpr uint32_t kMinRate = 4000;
constexpr uint32_t kMaxRate = 192000;
// Register 7's attenuation: 1.5 dB a step in bits 8..12; the last step is silence.
constexpr double kDbPerStep = 1.5;
constexpr uint32_t kSilentStep = 0x1F;
// Register 9: the FM line on.
constexpr uint32_t kFmLineOn = 0x0800;
constexpr uint32_t kFmLineOff = 0x8000;

int16_t Sample(std::span<const uint8_t> pcm, size_t index)
{
    return static_cast<int16_t>(static_cast<uint16_t>(pcm[index * 2]) | static_cast<uint16_t>(pcm[index * 2 + 1]) << 8);
}

}  // namespace

double Mixer::Gain() const
{
    const BoardState& s = m_state;
    if (s.codec.mute || !s.remoteEnable || !s.outputEnable || !s.outputEnable2) return 0.0;
    const uint32_t step = (s.codec.reg7 >> 8) & 0x1F;
    if (step >= kSilentStep) return 0.0;
    return std::pow(10.0, -kDbPerStep * step / 20.0);
}

std::string Mixer::Route() const
{
    if (Gain() == 0.0) return "silent";
    std::string route = m_state.Line(kLineEarphonePath) ? "earphone" : "speaker";
    if ((m_state.codec.reg9 & kFmLineOn) && !(m_state.codec.reg9 & kFmLineOff) && m_state.fmOn) route += "+fm";
    return route;
}

uint32_t Mixer::Write(uint64_t key, uint32_t sampleRate, uint32_t channels, const std::string& source,
                      std::span<const uint8_t> pcm)
{
    if (sampleRate < kMinRate || sampleRate > kMaxRate || (channels != 1 && channels != 2) ||
        pcm.size() % (2 * channels) != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    const size_t frames = pcm.size() / (2 * channels);
    std::vector<double> samples(frames * channels);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = Sample(pcm, i);
    Equalise(key, sampleRate, channels, samples);
    const double gain = Gain();
    const auto out = [&](size_t i) {
        return static_cast<int16_t>(std::clamp<long>(std::lround(samples[i] * gain), -32768, 32767));
    };
    int peak = 0;
    for (size_t i = 0; i < samples.size(); ++i) peak = std::max(peak, std::min(std::abs(static_cast<int>(out(i))), 32767));
    if (m_device && frames > 0) {
        std::vector<int16_t> stereo;
        // Nearest-sample conversion to the device's rate is enough for clicks and previews.
        const size_t outFrames = frames * SoundDevice::kRate / sampleRate;
        stereo.reserve(outFrames * 2);
        for (size_t o = 0; o < outFrames; ++o) {
            const size_t f = std::min(frames - 1, o * sampleRate / SoundDevice::kRate);
            for (uint32_t c = 0; c < 2; ++c) stereo.push_back(out(f * channels + (channels == 2 ? c : 0)));
        }
        m_device->Mix(key, stereo);
    }
    // Consecutive buffers of one stream are one sound to the listener.
    if (!m_heard.empty() && m_lastKey == key && m_heard.back().source == source) {
        unit::SoundHeard& last = m_heard.back();
        last.frames += static_cast<uint32_t>(frames);
        last.peak = std::max<uint32_t>(last.peak, static_cast<uint32_t>(peak));
        return 0;
    }
    if (m_heard.size() >= kSinkEntries) {
        m_heard.pop_front();
        m_dropped = true;
    }
    m_heard.push_back({source, static_cast<uint32_t>(frames), static_cast<uint32_t>(peak), Route()});
    m_lastKey = key;
    return 0;
}

void Mixer::Equalise(uint64_t key, uint32_t sampleRate, uint32_t channels, std::span<double> samples)
{
    const CodecState& codec = m_state.codec;
    const bool request = !m_eqRead || codec.eqRequests != m_eqRequests;
    const bool presetChanged = !m_eqRead || codec.eqPreset != m_eqPreset;
    if (request) {
        // The dialog stores a changed value and then repeats the request: read the values again.
        m_eqBands = ReadEqBands(m_settings, codec.eqPreset);
        m_eqRead = true;
        m_eqRequests = codec.eqRequests;
        m_eqPreset = codec.eqPreset;
    }
    if (request || sampleRate != m_eqRate || channels != m_eqChannels) {
        m_equaliser.Configure(m_eqBands, sampleRate, channels);
        m_eqRate = sampleRate;
        m_eqChannels = channels;
    }
    // Another preset, or another stream, must not ring on with what the filters last held.
    if (presetChanged || key != m_eqKey) m_equaliser.Reset();
    m_eqKey = key;
    m_equaliser.Process(samples);
}

std::vector<unit::SoundHeard> Mixer::Heard(bool& dropped) const
{
    dropped = m_dropped;
    return {m_heard.begin(), m_heard.end()};
}

void Mixer::ClearHeard()
{
    m_heard.clear();
    m_dropped = false;
    m_lastKey = 0;
}

}  // namespace oz::unitd
