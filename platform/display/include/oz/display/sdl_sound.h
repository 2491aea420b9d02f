// The host's sound device through SDL: 44100 Hz stereo, 16-bit. Streams are added into what is
// still to be played, each from where it left off, so that sounds of several programs play
// together.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace oz::display {

class SdlSound {
public:
    static constexpr int kRate = 44100;

    // Opens the default device. Throws std::runtime_error with SDL's reason when it cannot.
    SdlSound();
    ~SdlSound();
    SdlSound(const SdlSound&) = delete;
    SdlSound& operator=(const SdlSound&) = delete;

    // Interleaved stereo samples of one stream, played after what the stream gave before.
    void Mix(uint64_t stream, std::span<const int16_t> stereo);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace oz::display
