#include "board_resampler.h"

#include <samplerate.h>

#include <stdexcept>
#include <string>

namespace oz::unitd {

namespace {

// Far below what the output's 16 bits can tell apart at the rates sound comes in, and cheap
// enough for every stream of the unit at once.
constexpr int kConverter = SRC_SINC_FASTEST;

}  // namespace

Resampler::Resampler(uint32_t inRate, uint32_t outRate, uint32_t channels)
    : m_inRate(inRate), m_channels(channels), m_ratio(static_cast<double>(outRate) / inRate)
{
    int error = 0;
    m_state = src_new(kConverter, static_cast<int>(channels), &error);
    if (m_state == nullptr) throw std::runtime_error(std::string("cannot convert the sound's rate: ") + src_strerror(error));
}

Resampler::~Resampler()
{
    src_delete(m_state);
}

void Resampler::Process(std::span<const float> in, std::vector<float>& out)
{
    const size_t inFrames = in.size() / m_channels;
    size_t used = 0;
    // Room for every frame the input can give, and the few the filter held back.
    const size_t room = static_cast<size_t>(static_cast<double>(inFrames) * m_ratio) + 64;
    do {
        const size_t at = out.size();
        out.resize(at + room * m_channels);
        SRC_DATA data{};
        data.data_in = in.data() + used * m_channels;
        data.input_frames = static_cast<long>(inFrames - used);
        data.data_out = out.data() + at;
        data.output_frames = static_cast<long>(room);
        data.src_ratio = m_ratio;
        if (src_process(m_state, &data) != 0) {
            out.resize(at);
            return;
        }
        out.resize(at + static_cast<size_t>(data.output_frames_gen) * m_channels);
        used += static_cast<size_t>(data.input_frames_used);
        if (data.input_frames_used == 0 && data.output_frames_gen == 0) return;
    } while (used < inFrames);
}

}  // namespace oz::unitd
