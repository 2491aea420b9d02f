// The codec as one mixer: every sound of the unit arrives here as PCM from the client processes,
// each stream is filtered by the equaliser and brought to the output's rate on its own, shaped
// by the codec state (volume register 7, mute, the FM line of register 9, the route, the output
// enables and "RMC0:") and placed on the output's timeline, which the sound device plays; on a
// headless unit the timeline is played by the clock. The recording sink keeps what was heard of
// each sound, and its samples as the output played them.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "board_equaliser.h"
#include "board_resampler.h"
#include "board_sound_timeline.h"
#include "board_state.h"
#include "oz/unit/protocol.h"

namespace oz::unitd {

class SettingsStore;

// Where the mixed sound is heard: it takes the timeline's frames, 44100 Hz stereo 16-bit, on
// its own thread for as long as it lives.
class SoundDevice {
public:
    static constexpr uint32_t kRate = SoundTimeline::kRate;
    virtual ~SoundDevice() = default;
};

// Where the recording sink keeps its samples: blocks carved from slabs the kernel may back
// with huge pages, so that minutes of sound cost a few page faults rather than one every 4 KB
// (on this kind of machine a fault costs as much as mixing a whole buffer). A forgotten
// recording's blocks serve the next ones.
class RecordingBlocks {
public:
    static constexpr size_t kBlockSamples = 8192;

    RecordingBlocks() = default;
    RecordingBlocks(const RecordingBlocks&) = delete;
    RecordingBlocks& operator=(const RecordingBlocks&) = delete;

    int16_t* Take();
    void Give(int16_t* block) { m_free.push_back(block); }

private:
    struct FreeSlab {
        void operator()(std::byte* slab) const;
    };
    std::vector<std::unique_ptr<std::byte[], FreeSlab>> m_slabs;
    size_t m_carved = 0;  // blocks handed out of the newest slab
    std::vector<int16_t*> m_free;
};

// The samples of one recording, block after block.
class Recorded {
public:
    Recorded() = default;
    Recorded(Recorded&& other) noexcept { *this = std::move(other); }
    Recorded& operator=(Recorded&& other) noexcept
    {
        m_blocks = std::exchange(other.m_blocks, {});
        m_size = std::exchange(other.m_size, 0);
        return *this;
    }

    size_t size() const { return m_size; }
    int16_t operator[](size_t index) const
    {
        return m_blocks[index / RecordingBlocks::kBlockSamples][index % RecordingBlocks::kBlockSamples];
    }
    std::vector<int16_t> Samples() const;

    // `count` samples of silence, or the samples given, after the last.
    void Append(size_t count, RecordingBlocks& blocks);
    void Append(std::span<const int16_t> samples, RecordingBlocks& blocks);
    // Empties the recording; its blocks go back.
    void Release(RecordingBlocks& blocks);

private:
    // Room for `wanted` more samples at the end, as one run within the last block.
    std::span<int16_t> Room(size_t wanted, RecordingBlocks& blocks);

    std::vector<int16_t*> m_blocks;
    size_t m_size = 0;
};

class Mixer {
public:
    static constexpr size_t kSinkEntries = 256;
    // Samples the recording sink keeps over all its sounds; the oldest recordings go first.
    static constexpr size_t kRecordedSamples = 2 * 60 * size_t{SoundTimeline::kRate};
    // A device takes this many frames at a time, before it plays them; the clock that plays a
    // headless unit's timeline does the same.
    static constexpr uint64_t kDevicePeriod = 1024;

    explicit Mixer(const BoardState& state) : m_state(state) {}

    SoundTimeline& Output() { return m_output; }
    // From now on the device plays the timeline, not the clock.
    void SetDevice(std::unique_ptr<SoundDevice> device) { m_device = std::move(device); }
    // Where the equaliser presets' bands are read; without a store every preset has its factory
    // bands. The store must outlive the mixer.
    void SetSettings(const SettingsStore* store) { m_settings = store; }

    // The gain the codec state gives now: 0 silences.
    double Gain() const;
    std::string Route() const;

    // One buffer of one stream; `key` tells streams of different connections apart. 0, or the
    // error for a format the codec does not take.
    uint32_t Write(uint64_t key, uint32_t sampleRate, uint32_t channels, const std::string& source,
                   std::span<const uint8_t> pcm);
    // What the stream still had to play is not played (a stop, a seek); its next buffer starts
    // a new sound.
    void Drop(uint64_t key);

    // What the sink heard; `dropped` says whether older sounds were forgotten.
    std::vector<unit::SoundHeard> Heard(bool& dropped) const;
    // The frames of heard sound `index` as the output played them, 44100 Hz stereo, with
    // silence where its stream ran dry; null when there is no such sound.
    const Recorded* Recording(size_t index) const;
    void ClearHeard();

private:
    struct Stream {
        std::unique_ptr<Resampler> resampler;
        Equaliser equaliser;
        bool eqRead = false;
        uint32_t eqPreset = 0;
        uint32_t eqRequests = 0;
        uint32_t eqRate = 0;
        uint32_t eqChannels = 0;
    };
    struct Sound {
        unit::SoundHeard heard;
        uint64_t key = 0;
        bool open = true;
        Recorded samples;
    };

    // Without a device, the timeline is played as the clock says a device would have.
    void FollowClock();
    // Brings the stream's equaliser up to the codec's last request; whether it leaves the sound as it is.
    bool ConfigureEqualiser(Stream& stream, uint32_t sampleRate, uint32_t channels);
    // Unfiltered samples already at the output's rate, with the gain, as stereo, into `stereo`;
    // the loudest sample of the buffer.
    uint32_t ScaleAtOutputRate(std::span<const uint8_t> pcm, uint32_t channels, double gain,
                               std::vector<int16_t>& stereo);
    // The stream's samples, with the gain, at the output's rate, as stereo, into `stereo`;
    // the loudest sample of the buffer, with the gain, before the rate changes.
    uint32_t ToOutput(Stream& stream, uint32_t sampleRate, uint32_t channels, std::span<const double> samples,
                      double gain, std::vector<int16_t>& stereo);
    void Record(uint64_t key, const std::string& source, size_t frames, uint32_t peak,
                const SoundTimeline::Placed& placed, std::span<const int16_t> stereo);
    void Forget(Sound& sound);

    const BoardState& m_state;
    const SettingsStore* m_settings = nullptr;
    // The bands of the codec's last request, read from the store when it was made.
    EqBands m_eqBands{};
    double m_eqDepth = 0.0;
    bool m_eqRead = false;
    uint32_t m_eqRequests = 0;
    // Before the device: the device takes from it until the device is gone.
    SoundTimeline m_output;
    std::unique_ptr<SoundDevice> m_device;
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    // Before the streams: their resamplers take conversions from it.
    ResampleMemory m_conversions;
    std::map<uint64_t, Stream> m_streams;
    // Before the sounds: their recordings' blocks live in it.
    RecordingBlocks m_blocks;
    // Working buffers of Write, kept so that every buffer does not allocate them again.
    std::vector<double> m_samples;
    std::vector<int16_t> m_stereo;
    std::vector<float> m_in;
    std::vector<float> m_out;
    // Every 16-bit value with the gain it was made for, as the output plays it.
    std::vector<int16_t> m_gainTable;
    double m_tableGain = -1.0;
    std::deque<Sound> m_heard;
    size_t m_recorded = 0;
    bool m_dropped = false;
};

}  // namespace oz::unitd
