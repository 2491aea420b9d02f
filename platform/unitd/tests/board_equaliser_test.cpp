// The equaliser: the peaking filter's response, the preset's bands as read from the store (the
// factory values for what is missing or damaged), and what a tone sounds like at the mixer's sink.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "board_equaliser.h"
#include "board_mixer.h"
#include "board_state.h"
#include "settings_store.h"

namespace oz::unitd {
namespace {

constexpr double kRate = 44100.0;

std::vector<double> Tone(double frequency, size_t frames, double amplitude = 4000.0)
{
    std::vector<double> samples(frames);
    for (size_t i = 0; i < frames; ++i)
        samples[i] = amplitude * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / kRate);
    return samples;
}

// The level once the filter has settled: the peak of the second half.
double SettledPeak(const std::vector<double>& samples)
{
    double peak = 0.0;
    for (size_t i = samples.size() / 2; i < samples.size(); ++i) peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

double Db(double ratio) { return 20.0 * std::log10(ratio); }

TEST(PeakingBiquadTest, GainsAtAndAwayFromTheCentre)
{
    struct Case {
        double centre, gainDb, tone, expectDb, tolerance;
    };
    const Case cases[] = {
        {850, 12, 850, 12, 0.3},                                // full boost at the centre
        {850, -12, 850, -12, 0.3},                              // full cut at the centre
        {6900, -6, 6900, -6, 0.3}, {80, 12, 5000, 0, 0.5},      // far from the band: untouched
        {11700, 12, 100, 0, 0.5},  {30000, 12, 1000, 0, 0.01},  // above half the rate: passes unchanged
    };
    for (const Case& c : cases) {
        PeakingBiquad filter;
        filter.Configure(c.centre, c.gainDb, kRate);
        auto samples = Tone(c.tone, 8820);
        for (double& s : samples) s = filter.Process(s);
        EXPECT_NEAR(Db(SettledPeak(samples) / 4000.0), c.expectDb, c.tolerance)
            << c.centre << " Hz " << c.gainDb << " dB, tone " << c.tone;
    }
}

TEST(PeakingBiquadTest, AWideBandReachesFurtherWithTheSameCentreGain)
{
    // 850 Hz +12 dB: the centre is the same either way, a tone an octave or more away is lifted
    // clearly more by the wide band.
    struct Case {
        double tone, narrowDb, wideDb;
    };
    const Case cases[] = {
        {850, 12.0, 12.0},
        {1700, 2.5, 5.9},
        {425, 2.5, 6.0},
        {3400, 0.5, 1.9},
    };
    for (const Case& c : cases) {
        for (const bool wide : {false, true}) {
            PeakingBiquad filter;
            filter.Configure(850, 12, kRate, wide);
            auto samples = Tone(c.tone, 8820);
            for (double& s : samples) s = filter.Process(s);
            EXPECT_NEAR(Db(SettledPeak(samples) / 4000.0), wide ? c.wideDb : c.narrowDb, 0.3)
                << c.tone << " Hz, " << (wide ? "wide" : "narrow");
        }
    }
}

TEST(WidenStereoTest, TheDifferenceGrowsByTheDepthAndTheCommonPartStays)
{
    struct Case {
        uint32_t step;
        double left, right, expectLeft, expectRight;
    };
    const Case cases[] = {
        {0, 1000, 0, 1000, 0},                                   // no depth: untouched
        {15, 1000, 0, 1500, -500},                               // full depth doubles the difference
        {6, 1000, 0, 1200, -200},                                // 40 %
        {15, 800, 800, 800, 800},                                // the same in both: nothing to widen
        {15, 1000, -1000, 2000, -2000}, {16, 1000, 0, 1000, 0},  // no such step: flat
    };
    for (const Case& c : cases) {
        std::vector<double> pcm{c.left, c.right, c.left, c.right};
        WidenStereo(pcm, 2, DepthShare(c.step));
        EXPECT_NEAR(pcm[2], c.expectLeft, 1.0) << "step " << c.step;
        EXPECT_NEAR(pcm[3], c.expectRight, 1.0) << "step " << c.step;
    }
    std::vector<double> mono{1000, 0};
    WidenStereo(mono, 1, 1.0);
    EXPECT_EQ(mono, (std::vector<double>{1000, 0})) << "one channel has no width";
    EXPECT_NEAR(DepthShare(1), 0.0667, 1e-9);
    EXPECT_NEAR(DepthShare(9), 0.6, 1e-9);
}

TEST(EqualiserTest, FiltersEachChannelOnItsOwn)
{
    EqBands bands = ReadEqBands(nullptr, 0);
    bands[2].gainDb = 12;  // 850 Hz
    Equaliser eq;
    eq.Configure(bands, 0.0, 44100, 2);
    ASSERT_FALSE(eq.Flat());
    // Left carries the tone, right silence: a shared filter memory would leak it into the right.
    const auto tone = Tone(850, 8820);
    std::vector<double> stereo;
    for (const double s : tone) {
        stereo.push_back(s);
        stereo.push_back(0.0);
    }
    eq.Process(stereo);
    double left = 0.0, right = 0.0;
    for (size_t i = stereo.size() / 2; i < stereo.size(); i += 2) {
        left = std::max(left, std::abs(stereo[i]));
        right = std::max(right, std::abs(stereo[i + 1]));
    }
    EXPECT_NEAR(Db(left / 4000.0), 12.0, 0.3);
    EXPECT_EQ(right, 0.0);
}

class EqStoreTest : public ::testing::Test {
protected:
    void Store(const std::u16string& section, const std::u16string& name, uint32_t number)
    {
        ASSERT_EQ(m_store.Write(section, name, {true, number, {}}), SettingsStore::WriteResult::Stored);
    }
    SettingsStore m_store;
};

TEST_F(EqStoreTest, MissingOrDamagedValuesFallBackToTheFactoryTable)
{
    // ROCK untouched: its factory gains 9 15 12 7 6, all at frequency index 1.
    const EqBands rock = ReadEqBands(&m_store, 1);
    const double factoryDb[] = {-3, 3, 0, -5, -6};
    const double factoryHz[] = {105, 300, 850, 2400, 6900};
    for (size_t b = 0; b < 5; ++b) {
        EXPECT_EQ(rock[b].gainDb, factoryDb[b]) << "band " << b + 1;
        EXPECT_EQ(rock[b].frequency, factoryHz[b]) << "band " << b + 1;
    }
    EXPECT_EQ(ReadEqBands(&m_store, 10)[0].frequency, 135) << "HALL's factory frequency of band 1";
    EXPECT_TRUE(IsFlat(ReadEqBands(&m_store, 0)));
    EXPECT_TRUE(IsFlat(ReadEqBands(&m_store, 99))) << "no such preset";

    // Stored values win, under a section spelt in any case; only the stored value changes.
    Store(u"OzEqualizer", u"DB BAND31", 0);  // 24 - gain index: +12 dB
    Store(u"OZEQUALIZER", u"HZ BAND31", 3);
    // Out of range, or text where a number belongs: the factory value stays.
    Store(u"OZEQUALIZER", u"DB BAND11", 25);
    Store(u"OZEQUALIZER", u"HZ BAND11", 4);
    ASSERT_EQ(m_store.Write(u"OZEQUALIZER", u"DB BAND21", {false, 0, u"0"}), SettingsStore::WriteResult::Stored);
    const EqBands edited = ReadEqBands(&m_store, 1);
    EXPECT_EQ(edited[2].gainDb, 12);
    EXPECT_EQ(edited[2].frequency, 1400);
    EXPECT_EQ(edited[0].gainDb, -3);
    EXPECT_EQ(edited[0].frequency, 105);
    EXPECT_EQ(edited[1].gainDb, 3);
    EXPECT_EQ(ReadEqBands(&m_store, 11)[2].gainDb, 0) << "another preset's values are its own";
}

TEST_F(EqStoreTest, WideSwitchesAndDepthFollowTheStoreOrTheFactoryRow)
{
    // Factory: POP has bands 2 and 3 wide and depth 5; HALL bands 2 and 4, depth 12.
    const auto wide = [](const EqBands& bands) {
        return std::array<bool, 5>{bands[0].wide, bands[1].wide, bands[2].wide, bands[3].wide, bands[4].wide};
    };
    EXPECT_EQ(wide(ReadEqBands(&m_store, 2)), (std::array<bool, 5>{false, true, true, false, false}));
    EXPECT_EQ(wide(ReadEqBands(&m_store, 10)), (std::array<bool, 5>{false, true, false, true, false}));
    EXPECT_NEAR(ReadEqDepth(&m_store, 2), 0.333, 1e-9);
    EXPECT_NEAR(ReadEqDepth(&m_store, 10), 0.8, 1e-9);
    EXPECT_EQ(ReadEqDepth(&m_store, 12), 0.0) << "no such preset";

    Store(u"OZEQUALIZER", u"USE WIDE BAND22", 0);
    Store(u"OZEQUALIZER", u"USE WIDE BAND42", 1);
    Store(u"OZEQUALIZER", u"USE WIDE BAND32", 7);  // neither 0 nor 1: the factory switch stays
    Store(u"OZEQUALIZER", u"3D BAND2", 15);
    Store(u"OZEQUALIZER", u"3D BAND10", 16);  // past the last step: factory depth
    EXPECT_EQ(wide(ReadEqBands(&m_store, 2)), (std::array<bool, 5>{false, false, true, true, false}));
    EXPECT_EQ(ReadEqDepth(&m_store, 2), 1.0);
    EXPECT_NEAR(ReadEqDepth(&m_store, 10), 0.8, 1e-9);
}

class MixerEqualiserTest : public EqStoreTest {
protected:
    MixerEqualiserTest()
    {
        m_state.codec.reg7 = 0;  // full volume
        m_mixer.SetSettings(&m_store);
    }

    void Request(uint32_t preset)
    {
        // What the codec driver does with {0, preset}.
        m_state.codec.eqPreset = preset;
        ++m_state.codec.eqRequests;
    }

    // The level the sink heard for a settled mono tone.
    uint32_t Heard(double frequency)
    {
        const auto tone = Tone(frequency, 8820);
        std::vector<uint8_t> pcm;
        for (size_t i = 0; i < tone.size(); ++i) {
            const auto s = static_cast<int16_t>(std::lround(tone[i]));
            pcm.push_back(static_cast<uint8_t>(s & 0xFF));
            pcm.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
        }
        // The first buffer lets the filters settle; the second is what is measured.
        const std::vector<uint8_t> settle(pcm.begin(), pcm.begin() + static_cast<long>(pcm.size() / 2));
        EXPECT_EQ(m_mixer.Write(++m_key, 44100, 1, "tone", settle), 0u);
        m_mixer.ClearHeard();
        EXPECT_EQ(m_mixer.Write(m_key, 44100, 1, "tone", std::span(pcm).subspan(pcm.size() / 2)), 0u);
        bool dropped = false;
        const auto heard = m_mixer.Heard(dropped);
        return heard.empty() ? 0u : heard.back().peak;
    }

    BoardState m_state;
    Mixer m_mixer{m_state};
    uint64_t m_key = 0;
};

TEST_F(MixerEqualiserTest, AStoredBandChangesTheToneAtThatBand)
{
    Request(0);
    const uint32_t flat = Heard(850);
    EXPECT_NEAR(flat, 4000u, 2u) << "NORMAL is flat";

    Store(u"OZEQUALIZER", u"DB BAND311", 0);  // USER, band 3 (850 Hz): +12 dB
    Request(11);
    EXPECT_NEAR(Db(Heard(850) / static_cast<double>(flat)), 12.0, 0.4);
    EXPECT_NEAR(Db(Heard(6900) / static_cast<double>(flat)), 0.0, 0.4) << "other bands stay flat";

    // A changed value counts only once the preset is asked for again.
    Store(u"OZEQUALIZER", u"DB BAND311", 24);  // -12 dB
    EXPECT_NEAR(Db(Heard(850) / static_cast<double>(flat)), 12.0, 0.4);
    Request(11);
    EXPECT_NEAR(Db(Heard(850) / static_cast<double>(flat)), -12.0, 0.4);

    // Volume still comes after the equaliser.
    m_state.codec.reg7 = 0x0400;  // -6 dB
    EXPECT_NEAR(Db(Heard(850) / static_cast<double>(flat)), -18.0, 0.4);
}

TEST_F(MixerEqualiserTest, TheStoredDepthWidensAStereoStream)
{
    // A tone on the left only: the sink hears the left louder and the right out of phase.
    const auto tone = Tone(1000, 4410);
    std::vector<uint8_t> pcm;
    for (const double s : tone) {
        for (const int16_t v : {static_cast<int16_t>(std::lround(s)), int16_t{0}}) {
            pcm.push_back(static_cast<uint8_t>(v & 0xFF));
            pcm.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        }
    }
    const auto heard = [&] {
        m_mixer.ClearHeard();
        EXPECT_EQ(m_mixer.Write(++m_key, 44100, 2, "tone", pcm), 0u);
        bool dropped = false;
        const auto sounds = m_mixer.Heard(dropped);
        return sounds.empty() ? 0u : sounds.back().peak;
    };
    Request(0);
    const uint32_t flat = heard();
    EXPECT_NEAR(flat, 4000u, 2u);
    Store(u"OZEQUALIZER", u"3D BAND11", 15);
    Request(11);
    EXPECT_NEAR(heard(), 6000u, 4u) << "full depth: the difference doubled";
    Store(u"OZEQUALIZER", u"3D BAND11", 0);
    Request(11);
    EXPECT_NEAR(heard(), 4000u, 2u);
}

TEST_F(MixerEqualiserTest, AMissingValueTakesTheFactoryBand)
{
    Request(0);
    const uint32_t flat = Heard(6900);
    Request(1);  // ROCK, nothing stored: band 5 is 6900 Hz at -6 dB
    EXPECT_NEAR(Db(Heard(6900) / static_cast<double>(flat)), -6.0, 0.4);
    m_mixer.SetSettings(nullptr);  // no store at all: the same factory bands
    Request(1);
    EXPECT_NEAR(Db(Heard(6900) / static_cast<double>(flat)), -6.0, 0.4);
}

}  // namespace
}  // namespace oz::unitd
