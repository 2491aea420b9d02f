// One stream's conversion to the output's rate. It carries its position from buffer to buffer,
// so that a stream cut into buffers of any size sounds as the whole stream would.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct SRC_STATE_tag;

namespace oz::unitd {

class Resampler {
public:
    // Samples interleaved in `channels` channels, from `inRate` to `outRate`.
    Resampler(uint32_t inRate, uint32_t outRate, uint32_t channels);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    uint32_t InRate() const { return m_inRate; }
    uint32_t Channels() const { return m_channels; }

    // Converts the next samples of the stream; appends what is ready to `out`. A few frames
    // stay inside the filter until the next buffer pushes them out.
    void Process(std::span<const float> in, std::vector<float>& out);

private:
    uint32_t m_inRate;
    uint32_t m_channels;
    double m_ratio;
    SRC_STATE_tag* m_state = nullptr;
};

}  // namespace oz::unitd
