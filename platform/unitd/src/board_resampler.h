// One stream's conversion to the output's rate. It carries its position from buffer to buffer,
// so that a stream cut into buffers of any size sounds as the whole stream would.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

struct SRC_STATE_tag;

namespace oz::unitd {

// The first buffers of the last few streams and what they became. A short sound played again
// and again (a key's click is a new stream each time, with the same samples) comes out exactly
// as it did the first time, so its conversion is taken from here instead of being made again.
class ResampleMemory {
public:
    struct Conversion {
        uint32_t inRate = 0;
        uint32_t outRate = 0;
        uint32_t channels = 0;
        std::vector<float> in;
        std::vector<float> out;
    };

    static constexpr size_t kConversions = 4;
    // Samples, in and out, past which a conversion is not kept: a sound's first buffer is far
    // shorter, and a stream's long first buffer is not worth the memory.
    static constexpr size_t kMaxSamples = size_t{1} << 18;

    // The conversion of exactly these samples at these rates from a stream's start, if kept.
    std::shared_ptr<const Conversion> Find(uint32_t inRate, uint32_t outRate, uint32_t channels,
                                           std::span<const float> in);
    void Keep(uint32_t inRate, uint32_t outRate, uint32_t channels, std::span<const float> in,
              std::span<const float> out);

private:
    // The most recently used first.
    std::deque<std::shared_ptr<const Conversion>> m_conversions;
};

class Resampler {
public:
    // Samples interleaved in `channels` channels, from `inRate` to `outRate`. With a memory, a
    // stream that starts as one it holds takes its conversion from there.
    Resampler(uint32_t inRate, uint32_t outRate, uint32_t channels, ResampleMemory* memory = nullptr);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    uint32_t InRate() const { return m_inRate; }
    uint32_t Channels() const { return m_channels; }

    // Converts the next samples of the stream; appends what is ready to `out`. A few frames
    // stay inside the filter until the next buffer pushes them out.
    void Process(std::span<const float> in, std::vector<float>& out);

private:
    void Convert(std::span<const float> in, std::vector<float>& out);

    uint32_t m_inRate;
    uint32_t m_outRate;
    uint32_t m_channels;
    double m_ratio;
    ResampleMemory* m_memory;
    bool m_started = false;
    // Made when the stream first needs converting: a stream served from the memory may never.
    SRC_STATE_tag* m_state = nullptr;
    // The first buffer, taken from the memory: the filter has not seen it yet, and must before
    // it converts the next one.
    std::shared_ptr<const ResampleMemory::Conversion> m_behind;
};

}  // namespace oz::unitd
