// The unit's own outputs: every audio renderer streams its PCM into unitd's mixer, where the
// codec's volume, mute, route and output enables shape it as they shape every other sound of the
// unit; every video renderer shows its pictures in unitd's video plane (unit_video_output.h).
#pragma once

#include <memory>
#include <span>

#include "oz/kernel/sound.h"
#include "oz/media/outputs.h"

namespace oz::media {

class UnitAudioOutput final : public AudioOutput {
public:
    UnitAudioOutput();

    // The renderer has applied IBasicAudio's level; the mixer adds the codec's on top.
    bool Write(std::span<const std::byte> pcm, const PcmFormat& format) override;
    void Flush() override;
    int64_t Lead() const override;

private:
    kernel::SoundStream m_stream;
};

class UnitOutputProvider final : public OutputProvider {
public:
    std::shared_ptr<VideoOutput> MakeVideoOutput() override;
    std::shared_ptr<AudioOutput> MakeAudioOutput() override;
};

// True when this process reaches a unit with a codec to play through.
bool UnitSoundReachable();

}  // namespace oz::media
