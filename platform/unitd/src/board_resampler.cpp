#include "board_resampler.h"

#include <samplerate.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace oz::unitd {

namespace {

// Far below what the output's 16 bits can tell apart at the rates sound comes in, and cheap
// enough for every stream of the unit at once.
constexpr int kConverter = SRC_SINC_FASTEST;

bool SameSamples(std::span<const float> a, std::span<const float> b)
{
    // Bit for bit: the filter's output is only known for these very inputs.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size_bytes()) == 0;
}

}  // namespace

std::shared_ptr<const ResampleMemory::Conversion> ResampleMemory::Find(uint32_t inRate, uint32_t outRate,
                                                                       uint32_t channels, std::span<const float> in)
{
    const auto found = std::find_if(m_conversions.begin(), m_conversions.end(), [&](const auto& c) {
        return c->inRate == inRate && c->outRate == outRate && c->channels == channels && SameSamples(c->in, in);
    });
    if (found == m_conversions.end()) return nullptr;
    auto conversion = *found;
    m_conversions.erase(found);
    m_conversions.push_front(conversion);
    return conversion;
}

void ResampleMemory::Keep(uint32_t inRate, uint32_t outRate, uint32_t channels, std::span<const float> in,
                          std::span<const float> out)
{
    if (in.size() + out.size() > kMaxSamples) return;
    if (m_conversions.size() >= kConversions) m_conversions.pop_back();
    m_conversions.push_front(std::make_shared<const Conversion>(
        Conversion{inRate, outRate, channels, {in.begin(), in.end()}, {out.begin(), out.end()}}));
}

Resampler::Resampler(uint32_t inRate, uint32_t outRate, uint32_t channels, ResampleMemory* memory)
    : m_inRate(inRate),
      m_outRate(outRate),
      m_channels(channels),
      m_ratio(static_cast<double>(outRate) / inRate),
      m_memory(memory)
{}

Resampler::~Resampler()
{
    if (m_state != nullptr) src_delete(m_state);
}

void Resampler::Process(std::span<const float> in, std::vector<float>& out)
{
    const bool first = !m_started;
    m_started = true;
    if (first && m_memory != nullptr) {
        if (auto kept = m_memory->Find(m_inRate, m_outRate, m_channels, in)) {
            out.insert(out.end(), kept->out.begin(), kept->out.end());
            m_behind = std::move(kept);
            return;
        }
        const size_t at = out.size();
        Convert(in, out);
        m_memory->Keep(m_inRate, m_outRate, m_channels, in, std::span(out).subspan(at));
        return;
    }
    if (m_behind) {
        // The same calls on a new filter as when the conversion was made leave it where that
        // stream's filter was.
        std::vector<float> discarded;
        Convert(m_behind->in, discarded);
        m_behind.reset();
    }
    Convert(in, out);
}

void Resampler::Convert(std::span<const float> in, std::vector<float>& out)
{
    if (m_state == nullptr) {
        int error = 0;
        m_state = src_new(kConverter, static_cast<int>(m_channels), &error);
        if (m_state == nullptr)
            throw std::runtime_error(std::string("cannot convert the sound's rate: ") + src_strerror(error));
    }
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
