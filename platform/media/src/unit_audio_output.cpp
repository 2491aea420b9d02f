#include "unit_audio_output.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "oz/kernel/files.h"
#include "oz/kernel/handles.h"

namespace oz::media {

namespace {

// The name the unit's sound log and recording sink give the graphs' sound.
constexpr const char* kSourceName = "media";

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

UnitAudioOutput::UnitAudioOutput() : m_stream(kSourceName) {}

void UnitAudioOutput::Write(std::span<const std::byte> pcm, const PcmFormat& format)
{
    // The mixer takes 16-bit PCM only; the renderer never hands over anything else, and an
    // empty buffer would log a sound of no length.
    if (pcm.empty() || format.bitsPerSample != 16) return;
    AudioLevel level;
    {
        std::lock_guard guard(m_lock);
        level = m_level;
    }
    const SideGains gains = GainsFor(level, format.channels);
    if (gains != SideGains{}) {
        ScalePcm(pcm, format.channels, gains, m_scaled);
        pcm = m_scaled;
    }
    // A unit that went away mid-stream loses the sound, not the graph: the graph runs on and
    // reaches its end as it would with the sound heard.
    m_stream.Write(pcm, format.sampleRate, format.channels);
}

void UnitAudioOutput::SetLevel(const AudioLevel& level)
{
    std::lock_guard guard(m_lock);
    m_level = level;
}

std::shared_ptr<VideoOutput> UnitOutputProvider::MakeVideoOutput()
{
    return std::make_shared<NullVideoOutput>();
}

std::shared_ptr<AudioOutput> UnitOutputProvider::MakeAudioOutput()
{
    return std::make_shared<UnitAudioOutput>();
}

bool UnitSoundReachable()
{
    // Asking must not disturb the error the program's own last call left.
    const DWORD error = GetLastError();
    HANDLE codec = CreateFileW(u"I2S1:", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    const bool reachable = codec != INVALID_HANDLE_VALUE;
    if (reachable) CloseHandle(codec);
    SetLastError(error);
    return reachable;
}

}  // namespace oz::media
