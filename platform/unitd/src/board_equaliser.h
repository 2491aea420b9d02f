// The codec's five-band equaliser: a request names only a preset, whose bands (centre frequency,
// gain and, for bands 2 to 4, a wide switch) and 3D depth live in the settings store, with the
// factory values for whatever is not stored.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "oz/unit/board_protocol.h"

namespace oz::unitd {

class SettingsStore;

struct EqBand {
    double frequency = 0.0;  // Hz
    double gainDb = 0.0;
    bool wide = false;  // about two octaves instead of one
};

using EqBands = std::array<EqBand, unit::board::kEqBands>;

inline constexpr uint32_t kEqPresets = unit::board::kEqPresets;

// The preset's bands as the store holds them; a value that is missing, not a number or out of
// range is taken from the preset's factory values, so a damaged store never silences the unit.
// A preset outside 0..11 is flat.
EqBands ReadEqBands(const SettingsStore* store, uint32_t preset);

// The preset's 3D depth as the share of the stereo difference added (0 to 1); a missing or
// damaged value takes the factory depth.
double ReadEqDepth(const SettingsStore* store, uint32_t preset);

// The stored depth steps 0..15 as the share added (0, 0.0667, ... 1).
double DepthShare(uint32_t step);

bool IsFlat(const EqBands& bands);

// Widens interleaved stereo in place: the difference of the two channels grows by `share`, what
// both carry alike stays. Anything but two channels has no width to widen.
void WidenStereo(std::span<double> interleaved, uint32_t channels, double share);

// One peaking filter of one channel.
class PeakingBiquad {
public:
    // A pass-through filter until configured.
    PeakingBiquad() = default;
    void Configure(double frequency, double gainDb, double sampleRate, bool wide = false);
    void Reset() { m_x1 = m_x2 = m_y1 = m_y2 = 0.0; }
    double Process(double x);

private:
    double m_b0 = 1.0, m_b1 = 0.0, m_b2 = 0.0, m_a1 = 0.0, m_a2 = 0.0;
    double m_x1 = 0.0, m_x2 = 0.0, m_y1 = 0.0, m_y2 = 0.0;
};

// The five filters for each channel of interleaved PCM.
class Equaliser {
public:
    // Keeps each channel's filter memory unless the rate or the channel count changed.
    void Configure(const EqBands& bands, double depth, uint32_t sampleRate, uint32_t channels);
    void Reset();
    bool Flat() const { return m_flat; }
    // Filters interleaved samples in place; does nothing while flat.
    void Process(std::span<double> interleaved);

private:
    std::vector<std::array<PeakingBiquad, unit::board::kEqBands>> m_channels;
    uint32_t m_rate = 0;
    double m_depth = 0.0;
    bool m_flat = true;
};

}  // namespace oz::unitd
