// The mixer's way out to the host's sound device.
#pragma once

#include "board_mixer.h"
#include "oz/display/sdl_sound.h"

namespace oz::unitd {

class SdlSoundDevice final : public SoundDevice {
public:
    void Mix(uint64_t stream, std::span<const int16_t> stereo) override { m_sound.Mix(stream, stereo); }

private:
    display::SdlSound m_sound;
};

}  // namespace oz::unitd
