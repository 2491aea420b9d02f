// What the sink hears of OzAudio: the preset that the main screen's preset button picks, and the
// navigation's voice ducking the music. They read the sound as the output played it, so they keep
// pace with its real clock and run alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "AppVocabulary.h"
#include "audio_unit_fixture.h"

namespace ozaudio_test {
namespace {

constexpr uint32_t kRate = 44100;

class AudioHeard : public AudioUnitTest {
protected:
    // The media sound the sink heard last, and its frames.
    std::optional<uint32_t> LastSound(uint32_t* frames = nullptr)
    {
        const auto heard = Control().SoundsHeard();
        for (size_t i = heard.size(); i-- > 0;)
            if (heard[i].source.starts_with("media ")) {
                if (frames) *frames = heard[i].frames;
                return static_cast<uint32_t>(i);
            }
        return std::nullopt;
    }

    // Waits until the last media sound has at least `frames` frames; its index.
    std::optional<uint32_t> WaitFrames(uint32_t frames)
    {
        std::optional<uint32_t> index;
        oz::test::WaitUntil(
            [&] {
                uint32_t have = 0;
                index = LastSound(&have);
                return index && have >= frames;
            },
            Tries(3000));
        return index;
    }

    // The loudest left sample of sound `index` between two frames.
    int Peak(uint32_t index, uint32_t from, uint32_t to)
    {
        const std::vector<int16_t> samples = Control().SoundSamples(index);
        int peak = 0;
        for (size_t f = from; f < to && f * 2 < samples.size(); ++f)
            peak = std::max(peak, std::abs(int{samples[f * 2]}));
        return peak;
    }

    static double Db(double ratio) { return 20.0 * std::log10(ratio); }
};

struct PresetCase {
    const char* name;
    const char16_t* track;  // a steady tone at one of the presets' band centres
    int taps;               // on the preset button, from NORMAL
    double db;              // the tone's change at the sink
};

class AudioPresetHeard : public AudioHeard, public ::testing::WithParamInterface<PresetCase> {};

TEST_P(AudioPresetHeard, ThePresetButtonShapesTheToneAtTheSink)
{
    const PresetCase& c = GetParam();
    StartAudio(std::u16string(kDemoFolder) + c.track);
    const auto flatSound = WaitFrames(kRate);
    ASSERT_TRUE(flatSound);
    const int flat = Peak(*flatSound, kRate / 4, kRate);
    Command(2001);
    ASSERT_TRUE(WaitSilent());

    for (int i = 0; i < c.taps; ++i) {
        Control().Tap(650 + 66, 304 + 22);  // button 2006
        Settle();
        Advance(600);  // past the 500 ms in which taps are one
    }
    EXPECT_EQ(Control().GetNumber(u"OZAUDIO", u"EQUALIZER"), static_cast<uint32_t>(c.taps));
    Control().SoundsHeard(true);
    Key(OZKEY_OK);
    const auto shapedSound = WaitFrames(kRate);
    ASSERT_TRUE(shapedSound);
    const int shaped = Peak(*shapedSound, kRate / 4, kRate);
    ASSERT_GT(flat, 0);
    EXPECT_NEAR(Db(static_cast<double>(shaped) / flat), c.db, 1.5) << "flat " << flat << ", shaped " << shaped;
}

INSTANTIATE_TEST_SUITE_P(Presets, AudioPresetHeard,
                         ::testing::Values(PresetCase{"RockAt2400", u"04 고음.mp3", 1, -5.0},
                                           PresetCase{"PopAt300", u"02 중저음.mp3", 2, -6.0},
                                           PresetCase{"ClassicAt6900", u"05 최고음.mp3", 4, 6.0}),
                         [](const ::testing::TestParamInfo<PresetCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(AudioHeard, NavigationVoiceLowersTheMusicBy40DbAndItsEndRestoresIt)
{
    Store(LongTrack(0), 5);
    StartAudio();
    const auto sound = WaitFrames(kRate);
    ASSERT_TRUE(sound);
    uint32_t start = 0;
    LastSound(&start);
    PostMessage(Window(), NAVI_MESSAGE, NAVI_SOUND_START, 0);
    Settle();
    ASSERT_TRUE(WaitFrames(start + 2 * kRate));
    uint32_t end = 0;
    LastSound(&end);
    PostMessage(Window(), NAVI_MESSAGE, NAVI_SOUND_END, 0);
    Settle();
    ASSERT_TRUE(WaitFrames(end + 2 * kRate));

    // The renderer hands its sound over up to a period ahead: a second after each message the
    // output plays the new level.
    const int before = Peak(*sound, kRate / 4, kRate * 3 / 4);
    const int ducked = Peak(*sound, start + kRate, start + kRate * 3 / 2);
    const int after = Peak(*sound, end + kRate, end + kRate * 3 / 2);
    ASSERT_GT(before, 0);
    EXPECT_NEAR(Db(std::max(ducked, 1) / static_cast<double>(before)), -40.0, 1.5);
    EXPECT_NEAR(Db(after / static_cast<double>(before)), 0.0, 0.5);
}

}  // namespace
}  // namespace ozaudio_test
