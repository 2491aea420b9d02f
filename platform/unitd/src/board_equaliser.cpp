#include "board_equaliser.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "settings_store.h"

namespace oz::unitd {

namespace {

constexpr std::u16string_view kSection = u"OZEQUALIZER";

// Centre frequency of each band for frequency index 0..3.
constexpr std::array<std::array<double, 4>, 5> kFrequencies{{
    {80, 105, 135, 175},
    {230, 300, 385, 500},
    {650, 850, 1100, 1400},
    {1800, 2400, 3200, 4100},
    {5300, 6900, 9000, 11700},
}};

struct FactoryPreset {
    std::array<uint32_t, 5> frequencyIndex;
    std::array<uint32_t, 5> gainIndex;  // 12 is 0 dB
};

constexpr std::array<FactoryPreset, kEqPresets> kFactory{{
    {{1, 1, 1, 1, 1}, {12, 12, 12, 12, 12}},  // NORMAL
    {{1, 1, 1, 1, 1}, {9, 15, 12, 7, 6}},     // ROCK
    {{1, 1, 1, 1, 1}, {8, 6, 12, 12, 12}},    // POP
    {{1, 1, 1, 1, 1}, {6, 14, 10, 1, 9}},     // JAZZ
    {{1, 1, 1, 1, 1}, {12, 12, 12, 15, 18}},  // CLASSIC
    {{1, 1, 1, 1, 1}, {6, 8, 13, 18, 12}},    // DANCE
    {{1, 1, 1, 1, 1}, {6, 12, 8, 5, 4}},      // HEAVY
    {{1, 1, 1, 1, 1}, {11, 8, 6, 10, 12}},    // DISCO
    {{1, 1, 1, 1, 1}, {9, 13, 8, 3, 1}},      // SOFT
    {{1, 1, 1, 1, 1}, {11, 9, 7, 7, 12}},     // LIVE
    {{2, 1, 1, 2, 2}, {2, 8, 12, 8, 4}},      // HALL
    {{1, 1, 1, 1, 1}, {12, 12, 12, 12, 12}},  // USER
}};

constexpr uint32_t kMaxFrequencyIndex = 3;
constexpr uint32_t kMaxGainIndex = 24;
constexpr uint32_t kFlatGainIndex = 12;
// About one octave wide: neighbouring bands overlap without piling up.
constexpr double kQ = 1.41;

std::u16string ValueName(const char* prefix, uint32_t band, uint32_t preset)
{
    std::u16string name;
    for (const char c : std::string(prefix) + std::to_string(band) + std::to_string(preset)) name += static_cast<char16_t>(c);
    return name;
}

// The stored number when it is one and within `max`.
std::optional<uint32_t> Stored(const SettingsStore* store, const std::u16string& name, uint32_t max)
{
    if (!store) return std::nullopt;
    const SettingValue* value = store->Find(kSection, name);
    if (!value || !value->isNumber || value->number > max) return std::nullopt;
    return value->number;
}

}  // namespace

EqBands ReadEqBands(const SettingsStore* store, uint32_t preset)
{
    EqBands bands{};
    if (preset >= kEqPresets) {
        for (size_t b = 0; b < bands.size(); ++b) bands[b] = {kFrequencies[b][1], 0.0};
        return bands;
    }
    const FactoryPreset& factory = kFactory[preset];
    for (uint32_t b = 0; b < bands.size(); ++b) {
        const uint32_t frequency = Stored(store, ValueName("HZ BAND", b + 1, preset), kMaxFrequencyIndex)
                                       .value_or(factory.frequencyIndex[b]);
        // The store keeps 24 - gain index: 0 is the strongest boost.
        const auto stored = Stored(store, ValueName("DB BAND", b + 1, preset), kMaxGainIndex);
        const uint32_t gain = stored ? kMaxGainIndex - *stored : factory.gainIndex[b];
        bands[b] = {kFrequencies[b][frequency], static_cast<double>(static_cast<int>(gain) - static_cast<int>(kFlatGainIndex))};
    }
    return bands;
}

bool IsFlat(const EqBands& bands)
{
    for (const EqBand& band : bands) {
        if (band.gainDb != 0.0) return false;
    }
    return true;
}

void PeakingBiquad::Configure(double frequency, double gainDb, double sampleRate)
{
    // A band at or above half the rate cannot be heard at this rate; it passes unchanged.
    if (gainDb == 0.0 || frequency <= 0.0 || frequency >= 0.49 * sampleRate) {
        m_b0 = 1.0;
        m_b1 = m_b2 = m_a1 = m_a2 = 0.0;
        return;
    }
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * std::numbers::pi * frequency / sampleRate;
    const double alpha = std::sin(w0) / (2.0 * kQ);
    const double cosw = std::cos(w0);
    const double a0 = 1.0 + alpha / a;
    m_b0 = (1.0 + alpha * a) / a0;
    m_b1 = -2.0 * cosw / a0;
    m_b2 = (1.0 - alpha * a) / a0;
    m_a1 = -2.0 * cosw / a0;
    m_a2 = (1.0 - alpha / a) / a0;
}

double PeakingBiquad::Process(double x)
{
    const double y = m_b0 * x + m_b1 * m_x1 + m_b2 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
    m_x2 = m_x1;
    m_x1 = x;
    m_y2 = m_y1;
    m_y1 = y;
    return y;
}

void Equaliser::Configure(const EqBands& bands, uint32_t sampleRate, uint32_t channels)
{
    if (sampleRate != m_rate || channels != m_channels.size()) {
        m_channels.assign(channels, {});
        m_rate = sampleRate;
    }
    m_flat = IsFlat(bands);
    for (auto& filters : m_channels) {
        for (size_t b = 0; b < bands.size(); ++b) filters[b].Configure(bands[b].frequency, bands[b].gainDb, sampleRate);
    }
}

void Equaliser::Reset()
{
    for (auto& filters : m_channels) {
        for (PeakingBiquad& filter : filters) filter.Reset();
    }
}

void Equaliser::Process(std::span<double> interleaved)
{
    if (m_flat || m_channels.empty()) return;
    const size_t channels = m_channels.size();
    for (size_t i = 0; i < interleaved.size(); ++i) {
        double x = interleaved[i];
        for (PeakingBiquad& filter : m_channels[i % channels]) x = filter.Process(x);
        interleaved[i] = x;
    }
}

}  // namespace oz::unitd
