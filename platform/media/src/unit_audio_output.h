// The unit's own outputs: every audio renderer streams its PCM into unitd's mixer, where the
// codec's volume, mute, route and output enables shape it as they shape every other sound of the
// unit; every video renderer shows its pictures in unitd's video plane (unit_video_output.h).
#pragma once

#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "oz/kernel/sound.h"
#include "oz/media/outputs.h"

namespace oz::media {

class UnitAudioOutput final : public AudioOutput {
public:
    UnitAudioOutput();
    ~UnitAudioOutput() override;

    // The renderer has applied IBasicAudio's level; the mixer adds the codec's on top.
    bool Write(std::span<const std::byte> pcm, const PcmFormat& format) override;
    void SetLevel(const AudioLevel& level) override;
    void Flush() override;
    void Drain() override;
    int64_t Lead() const override;

private:
    void PassOnHeld();

    kernel::SoundStream m_stream;
    // Buffers go to the mixer a few at a time, each pass one unitd round trip; the lead leaves
    // room for the wait. The streaming thread writes while the program's thread may change the
    // level, flush or drain.
    std::mutex m_lock;
    std::vector<std::byte> m_held;
    PcmFormat m_heldFormat;
};

class UnitOutputProvider final : public OutputProvider {
public:
    std::shared_ptr<VideoOutput> MakeVideoOutput() override;
    std::shared_ptr<AudioOutput> MakeAudioOutput() override;
};

// True when this process reaches a unit with a codec to play through.
bool UnitSoundReachable();

}  // namespace oz::media
