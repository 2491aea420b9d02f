// The mixer's way out to the host's sound device: the device plays the mixer's timeline.
#pragma once

#include "board_mixer.h"
#include "oz/display/sdl_sound.h"

namespace oz::unitd {

class SdlSoundDevice final : public SoundDevice {
public:
    explicit SdlSoundDevice(SoundTimeline& timeline)
        : m_sound([&timeline](std::span<int16_t> stereo) { timeline.Pull(stereo); })
    {}

private:
    display::SdlSound m_sound;
};

}  // namespace oz::unitd
