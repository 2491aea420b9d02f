/*
 * Plays the unit's sound by letting SDL pull signed 16-bit little-endian stereo samples from the
 * Fill callback, at kRate and in periods of kPeriodFrames frames. The constructor stores the
 * callback, takes a hold on SDL's audio subsystem, opens the default device and unpauses it. The
 * destructor closes the device before giving up that hold.
 */
#include "oz/display/sdl_sound.h"

#include <SDL.h>

#include <stdexcept>
#include <string>

namespace oz::display {

struct SdlSound::State {
    SDL_AudioDeviceID device = 0;
    Fill fill;

    static void Pull(void* self, Uint8* out, int bytes)
    {
        auto& s = *static_cast<State*>(self);
        // Each int16 is one channel's sample, so the span holds bytes / 2 values, two per stereo
        // frame.
        s.fill(std::span(reinterpret_cast<int16_t*>(out), static_cast<size_t>(bytes) / 2));
    }
};

SdlSound::SdlSound(Fill fill) : m_state(std::make_unique<State>())
{
    // The callback must be in place before unpausing, since SDL may call Pull on its own thread
    // right after.
    m_state->fill = std::move(fill);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        throw std::runtime_error(std::string("cannot start sound: ") + SDL_GetError());
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = kPeriodFrames;
    want.callback = &State::Pull;
    want.userdata = m_state.get();
    m_state->device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    // A throwing constructor runs no destructor, so the subsystem hold is released here before
    // throwing.
    if (m_state->device == 0) {
        const std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw std::runtime_error("cannot open the sound device: " + reason);
    }
    SDL_PauseAudioDevice(m_state->device, 0);
}

SdlSound::~SdlSound()
{
    // Closing waits for the callback to return: nothing is filled afterwards.
    SDL_CloseAudioDevice(m_state->device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace oz::display
