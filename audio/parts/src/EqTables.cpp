#include "EqTables.h"

#include <cstdio>

namespace oz::audio {

const std::array<std::array<EqFrequency, kEqFrequencies>, kEqBands> EqFrequencyTable{{
    {{{80, u"80.bmp"}, {105, u"105.bmp"}, {135, u"135.bmp"}, {175, u"175.bmp"}}},
    {{{230, u"230.bmp"}, {300, u"300.bmp"}, {385, u"385.bmp"}, {500, u"500.bmp"}}},
    {{{650, u"650.bmp"}, {850, u"850.bmp"}, {1100, u"1_1.bmp"}, {1400, u"1_4.bmp"}}},
    {{{1800, u"1_8.bmp"}, {2400, u"2_4.bmp"}, {3200, u"3_2.bmp"}, {4100, u"4_1.bmp"}}},
    {{{5300, u"5_3.bmp"}, {6900, u"6_9.bmp"}, {9000, u"9.bmp"}, {11700, u"11_7.bmp"}}},
}};

const std::array<int, kEqMaxDepth + 1> Eq3DTable{0,    667,  1330, 2000, 2670, 3330, 4000, 4660,
                                                 5330, 6000, 6670, 7330, 8000, 8670, 9330, 10000};

namespace {

constexpr std::array<const char16_t*, kEqPresets> kPresetTitles{
    u"EQ_nomal_tit.bmp", u"EQ_Rock_tit.bmp",  u"EQ_pop_tit.bmp",  u"EQ_jazz_tit.bmp",
    u"EQ_classic_tit.bmp", u"EQ_dance_tit.bmp", u"EQ_heavy_tit.bmp", u"EQ_disco_tit.bmp",
    u"EQ_soft_tit.bmp", u"EQ_live_tit.bmp",  u"EQ_hall_tit.bmp", u"EQ_user_tit.bmp"};

std::u16string Widen(const char* text)
{
    std::u16string out;
    for (; *text; ++text) out += static_cast<char16_t>(static_cast<unsigned char>(*text));
    return out;
}

std::u16string Numbered(const char16_t* prefix, int n)
{
    return prefix + Widen(std::to_string(n).c_str());
}

}  // namespace

int Eq3DValue(int depth)
{
    return depth >= 0 && depth <= kEqMaxDepth ? Eq3DTable[static_cast<size_t>(depth)] : -1;
}

const char16_t* EqPresetTitle(int preset)
{
    return preset >= 0 && preset < kEqPresets ? kPresetTitles[static_cast<size_t>(preset)] : nullptr;
}

std::u16string EqValueName(const char16_t* prefix, int preset)
{
    return Numbered(prefix, preset);
}

std::u16string EqFrequencyPrefix(int band)
{
    return Numbered(u"HZ BAND", band + 1);
}

std::u16string EqGainPrefix(int band)
{
    return Numbered(u"DB BAND", band + 1);
}

std::u16string EqWidePrefix(int wideBand)
{
    return Numbered(u"USE WIDE BAND", wideBand + 2);
}

std::u16string EqGainText(int gain)
{
    char text[16];
    std::snprintf(text, sizeof text, "%2d", gain - kEqFlatGain);
    return Widen(text);
}

std::u16string Eq3DText(int depth)
{
    const int value = Eq3DValue(depth);
    char text[16];
    std::snprintf(text, sizeof text, "%3d%%", value < 0 ? 0 : value / 100);
    return Widen(text);
}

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
