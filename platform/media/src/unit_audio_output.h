// The unit's own outputs: every audio renderer streams its PCM into unitd's mixer, where the
// codec's volume, mute, route and output enables shape it as they shape every other sound of the
// unit. The picture has no unit output yet, so the video renderers keep the null one.
#pragma once

#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "oz/kernel/sound.h"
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

class UnitAudioOutput final : public AudioOutput {
public:
    UnitAudioOutput();

    // IBasicAudio's level is applied here, buffer by buffer, so that a level set before the
    // graph runs holds from the very first buffer; the mixer adds the codec's on top.
    void Write(std::span<const std::byte> pcm, const PcmFormat& format) override;
    bool AppliesLevel() const override { return true; }
    void SetLevel(const AudioLevel& level) override;

private:
    kernel::SoundStream m_stream;
    std::mutex m_lock;  // the level is set on the caller's thread, used on the streaming one
    AudioLevel m_level;
    std::vector<std::byte> m_scaled;  // the streaming thread's own
};

class UnitOutputProvider final : public OutputProvider {
public:
    std::shared_ptr<VideoOutput> MakeVideoOutput() override;
    std::shared_ptr<AudioOutput> MakeAudioOutput() override;
};

// True when this process reaches a unit with a codec to play through.
bool UnitSoundReachable();

}  // namespace oz::media
