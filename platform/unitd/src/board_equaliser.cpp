/*
 * Builds and runs the codec's equaliser. ReadEqBands and ReadEqDepth turn a preset number into
 * band centres, gains, wide switches and a 3D depth. Each value comes from the store's OZEQUALIZER
 * section when it is a number within range, else from the preset's factory row. Equaliser keeps
 * one set of PeakingBiquad filters per channel, configured from those bands. It runs each sample
 * through its channel's filters in band order and then widens stereo by the depth.
 */
#include "board_equaliser.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "settings_store.h"

namespace oz::unitd {

namespace {

constexpr std::u16string_view kSection = u"OZEQUALIZER";

constexpr uint32_t kMaxFrequencyIndex = unit::board::kEqFrequencies - 1;
constexpr uint32_t kMaxGainIndex = 24;
constexpr uint32_t kFlatGainIndex = 12;
constexpr uint32_t kMaxDepth = unit::board::kEqMaxDepth;
// About one octave wide: neighbouring bands overlap without piling up.
constexpr double kQ = 1.41;
// About two octaves: a wide band reaches well into its neighbours.
constexpr double kWideQ = 0.67;

// The centre (Hz) of band b at frequency index 0..3.
double Centre(size_t band, uint32_t index) { return unit::board::kEqBandCentresHz[band][index]; }

// The decimal preset is appended to the prefix and each char widened to char16_t. For example, "HZ
// BAND" with band 2 and preset 3 becomes u"HZ BAND23".
std::u16string ValueName(const std::string& prefix, uint32_t preset)
{
    std::u16string name;
    for (const char c : prefix + std::to_string(preset)) name += static_cast<char16_t>(c);
    return name;
}

std::u16string ValueName(const char* prefix, uint32_t band, uint32_t preset)
{
    return ValueName(std::string(prefix) + std::to_string(band), preset);
}

// The stored number when it is one and within `max`.
std::optional<uint32_t> Stored(const SettingsStore* store, const std::u16string& name, uint32_t max)
{
    if (!store) return std::nullopt;
    const SettingValue* value = store->Find(kSection, name);
    // No store, no value, a string, or a number above max all leave the caller to use the factory
    // value.
    if (!value || !value->isNumber || value->number > max) return std::nullopt;
    return value->number;
}

}  // namespace

EqBands ReadEqBands(const SettingsStore* store, uint32_t preset)
{
    EqBands bands{};
    if (preset >= kEqPresets) {
        // Each band sits at its index-1 centre with 0 dB, so IsFlat holds for the result.
        for (size_t b = 0; b < bands.size(); ++b) bands[b] = {Centre(b, 1), 0.0};
        return bands;
    }
    const unit::board::EqFactoryRow& factory = unit::board::kEqFactory[preset];
    for (uint32_t b = 0; b < bands.size(); ++b) {
        const uint32_t frequency =
            Stored(store, ValueName("HZ BAND", b + 1, preset), kMaxFrequencyIndex).value_or(factory.frequency[b]);
        // The store keeps 24 - gain index: 0 is the strongest boost.
        const auto stored = Stored(store, ValueName("DB BAND", b + 1, preset), kMaxGainIndex);
        // Example: a stored 4 is gain index 20. Factory gains are already indexes and are used as
        // they are.
        const uint32_t gain = stored ? kMaxGainIndex - *stored : static_cast<uint32_t>(factory.gain[b]);
        // One index step is 1 dB around index 12, so indexes 0..24 span -12..+12 dB and index 20
        // gives +8 dB.
        bands[b] = {Centre(b, frequency),
                    static_cast<double>(static_cast<int>(gain) - static_cast<int>(kFlatGainIndex))};
        // Only bands 2 to 4 have the switch.
        if (b >= 1 && b <= 3) {
            bands[b].wide =
                Stored(store, ValueName("USE WIDE BAND", b + 1, preset), 1).value_or(factory.wide[b - 1]) != 0;
        }
    }
    return bands;
}

// A step past kMaxDepth gives no widening rather than reading past the table.
double DepthShare(uint32_t step) { return step <= kMaxDepth ? unit::board::kEqDepthValues[step] / 10000.0 : 0.0; }

double ReadEqDepth(const SettingsStore* store, uint32_t preset)
{
    if (preset >= kEqPresets) return 0.0;
    return DepthShare(
        Stored(store, ValueName("3D BAND", preset), kMaxDepth).value_or(unit::board::kEqFactory[preset].depth));
}

void WidenStereo(std::span<double> interleaved, uint32_t channels, double share)
{
    if (channels != 2 || share <= 0.0) return;
    for (size_t i = 0; i + 1 < interleaved.size(); i += 2) {
        const double mid = (interleaved[i] + interleaved[i + 1]) / 2.0;
        // Example with share 0.5: L = 1, R = 0.5 gives mid 0.75 and side 0.375, so the output is
        // 1.125 and 0.375.
        const double side = (interleaved[i] - interleaved[i + 1]) / 2.0 * (1.0 + share);
        interleaved[i] = mid + side;
        interleaved[i + 1] = mid - side;
    }
}

bool IsFlat(const EqBands& bands)
{
    for (const EqBand& band : bands) {
        if (band.gainDb != 0.0) return false;
    }
    return true;
}

void PeakingBiquad::Configure(double frequency, double gainDb, double sampleRate, bool wide)
{
    // A band at or above half the rate cannot be heard at this rate; it passes unchanged.
    if (gainDb == 0.0 || frequency <= 0.0 || frequency >= 0.49 * sampleRate) {
        m_b0 = 1.0;
        m_b1 = m_b2 = m_a1 = m_a2 = 0.0;
        return;
    }
    // gainDb / 40 gives the square root of the linear peak gain. At the centre the filter's gain
    // is a squared, so +6 dB gives a = 1.41 and about 2x at the centre.
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * std::numbers::pi * frequency / sampleRate;
    // A smaller Q gives a larger alpha and so a wider band.
    const double alpha = std::sin(w0) / (2.0 * (wide ? kWideQ : kQ));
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
    // Direct form: the two previous inputs and outputs are shifted along below for the next
    // sample.
    const double y = m_b0 * x + m_b1 * m_x1 + m_b2 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
    m_x2 = m_x1;
    m_x1 = x;
    m_y2 = m_y1;
    m_y1 = y;
    return y;
}

void Equaliser::Configure(const EqBands& bands, double depth, uint32_t sampleRate, uint32_t channels)
{
    if (sampleRate != m_rate || channels != m_channels.size()) {
        // assign replaces every filter with a fresh pass-through with zero memory; the loop below
        // configures them all again.
        m_channels.assign(channels, {});
        m_rate = sampleRate;
    }
    m_depth = depth;
    // Flat only when every gain is 0 and there is no depth; Process then skips both filtering and
    // widening.
    m_flat = IsFlat(bands) && depth <= 0.0;
    for (auto& filters : m_channels) {
        for (size_t b = 0; b < bands.size(); ++b)
            filters[b].Configure(bands[b].frequency, bands[b].gainDb, sampleRate, bands[b].wide);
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
        // i % channels picks the channel of an interleaved sample: with two channels, even indexes
        // use the first set of filters.
        for (PeakingBiquad& filter : m_channels[i % channels]) x = filter.Process(x);
        interleaved[i] = x;
    }
    // Widening comes after the filters, so it acts on the equalised channels.
    WidenStereo(interleaved, static_cast<uint32_t>(channels), m_depth);
}

}  // namespace oz::unitd
