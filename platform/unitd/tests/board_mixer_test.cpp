// The mixer's output as the recording sink keeps it: every rate brought to the output's rate
// without loss of frames or of quality, each stream filtered on its own, and the output's
// timeline that plays streams together and shows where one ran dry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "board_mixer.h"
#include "board_sound_timeline.h"
#include "board_state.h"
#include "settings_store.h"

namespace oz::unitd {
namespace {

constexpr double kOutputRate = SoundTimeline::kRate;

// Interleaved 16-bit little-endian PCM of a sine in every channel.
std::vector<uint8_t> Tone(double frequency, uint32_t rate, uint32_t channels, size_t frames, double amplitude,
                          size_t firstFrame = 0)
{
    std::vector<uint8_t> pcm;
    for (size_t f = firstFrame; f < firstFrame + frames; ++f) {
        const auto s = static_cast<int16_t>(
            std::lround(amplitude * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(f) / rate)));
        for (uint32_t c = 0; c < channels; ++c) {
            pcm.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) & 0xFF));
            pcm.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
        }
    }
    return pcm;
}

std::vector<double> Left(const std::vector<int16_t>& stereo, size_t skip)
{
    std::vector<double> left;
    for (size_t i = skip * 2; i + skip * 2 < stereo.size(); i += 2) left.push_back(stereo[i]);
    return left;
}

// The best fit of a sine of `frequency` (any phase and level) to the samples, against what is
// left over: signal to error in dB.
double SignalToError(const std::vector<double>& samples, double frequency)
{
    const double w = 2.0 * std::numbers::pi * frequency / kOutputRate;
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (size_t n = 0; n < samples.size(); ++n) {
        const double s = std::sin(w * static_cast<double>(n));
        const double c = std::cos(w * static_cast<double>(n));
        ss += s * s;
        sc += s * c;
        cc += c * c;
        ys += samples[n] * s;
        yc += samples[n] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    double signal = 0, error = 0;
    for (size_t n = 0; n < samples.size(); ++n) {
        const double fit = a * std::sin(w * static_cast<double>(n)) + b * std::cos(w * static_cast<double>(n));
        signal += fit * fit;
        error += (samples[n] - fit) * (samples[n] - fit);
    }
    return 10.0 * std::log10(signal / std::max(error, 1e-9));
}

class MixerOutputTest : public ::testing::Test {
protected:
    MixerOutputTest() { m_state.codec.reg7 = 0; }

    // Writes the PCM in buffers of `frames` frames and returns the sound's recording.
    // Without a device the mixer plays its timeline by the real clock, and a test thread held up
    // longer than the sound it wrote ahead would find a gap in the recording: a device that
    // takes nothing keeps the output where the test put it.
    static void HoldOutput(Mixer& mixer) { mixer.SetDevice(std::make_unique<SoundDevice>()); }

    std::vector<int16_t> Play(Mixer& mixer, uint64_t key, uint32_t rate, uint32_t channels,
                              const std::vector<uint8_t>& pcm, size_t frames)
    {
        const size_t step = frames * channels * 2;
        for (size_t at = 0; at < pcm.size(); at += step) {
            EXPECT_EQ(
                mixer.Write(key, rate, channels, "tone", std::span(pcm).subspan(at, std::min(step, pcm.size() - at))),
                0u);
        }
        bool dropped = false;
        const auto heard = mixer.Heard(dropped);
        return heard.empty() ? std::vector<int16_t>{} : mixer.Recording(heard.size() - 1)->Samples();
    }

    BoardState m_state;
};

TEST_F(MixerOutputTest, EveryRateReachesTheOutputWholeAndClean)
{
    struct Case {
        uint32_t rate, channels;
        size_t buffer;  // frames a buffer
    };
    // MP3's 1152-frame buffers, DMB's odd ones, and a rate that needs no conversion.
    const Case cases[] = {{48000, 2, 1152}, {32000, 2, 1152}, {48000, 1, 1000}, {22050, 2, 333}, {44100, 2, 1152}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels, buffers of " +
                     std::to_string(c.buffer));
        Mixer mixer(m_state);
        HoldOutput(mixer);
        const size_t seconds = 2;
        const auto recording =
            Play(mixer, 1, c.rate, c.channels, Tone(3000, c.rate, c.channels, seconds * c.rate, 12000), c.buffer);
        // Every second of sound is a second at the output; only the filter's few frames wait.
        EXPECT_NEAR(static_cast<double>(recording.size() / 2), seconds * kOutputRate, 64.0);
        EXPECT_GE(SignalToError(Left(recording, 256), 3000), 60.0);
        for (size_t i = 0; i + 1 < recording.size(); i += 2)
            ASSERT_EQ(recording[i], recording[i + 1]) << "frame " << i / 2;
    }
}

