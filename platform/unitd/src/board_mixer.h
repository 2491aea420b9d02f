// The codec as one mixer: every sound of the unit arrives here as PCM from the client processes,
// is shaped by the codec state (volume register 7, mute, the FM line of register 9, the route,
// the output enables and "RMC0:") and goes to the sound device, or on a headless unit to a
// recording sink that tells what was heard.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "board_equaliser.h"
#include "board_state.h"
#include "oz/unit/protocol.h"

namespace oz::unitd {

class SettingsStore;

// Where the mixed sound is heard: 44100 Hz stereo, 16-bit.
class SoundDevice {
public:
    static constexpr int kRate = 44100;
    virtual ~SoundDevice() = default;
    // Adds the stream's samples into what is still to be played, from where that stream left off.
    virtual void Mix(uint64_t stream, std::span<const int16_t> stereo) = 0;
};

class Mixer {
public:
    static constexpr size_t kSinkEntries = 256;

    explicit Mixer(const BoardState& state) : m_state(state) {}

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

    // What the sink heard; `dropped` says whether older sounds were forgotten.
    std::vector<unit::SoundHeard> Heard(bool& dropped) const;
    void ClearHeard();

private:
    // Brings the equaliser up to the codec's last request and filters one buffer before the volume.
    void Equalise(uint64_t key, uint32_t sampleRate, uint32_t channels, std::span<double> samples);

    const BoardState& m_state;
    const SettingsStore* m_settings = nullptr;
    Equaliser m_equaliser;
    EqBands m_eqBands{};
    bool m_eqRead = false;
    uint32_t m_eqPreset = 0;
    uint32_t m_eqRequests = 0;
    uint32_t m_eqRate = 0;
    uint32_t m_eqChannels = 0;
    uint64_t m_eqKey = 0;
    std::unique_ptr<SoundDevice> m_device;
    std::deque<unit::SoundHeard> m_heard;
    uint64_t m_lastKey = 0;
    bool m_dropped = false;
};

}  // namespace oz::unitd
