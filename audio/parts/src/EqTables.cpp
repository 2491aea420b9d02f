/*
 * Lookups and text for the equaliser: each band's board centres paired with their pictures, preset
 * title pictures, setting names, and the gain and 3D texts. An index outside its table gives -1,
 * nullptr or nothing, so callers can fall back.
 */
#include "EqTables.h"

#include <cstdio>

namespace oz::audio {

namespace {

// The pictures of each band's centres, in the order of the board's table.
constexpr std::array<std::array<const char16_t*, kEqFrequencies>, kEqBands> kFrequencyPictures{{
    {u"80.bmp", u"105.bmp", u"135.bmp", u"175.bmp"},
    {u"230.bmp", u"300.bmp", u"385.bmp", u"500.bmp"},
    {u"650.bmp", u"850.bmp", u"1_1.bmp", u"1_4.bmp"},
    {u"1_8.bmp", u"2_4.bmp", u"3_2.bmp", u"4_1.bmp"},
    {u"5_3.bmp", u"6_9.bmp", u"9.bmp", u"11_7.bmp"},
}};

// Entry [b][i] joins kEqBandCentresHz[b][i] with the picture in the same place, so the two tables
// must keep one order.
constexpr std::array<std::array<EqFrequency, kEqFrequencies>, kEqBands> FrequencyTable()
{
    std::array<std::array<EqFrequency, kEqFrequencies>, kEqBands> table{};
    for (size_t b = 0; b < table.size(); ++b) {
        for (size_t i = 0; i < table[b].size(); ++i)
            table[b][i] = {oz::unit::board::kEqBandCentresHz[b][i], kFrequencyPictures[b][i]};
    }
    return table;
}

}  // namespace

const std::array<std::array<EqFrequency, kEqFrequencies>, kEqBands> EqFrequencyTable = FrequencyTable();

namespace {

constexpr std::array<const char16_t*, kEqPresets> kPresetTitles{
    u"EQ_nomal_tit.bmp",   u"EQ_Rock_tit.bmp",  u"EQ_pop_tit.bmp",   u"EQ_jazz_tit.bmp",
    u"EQ_classic_tit.bmp", u"EQ_dance_tit.bmp", u"EQ_heavy_tit.bmp", u"EQ_disco_tit.bmp",
    u"EQ_soft_tit.bmp",    u"EQ_live_tit.bmp",  u"EQ_hall_tit.bmp",  u"EQ_user_tit.bmp"};

// Widens each byte as a value 0..255; callers pass only what to_string and snprintf write.
std::u16string Widen(const char* text)
{
    std::u16string out;
    for (; *text; ++text) out += static_cast<char16_t>(static_cast<unsigned char>(*text));
    return out;
}

std::u16string Numbered(const char16_t* prefix, int n) { return prefix + Widen(std::to_string(n).c_str()); }

}  // namespace

int Eq3DValue(int depth) { return depth >= 0 && depth <= kEqMaxDepth ? Eq3DTable[static_cast<size_t>(depth)] : -1; }

const char16_t* EqPresetTitle(int preset)
{
    return preset >= 0 && preset < kEqPresets ? kPresetTitles[static_cast<size_t>(preset)] : nullptr;
}

// The preset number follows the band number directly: EqFrequencyPrefix(0) is "HZ BAND1", and for
// preset 3 the name is "HZ BAND13".
std::u16string EqValueName(const char16_t* prefix, int preset) { return Numbered(prefix, preset); }

std::u16string EqFrequencyPrefix(int band) { return Numbered(u"HZ BAND", band + 1); }

std::u16string EqGainPrefix(int band) { return Numbered(u"DB BAND", band + 1); }

// Wide switch 0 is band 2.
std::u16string EqWidePrefix(int wideBand) { return Numbered(u"USE WIDE BAND", wideBand + 2); }

std::u16string EqGainText(int gain)
{
    char text[16];
    // Shown relative to kEqFlatGain, so the flat index reads " 0" and lower indices read negative.
    std::snprintf(text, sizeof text, "%2d", gain - kEqFlatGain);
    return Widen(text);
}

std::u16string Eq3DText(int depth)
{
    const int value = Eq3DValue(depth);
    char text[16];
    // A depth outside Eq3DTable shows "  0%".
    std::snprintf(text, sizeof text, "%3d%%", value < 0 ? 0 : value / 100);
    return Widen(text);
}

// A stored frequency must index the table, while a stored gain may equal kEqMaxGain; anything else
// gives nothing.
std::optional<int> EqStoredFrequency(unsigned long stored)
{
    if (stored >= static_cast<unsigned long>(kEqFrequencies)) return std::nullopt;
    return static_cast<int>(stored);
}

std::optional<int> EqStoredGain(unsigned long stored)
{
    if (stored > static_cast<unsigned long>(kEqMaxGain)) return std::nullopt;
    return static_cast<int>(stored);
}

}  // namespace oz::audio