TEST_F(MixerOutputTest, ARecordingAfterClearedOnesHoldsItsOwnSoundOnly)
{
    Mixer mixer(m_state);
    HoldOutput(mixer);
    const auto rate = static_cast<uint32_t>(kOutputRate);
    Play(mixer, 1, rate, 2, Tone(1000, rate, 2, rate * 3 / 2, 12000), 1152);
    mixer.ClearHeard();
    // Shorter than the one before: what that one left behind must not show past its end.
    const auto recording = Play(mixer, 2, rate, 2, Tone(3000, rate, 2, rate / 2 + 7, 12000), 1152);
    EXPECT_EQ(recording.size(), (rate / 2 + 7) * 2);
    EXPECT_GE(SignalToError(Left(recording, 0), 3000), 60.0);
}

TEST_F(MixerOutputTest, EachStreamIsFilteredOnItsOwn)
{
    SettingsStore store;
    // USER: band 3 (850 Hz) +12 dB, band 1 (105 Hz) -12 dB; the filters ring long after a change.
    ASSERT_EQ(store.Write(u"OZEQUALIZER", u"DB BAND311", {true, 0, {}}), SettingsStore::WriteResult::Stored);
    ASSERT_EQ(store.Write(u"OZEQUALIZER", u"DB BAND111", {true, 24, {}}), SettingsStore::WriteResult::Stored);
    m_state.codec.eqPreset = 11;
    ++m_state.codec.eqRequests;
    const auto first = Tone(850, 44100, 2, 44100, 2000);
    const auto second = Tone(120, 32000, 1, 32000, 8000);
    constexpr size_t kBuffer = 1152;

    const auto alone = [&](uint64_t key, uint32_t rate, uint32_t channels, const std::vector<uint8_t>& pcm) {
        Mixer mixer(m_state);
        HoldOutput(mixer);
        mixer.SetSettings(&store);
        return Play(mixer, key, rate, channels, pcm, kBuffer);
    };
    const auto firstAlone = alone(1, 44100, 2, first);
    const auto secondAlone = alone(2, 32000, 1, second);

    Mixer mixer(m_state);
    HoldOutput(mixer);
    mixer.SetSettings(&store);
    const size_t firstStep = kBuffer * 4;
    const size_t secondStep = kBuffer * 2;
    for (size_t a = 0, b = 0; a < first.size() || b < second.size(); a += firstStep, b += secondStep) {
        if (a < first.size()) {
            ASSERT_EQ(
                mixer.Write(1, 44100, 2, "first", std::span(first).subspan(a, std::min(firstStep, first.size() - a))),
                0u);
        }
        if (b < second.size()) {
            ASSERT_EQ(mixer.Write(2, 32000, 1, "second",
                                  std::span(second).subspan(b, std::min(secondStep, second.size() - b))),
                      0u);
        }
    }
    bool dropped = false;
    const auto heard = mixer.Heard(dropped);
    ASSERT_EQ(heard.size(), 2u) << "one sound a stream, however their buffers alternate";
    EXPECT_EQ(heard[0].source, "first");
    EXPECT_EQ(heard[1].source, "second");
    EXPECT_EQ(mixer.Recording(0)->Samples(), firstAlone);
    EXPECT_EQ(mixer.Recording(1)->Samples(), secondAlone);
}

TEST_F(MixerOutputTest, ASoundPlayedAgainSoundsAsItDidAfresh)
{
    // A key's click: a short sound, each time a new stream with the same samples.
    for (const uint32_t channels : {1u, 2u}) {
        const uint32_t rate = 22050;
        const size_t frames = rate / 20;
        const auto click = Tone(2000, rate, channels, frames, 9000);
        // One sample far into the sound made loud: every sample tells sounds apart, not the first few.
        auto louder = click;
        louder[frames * channels * 3 / 2 + 1] = 0xB0;
        auto clickAndOn = click;
        const auto on = Tone(2000, rate, channels, frames, 9000, frames);
        clickAndOn.insert(clickAndOn.end(), on.begin(), on.end());
        struct Case {
            const char* what;
            std::vector<uint8_t> pcm;  // in buffers of `frames`
            uint32_t reg7;
        };
        const Case cases[] = {
            {"again", click, 0},
            {"another sound of the same length", louder, 0},
            {"again at another volume", click, 6u << 8},
            {"again, and the stream goes on", clickAndOn, 0},
            {"again after all that", click, 0},
        };
        Mixer played(m_state);
        HoldOutput(played);
        Play(played, 1, rate, channels, click, frames);
        uint64_t key = 1;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(channels) + " channels");
            m_state.codec.reg7 = c.reg7;
            Mixer fresh(m_state);
            HoldOutput(fresh);
            const auto expected = Play(fresh, 1, rate, channels, c.pcm, frames);
            EXPECT_EQ(Play(played, ++key, rate, channels, c.pcm, frames), expected);
        }
        m_state.codec.reg7 = 0;
    }
}

