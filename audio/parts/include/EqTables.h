// The equaliser's tables as data: the factory values RESET gives each preset, the band centres
// and their pictures, the 3D depth values, the preset title pictures, the store's value names and
// the slider and label arithmetic. No window header.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "oz/unit/board_protocol.h"

namespace oz::audio {

inline constexpr int kEqBands = oz::unit::board::kEqBands;
inline constexpr int kEqPresets = 12;
inline constexpr int kEqFrequencies = oz::unit::board::kEqFrequencies;
inline constexpr int kEqMaxGain = 24;  // gain index 0..24, 12 is 0 dB
inline constexpr int kEqFlatGain = 12;
inline constexpr int kEqMaxDepth = oz::unit::board::kEqMaxDepth;  // 3D depth 0..15
inline constexpr int kEqWideBands = 3;                            // bands 2, 3, 4

// EqPreset 0..11: NORMAL, ROCK, POP, JAZZ, CLASSIC, DANCE, HEAVY, DISCO, SOFT, LIVE, HALL, USER.
// The rows are the board's own: what the store lacks, the board plays from the same row.
using EqFactoryRow = oz::unit::board::EqFactoryRow;
inline constexpr const auto& EqFactoryTable = oz::unit::board::kEqFactory;
static_assert(EqFactoryTable.size() == kEqPresets);

// Each band's centres as the board plays them, with the pictures that show them.
struct EqFrequency {
    int hz;
    const char16_t* picture;  // in "\NAND Flash\skin\OzAudio\img\"
};
extern const std::array<std::array<EqFrequency, kEqFrequencies>, kEqBands> EqFrequencyTable;

// Hundredths of a percent for depth 0..15, the board's own.
inline constexpr const auto& Eq3DTable = oz::unit::board::kEqDepthValues;
// -1 outside 0..15.
int Eq3DValue(int depth);

// Title pictures of presets 0..11; null outside.
const char16_t* EqPresetTitle(int preset);

// Save bits of COzEqualizerDlg::SaveValues.
inline constexpr unsigned kSaveFrequency1 = 0x1;  // .. 0x10 for band 5
inline constexpr unsigned kSaveGain1 = 0x20;      // .. 0x200
inline constexpr unsigned kSaveWide2 = 0x400;     // .. 0x1000 for band 4
inline constexpr unsigned kSave3D = 0x2000;
inline constexpr unsigned kSaveAll = 0xFFFF;

// "HZ BAND13": prefix and preset, "%s%d", a value of SETTINGS_SECTION_EQUALIZER.
std::u16string EqValueName(const char16_t* prefix, int preset);
// The store's prefixes of band b (0..4) and wide band w (0..2 for bands 2..4).
std::u16string EqFrequencyPrefix(int band);
std::u16string EqGainPrefix(int band);
std::u16string EqWidePrefix(int wideBand);
inline constexpr const char16_t* kEq3DPrefix = u"3D BAND";

// Sliders report 0 (top) .. 99 and take 0 .. 100.
constexpr int GainFromSlider(int position) { return (100 - position) / 4; }
constexpr int SliderFromGain(int gain) { return 100 - 4 * gain; }

// "%2d" of gain - 12; "%3d%%" of the depth's value / 100 (0 % outside 0..15).
std::u16string EqGainText(int gain);
std::u16string Eq3DText(int depth);

// Stored values that the dialog takes: a frequency index 0..3, a stored gain 0..24; anything else
// counts as missing, as the board does.
std::optional<int> EqStoredFrequency(unsigned long stored);
std::optional<int> EqStoredGain(unsigned long stored);

}  // namespace oz::audio
