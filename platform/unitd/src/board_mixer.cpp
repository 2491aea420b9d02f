/*
 * Mixes program sound into a shared output timeline and keeps a record of what was heard. Write
 * checks the format, moves the timeline on with the clock when there is no device, and equalises
 * each stream with its own filters. It then scales by the codec's volume, converts to 16-bit
 * stereo at the timeline's rate (through a per-stream resampler when rates differ) and places the
 * result. Record then adds it to a bounded list of heard sounds. Recordings live in fixed-size
 * blocks carved from 2 MiB slabs and kept on a free list, so clearing and recording again reuses
 * memory.
 */
#include "board_mixer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

#include "oz/base/types.h"

namespace oz::unitd {

namespace {

constexpr uint32_t kMinRate = 4000;
constexpr uint32_t kMaxRate = 192000;
// Register 7's attenuation: 1.5 dB a step in bits 8..12; the last step is silence.
constexpr double kDbPerStep = 1.5;
constexpr uint32_t kSilentStep = 0x1F;
// Register 9: the FM line on.
constexpr uint32_t kFmLineOn = 0x0800;
constexpr uint32_t kFmLineOff = 0x8000;
constexpr double kFullScale = 32768.0;

// Sample index counts 16-bit values, so it reads bytes 2*index (low) and 2*index + 1 (high) as a
// signed value.
int16_t Sample(std::span<const uint8_t> pcm, size_t index)
{
    return static_cast<int16_t>(static_cast<uint16_t>(pcm[index * 2]) | static_cast<uint16_t>(pcm[index * 2 + 1]) << 8);
}

// lround rounds halves away from zero; the clamp turns 40000.2 into 32767.
int16_t ToPcm(double value) { return static_cast<int16_t>(std::clamp<long>(std::lround(value), -32768, 32767)); }

}  // namespace

namespace {

constexpr size_t kSlabBytes = size_t{2} << 20;
constexpr size_t kBlockBytes = RecordingBlocks::kBlockSamples * sizeof(int16_t);

}  // namespace

void RecordingBlocks::FreeSlab::operator()(std::byte* slab) const { std::free(slab); }

int16_t* RecordingBlocks::Take()
{
    // Freed blocks are reused first, the most recently freed one first.
    if (!m_free.empty()) {
        int16_t* block = m_free.back();
        m_free.pop_back();
        return block;
    }
    // m_carved counts blocks handed out from the newest slab. A new slab is taken when there is
    // none or the newest one is full.
    if (m_slabs.empty() || m_carved == kSlabBytes / kBlockBytes) {
        auto* slab = static_cast<std::byte*>(std::aligned_alloc(kSlabBytes, kSlabBytes));
        if (slab == nullptr) throw std::bad_alloc();
        // Only a hint: without huge pages the slab is ordinary memory.
        madvise(slab, kSlabBytes, MADV_HUGEPAGE);
        m_slabs.emplace_back(slab);
        m_carved = 0;
    }
    // A block's address is the slab start plus the block size times its index within the slab.
    return reinterpret_cast<int16_t*>(m_slabs.back().get() + kBlockBytes * m_carved++);
}

std::vector<int16_t> Recorded::Samples() const
{
    std::vector<int16_t> samples;
    samples.reserve(m_size);
    // Every block but the last is full; the last one contributes only what m_size covers.
    for (size_t done = 0; done < m_size; done += RecordingBlocks::kBlockSamples) {
        const int16_t* block = m_blocks[done / RecordingBlocks::kBlockSamples];
        samples.insert(samples.end(), block, block + std::min(RecordingBlocks::kBlockSamples, m_size - done));
    }
    return samples;
}

std::span<int16_t> Recorded::Room(size_t wanted, RecordingBlocks& blocks)
{
    const size_t used = m_size % RecordingBlocks::kBlockSamples;
    // A new block is taken only when the last one is full. With m_size at exactly twice
    // kBlockSamples and two blocks, a third is taken.
    if (used == 0 && m_size / RecordingBlocks::kBlockSamples == m_blocks.size()) m_blocks.push_back(blocks.Take());
    // The room never crosses a block boundary, so both Append overloads loop until everything
    // fits.
    const size_t n = std::min(wanted, RecordingBlocks::kBlockSamples - used);
    return {m_blocks.back() + used, n};
}

void Recorded::Append(size_t count, RecordingBlocks& blocks)
{
    while (count > 0) {
        const std::span<int16_t> room = Room(count, blocks);
        std::fill(room.begin(), room.end(), int16_t{0});
        m_size += room.size();
        count -= room.size();
    }
}

void Recorded::Append(std::span<const int16_t> samples, RecordingBlocks& blocks)
{
    while (!samples.empty()) {
        const std::span<int16_t> room = Room(samples.size(), blocks);
        std::copy_n(samples.begin(), room.size(), room.begin());
        m_size += room.size();
        samples = samples.subspan(room.size());
    }
}

void Recorded::Release(RecordingBlocks& blocks)
{
    // Blocks go back to the free list; the slabs themselves stay allocated.
    for (int16_t* block : m_blocks) blocks.Give(block);
    m_blocks.clear();
    m_size = 0;
}

double Mixer::Gain() const
{
    const BoardState& s = m_state;
    // Mute, the remote switch off or either output enable off each silence everything.
    if (s.codec.mute || !s.remoteEnable || !s.outputEnable || !s.outputEnable2) return 0.0;
    // Bits 8..12 hold the step. Example: reg7 = 0x0400 is step 4, -6 dB, gain about 0.501.
    const uint32_t step = (s.codec.reg7 >> 8) & 0x1F;
    if (step >= kSilentStep) return 0.0;
    // Asked for at every buffer; the steps are few.
    static const auto gains = [] {
        std::array<double, kSilentStep> g{};
        for (uint32_t i = 0; i < kSilentStep; ++i) g[i] = std::pow(10.0, -kDbPerStep * i / 20.0);
        return g;
    }();
    return gains[step];
}

std::string Mixer::Route() const
{
    if (Gain() == 0.0) return "silent";
    std::string route = m_state.Line(kLineEarphonePath) ? "earphone" : "speaker";
    // FM is added only when reg9 has the on bit, lacks the off bit, and fmOn is set.
    if ((m_state.codec.reg9 & kFmLineOn) && !(m_state.codec.reg9 & kFmLineOff) && m_state.fmOn) route += "+fm";
    return route;
}

uint32_t Mixer::Write(uint64_t key, uint32_t sampleRate, uint32_t channels, const std::string& source,
                      std::span<const uint8_t> pcm)
{
    // The bytes must be whole frames: 2 per mono frame, 4 per stereo frame.
    if (sampleRate < kMinRate || sampleRate > kMaxRate || (channels != 1 && channels != 2) ||
        pcm.size() % (2 * channels) != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    FollowClock();
    // A stream the output has forgotten starts again with no filter memory.
    std::erase_if(m_streams, [&](const auto& entry) { return !m_output.Knows(entry.first); });
    Stream& stream = m_streams[key];

    const size_t frames = pcm.size() / (2 * channels);
    const double gain = Gain();
    uint32_t peak = 0;
    // A flat equaliser at the timeline's rate needs neither filtering nor resampling, so samples
    // go through a lookup table.
    if (ConfigureEqualiser(stream, sampleRate, channels) && sampleRate == SoundTimeline::kRate) {
        peak = ScaleAtOutputRate(pcm, channels, gain, m_stereo);
    } else {
        m_samples.resize(frames * channels);
        for (size_t i = 0; i < m_samples.size(); ++i) m_samples[i] = Sample(pcm, i);
        stream.equaliser.Process(m_samples);
        peak = ToOutput(stream, sampleRate, channels, m_samples, gain, m_stereo);
    }
    // Both paths leave the stereo result in m_stereo, which Place and Record read.
    const SoundTimeline::Placed placed = m_output.Place(key, m_stereo);
    Record(key, source, frames, peak, placed, m_stereo);
    return 0;
}

void Mixer::Drop(uint64_t key)
{
    m_output.Drop(key);
    m_streams.erase(key);
    for (Sound& sound : m_heard) {
        if (sound.key == key) sound.open = false;
    }
}

void Mixer::FollowClock()
{
    if (m_device) return;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_start);
    // Frames are elapsed microseconds times the rate over a million. taken rounds up to the next
    // whole period, so exactly one period elapsed counts as two.
    const uint64_t frames = static_cast<uint64_t>(elapsed.count()) * SoundTimeline::kRate / 1'000'000;
    const uint64_t taken = (frames / kDevicePeriod + 1) * kDevicePeriod;
    const uint64_t played = m_output.Played();
    // The timeline only moves forward; if it has already played past the clock, nothing is
    // skipped.
    if (taken > played) m_output.Skip(taken - played);
}

bool Mixer::ConfigureEqualiser(Stream& stream, uint32_t sampleRate, uint32_t channels)
{
    const CodecState& codec = m_state.codec;
    // The store is read again only when the codec's request count moved, then once for all
    // streams.
    if (!m_eqRead || codec.eqRequests != m_eqRequests) {
        // The dialog stores a changed value and then repeats the request: read the values again.
        m_eqBands = ReadEqBands(m_settings, codec.eqPreset);
        m_eqDepth = ReadEqDepth(m_settings, codec.eqPreset);
        m_eqRead = true;
        m_eqRequests = codec.eqRequests;
    }
    const bool request = !stream.eqRead || m_eqRequests != stream.eqRequests;
    const bool presetChanged = !stream.eqRead || codec.eqPreset != stream.eqPreset;
    // A stream's filters are rebuilt when a new request arrived or its own rate or channel count
    // changed.
    if (request || sampleRate != stream.eqRate || channels != stream.eqChannels) {
        stream.equaliser.Configure(m_eqBands, m_eqDepth, sampleRate, channels);
        stream.eqRead = true;
        stream.eqRequests = m_eqRequests;
        stream.eqPreset = codec.eqPreset;
        stream.eqRate = sampleRate;
        stream.eqChannels = channels;
    }
    // Another preset must not ring on with what the filters held under the last one.
    if (presetChanged) stream.equaliser.Reset();
    // Flat means the caller may take the table path.
    return stream.equaliser.Flat();
}

uint32_t Mixer::ScaleAtOutputRate(std::span<const uint8_t> pcm, uint32_t channels, double gain,
                                  std::vector<int16_t>& stereo)
{
    // The table has 65536 entries indexed by the raw 16-bit pattern and is rebuilt only when the
    // volume changes.
    if (gain != m_tableGain) {
        // Each value scaled and rounded exactly as the filtered path does it, once per volume.
        m_gainTable.resize(size_t{1} << 16);
        for (int v = -32768; v <= 32767; ++v)
            m_gainTable[static_cast<uint16_t>(v)] = ToPcm(static_cast<double>(v) * gain);
        m_tableGain = gain;
    }
    const size_t count = pcm.size() / 2;
    // Each input frame gives one stereo frame; a mono value is written to both sides.
    stereo.resize(count / channels * 2);
    int loudest = 0;
    for (size_t i = 0; i < count; ++i) {
        const int16_t value = m_gainTable[static_cast<uint16_t>(pcm[i * 2] | pcm[i * 2 + 1] << 8)];
        loudest = std::max(loudest, std::abs(static_cast<int>(value)));
        if (channels == 2) {
            stereo[i] = value;
        } else {
            stereo[2 * i] = value;
            stereo[2 * i + 1] = value;
        }
    }
    // abs(-32768) is 32768, so the peak is capped to 32767 to match the other path.
    return static_cast<uint32_t>(std::min(loudest, 32767));
}

uint32_t Mixer::ToOutput(Stream& stream, uint32_t sampleRate, uint32_t channels, std::span<const double> samples,
                         double gain, std::vector<int16_t>& stereo)
{
    const auto peakOf = [](int16_t value) {
        return static_cast<uint32_t>(std::min(std::abs(static_cast<int>(value)), 32767));
    };
    uint32_t peak = 0;
    stereo.clear();
    if (sampleRate == SoundTimeline::kRate) {
        // The sample the peak is taken from is the one the output plays: each is rounded once.
        stereo.resize(samples.size() / channels * 2);
        for (size_t i = 0; i < samples.size(); ++i) {
            const int16_t value = ToPcm(samples[i] * gain);
            peak = std::max(peak, peakOf(value));
            if (channels == 2) {
                stereo[i] = value;
            } else {
                stereo[2 * i] = value;
                stereo[2 * i + 1] = value;
            }
        }
        return peak;
    }
    // The rounding grows with the magnitude: the loudest sample rounded is the loudest rounded.
    double loudest = 0.0;
    // The peak comes from the samples before resampling, whose outputs do not match them one to
    // one.
    for (const double s : samples) loudest = std::max(loudest, std::abs(s * gain));
    peak = peakOf(ToPcm(loudest));
    if (!stream.resampler || stream.resampler->InRate() != sampleRate || stream.resampler->Channels() != channels)
        stream.resampler = std::make_unique<Resampler>(sampleRate, SoundTimeline::kRate, channels, &m_conversions);
    m_in.resize(samples.size());
    // The resampler works in floats scaled so that full scale is 1.0.
    for (size_t i = 0; i < samples.size(); ++i) m_in[i] = static_cast<float>(samples[i] * gain / kFullScale);
    m_out.clear();
    stream.resampler->Process(m_in, m_out);
    const size_t frames = m_out.size() / channels;
    stereo.resize(frames * 2);
    if (channels == 2) {
        for (size_t i = 0; i < frames * 2; ++i) stereo[i] = ToPcm(static_cast<double>(m_out[i]) * kFullScale);
    } else {
        for (size_t f = 0; f < frames; ++f)
            stereo[f * 2] = stereo[f * 2 + 1] = ToPcm(static_cast<double>(m_out[f]) * kFullScale);
    }
    return peak;
}

void Mixer::Record(uint64_t key, const std::string& source, size_t frames, uint32_t peak,
                   const SoundTimeline::Placed& placed, std::span<const int16_t> stereo)
{
    // Searching from the back finds the newest sound still open for this key.
    auto open = std::find_if(m_heard.rbegin(), m_heard.rend(), [&](const Sound& s) { return s.open && s.key == key; });
    // A fresh placement starts a new sound even when one is open, and that old one is closed.
    Sound* sound = open != m_heard.rend() && !placed.fresh ? &*open : nullptr;
    if (sound == nullptr) {
        if (open != m_heard.rend()) open->open = false;
        // The list is bounded: the oldest sound and its recording go, and the dropped flag stays
        // set until ClearHeard.
        if (m_heard.size() >= kSinkEntries) {
            Forget(m_heard.front());
            m_heard.pop_front();
            m_dropped = true;
        }
        // A new entry starts with 0 frames and 0 peak, and takes the route at the moment it
        // starts.
        m_heard.push_back({{source, 0, 0, Route()}, key, true, {}});
        sound = &m_heard.back();
    }
    sound->heard.frames += static_cast<uint32_t>(frames);
    sound->heard.peak = std::max(sound->heard.peak, peak);

    // The oldest recordings make room for the newest sound.
    const size_t wanted = static_cast<size_t>(placed.silence + placed.frames) * 2;
    for (Sound& old : m_heard) {
        if (m_recorded + wanted <= kRecordedSamples) break;
        // Older recordings are dropped oldest first until the new samples fit; the current sound's
        // own recording is never dropped here.
        if (&old != sound) Forget(old);
    }
    // If the current sound alone fills the budget, what is appended is cut short, silence first.
    const size_t room = kRecordedSamples - std::min(kRecordedSamples, m_recorded);
    const size_t silence = std::min(room, static_cast<size_t>(placed.silence) * 2);
    sound->samples.Append(silence, m_blocks);
    const size_t heard = std::min(room - silence, placed.frames * 2);
    sound->samples.Append(stereo.first(heard), m_blocks);
    m_recorded += silence + heard;
}

void Mixer::Forget(Sound& sound)
{
    // m_recorded is kept equal to the sum of the recordings' sizes.
    m_recorded -= sound.samples.size();
    sound.samples.Release(m_blocks);
}

std::vector<unit::SoundHeard> Mixer::Heard(bool& dropped) const
{
    dropped = m_dropped;
    std::vector<unit::SoundHeard> heard;
    for (const Sound& sound : m_heard) heard.push_back(sound.heard);
    return heard;
}

const Recorded* Mixer::Recording(size_t index) const
{
    // Indexes follow Heard's order, oldest first, so a recording pairs with the entry at the same
    // index.
    return index < m_heard.size() ? &m_heard[index].samples : nullptr;
}

void Mixer::ClearHeard()
{
    for (Sound& sound : m_heard) sound.samples.Release(m_blocks);
    m_heard.clear();
    m_recorded = 0;
    m_dropped = false;
}

}  // namespace oz::unitd