TEST_F(MixerOutputTest, AtTheOutputsRateEverySampleIsTheVolumeTimesItsValueRoundedOnce)
{
    // Every 16-bit value, in one buffer: the loudest ones clip at full volume.
    std::vector<int16_t> values;
    for (int v = -32768; v <= 32767; ++v) values.push_back(static_cast<int16_t>(v));
    for (const uint32_t channels : {1u, 2u}) {
        std::vector<uint8_t> pcm;
        for (const int16_t v : values) {
            pcm.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) & 0xFF));
            pcm.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
        }
        // Steps of 1.5 dB, and a volume that comes back to one heard before.
        for (const uint32_t step : {0u, 1u, 4u, 17u, 30u, 1u}) {
            SCOPED_TRACE(std::to_string(channels) + " channels, step " + std::to_string(step));
            m_state.codec.reg7 = step << 8;
            const double gain = std::pow(10.0, -1.5 * step / 20.0);
            Mixer mixer(m_state);
            HoldOutput(mixer);
            const auto recording = Play(mixer, 1, 44100, channels, pcm, values.size() / channels);
            ASSERT_EQ(recording.size(), values.size() / channels * 2);
            uint32_t loudest = 0;
            for (size_t i = 0; i < recording.size(); ++i) {
                const int16_t in = values[channels == 2 ? i : i / 2];
                const auto out = static_cast<int16_t>(std::clamp<long>(std::lround(in * gain), -32768, 32767));
                ASSERT_EQ(recording[i], out) << "sample " << in;
                loudest = std::max(loudest, static_cast<uint32_t>(std::min(std::abs(static_cast<int>(out)), 32767)));
            }
            bool dropped = false;
            EXPECT_EQ(mixer.Heard(dropped).back().peak, loudest);
        }
    }
    m_state.codec.reg7 = 0;
}

std::vector<int16_t> Frames(std::initializer_list<int16_t> left)
{
    std::vector<int16_t> stereo;
    for (const int16_t s : left) {
        stereo.push_back(s);
        stereo.push_back(static_cast<int16_t>(-s));
    }
    return stereo;
}

TEST(SoundTimelineTest, StreamsPlayTogetherEachAfterItself)
{
    SoundTimeline timeline;
    EXPECT_TRUE(timeline.Place(1, Frames({1000, 2000})).fresh);
    EXPECT_FALSE(timeline.Place(1, Frames({3000})).fresh);
    EXPECT_TRUE(timeline.Place(2, Frames({30000, 31000, 5, 6})).fresh);
    std::vector<int16_t> out(8);
    timeline.Pull(out);
    EXPECT_EQ(out, (std::vector<int16_t>{31000, -31000, 32767, -32768, 3005, -3005, 6, -6})) << "summed and clipped";

    // Stream 1 ran dry a frame ago: it starts again at the next frame played, after a frame
    // of silence; stream 2 ran dry just now and goes on without any.
    const auto late = timeline.Place(1, Frames({7}));
    EXPECT_FALSE(late.fresh);
    EXPECT_EQ(late.silence, 1u);
    EXPECT_EQ(timeline.Place(2, Frames({9})).silence, 0u);
    timeline.Pull(out);
    EXPECT_EQ(out, (std::vector<int16_t>{16, -16, 0, 0, 0, 0, 0, 0}));

    // Dropped: what was still to play goes; the next frames are a new sound.
    timeline.Place(1, Frames({100, 100}));
    timeline.Drop(1);
    EXPECT_TRUE(timeline.Place(1, Frames({5})).fresh);
    timeline.Pull(out);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[2], 0);

    // Long silent: forgotten, and a new sound when it comes back.
    timeline.Skip(SoundTimeline::kForget + 1);
    EXPECT_FALSE(timeline.Knows(1));
    EXPECT_TRUE(timeline.Place(1, Frames({5})).fresh);
}

TEST(SoundTimelineTest, AStreamRunsAtMostTenSecondsAhead)
{
    SoundTimeline timeline;
    const std::vector<int16_t> second(2 * SoundTimeline::kRate, 1);
    size_t taken = 0;
    for (int i = 0; i < 12; ++i) taken += timeline.Place(1, second).frames;
    EXPECT_EQ(taken, SoundTimeline::kMaxAhead);
    timeline.Skip(SoundTimeline::kRate);
    EXPECT_EQ(timeline.Place(1, second).frames, SoundTimeline::kRate);
}

}  // namespace
}  // namespace oz::unitd
