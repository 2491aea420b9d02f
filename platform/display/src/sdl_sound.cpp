#include "oz/display/sdl_sound.h"

#include <SDL.h>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

namespace oz::display {

namespace {

// Sound not yet played is held back beyond this (a stream that runs ahead of real time).
constexpr size_t kMaxPendingSamples = static_cast<size_t>(SdlSound::kRate) * 2 * 10;

}  // namespace

struct SdlSound::State {
    SDL_AudioDeviceID device = 0;
    std::mutex lock;
    std::deque<int32_t> pending;          // sums, interleaved stereo, from the next sample played
    uint64_t played = 0;                  // samples handed to the device so far
    std::map<uint64_t, uint64_t> cursor;  // where each stream's next sample goes

    static void Pull(void* self, Uint8* out, int bytes)
    {
        auto& s = *static_cast<State*>(self);
        auto* samples = reinterpret_cast<int16_t*>(out);
        const size_t count = static_cast<size_t>(bytes) / 2;
        std::lock_guard guard(s.lock);
        for (size_t i = 0; i < count; ++i) {
            int32_t v = 0;
            if (!s.pending.empty()) {
                v = s.pending.front();
                s.pending.pop_front();
            }
            samples[i] = static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767));
        }
        s.played += count;
    }
};

SdlSound::SdlSound() : m_state(std::make_unique<State>())
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw std::runtime_error(std::string("cannot start sound: ") + SDL_GetError());
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &State::Pull;
    want.userdata = m_state.get();
    m_state->device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (m_state->device == 0) {
        const std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw std::runtime_error("cannot open the sound device: " + reason);
    }
    SDL_PauseAudioDevice(m_state->device, 0);
}

SdlSound::~SdlSound()
{
    SDL_CloseAudioDevice(m_state->device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlSound::Mix(uint64_t stream, std::span<const int16_t> stereo)
{
    State& s = *m_state;
    std::lock_guard guard(s.lock);
    // Streams that have played out start again from now.
    std::erase_if(s.cursor, [&](const auto& entry) { return entry.second <= s.played; });
    uint64_t& at = s.cursor.try_emplace(stream, s.played).first->second;
    size_t offset = static_cast<size_t>(at - s.played);
    for (const int16_t sample : stereo) {
        if (offset >= kMaxPendingSamples) break;
        if (offset >= s.pending.size()) s.pending.push_back(0);
        s.pending[offset++] += sample;
    }
    at = s.played + offset;
}

}  // namespace oz::display
