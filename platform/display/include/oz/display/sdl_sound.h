// The host's sound device through SDL: 44100 Hz stereo, 16-bit. The device asks for the next
// samples on SDL's own thread, a period at a time, before it plays them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace oz::display {

class SdlSound {
public:
    static constexpr int kRate = 44100;
    static constexpr int kPeriodFrames = 1024;
    // Fills interleaved stereo samples; called on SDL's thread until the object is gone.
    using Fill = std::function<void(std::span<int16_t> stereo)>;

    // Opens the default device. Throws std::runtime_error with SDL's reason when it cannot.
    explicit SdlSound(Fill fill);
    ~SdlSound();
    SdlSound(const SdlSound&) = delete;
    SdlSound& operator=(const SdlSound&) = delete;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace oz::display
