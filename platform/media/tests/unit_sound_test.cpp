// The graphs' sound on a unit: with no outputs installed, an audio renderer streams into unitd's
// mixer, and what the recording sink hears follows the codec's volume, mute and output enables
// as well as the program's own IBasicAudio volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <span>
#include <string>
#include <vector>

#include "media_fixture.h"
#include "ozuser.h"
#include "pcm_level.h"
#include "unit_audio_output.h"

namespace oz::media::test {
namespace {

// The tone's peak as the encoder made it: a sine at half of full scale.
constexpr double kTonePeak = 0.5 * 32767.0;
// 3 s at 44.1 kHz; the decoder may pad or trim a frame at either end.
constexpr uint32_t kToneFrames = 3 * 44100;
// Register 7's attenuation step, as the codec counts it.
constexpr double kDbPerStep = 1.5;

struct LevelCase {
    const char* name;
    DWORD volumeStep;  // register 7, bits 8..12
    bool mute;
    bool outputs;      // "RMC0:" and both output enables
    LONG graphVolume;  // IBasicAudio, 1/100 dB
    double gain;       // of the tone's peak at the sink
};

class UnitSoundTest : public UnitMediaTest {
protected:
    // Plays the tone to its end and returns what the sink heard of it.
    std::vector<unit::SoundHeard> PlayTone(LONG graphVolume)
    {
        ComPtr<IGraphBuilder> graph;
        EXPECT_EQ(
            CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.PutVoid()),
            S_OK);
        if (!graph) return {};
        EXPECT_EQ(Opened(graph.Get(), (m_media + u"tone.mp3").c_str()), S_OK);
        ComPtr<IBasicAudio> audio;
        ComPtr<IMediaControl> control;
        ComPtr<IMediaEventEx> events;
        EXPECT_EQ(graph->QueryInterface(IBasicAudio::kIid, audio.PutVoid()), S_OK);
        EXPECT_EQ(graph->QueryInterface(IMediaControl::kIid, control.PutVoid()), S_OK);
        EXPECT_EQ(graph->QueryInterface(IMediaEventEx::kIid, events.PutVoid()), S_OK);
        if (!audio || !control || !events) return {};
        EXPECT_EQ(audio->put_Volume(graphVolume), S_OK);
        m_unit.Control().SoundsHeard(true);
        EXPECT_EQ(control->Run(), S_OK);
        // Every buffer reached the mixer before the end of the stream is announced.
        EXPECT_TRUE(WaitForEvent(events.Get(), EC_COMPLETE, kLongWait));
        control->Stop();
        return m_unit.Control().SoundsHeard(true);
    }
};

// A renderer hands each buffer over ahead of its time and goes back to its stream: a mixer that
// is busy (here, stopped) holds up no renderer, and every buffer handed over is heard before the
// stream's drop is handled.
TEST_F(UnitSoundTest, ARendererDoesNotWaitForTheMixerToTakeItsSound)
{
    UnitAudioOutput output;
    const PcmFormat format{44100, 2, 16};
    std::vector<int16_t> samples(2 * 1024);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i % 2 ? 3000 : -3000);
    const auto pcm = std::as_bytes(std::span(samples));
    ASSERT_TRUE(output.Write(pcm, format));
    output.Flush();
    const std::vector<unit::SoundHeard> first = m_unit.Control().SoundsHeard(true);
    ASSERT_EQ(first.size(), 1u);

    ASSERT_EQ(::kill(m_unit.Pid(), SIGSTOP), 0);
    auto handed = std::async(std::launch::async, [&] {
        for (int i = 0; i < 4; ++i) output.Write(pcm, format);
    });
    const bool returned = handed.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    ASSERT_EQ(::kill(m_unit.Pid(), SIGCONT), 0);
    EXPECT_TRUE(returned) << "the renderer waited for the stopped mixer";
    handed.wait();
    output.Flush();
    const std::vector<unit::SoundHeard> heard = m_unit.Control().SoundsHeard(true);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].frames, 4u * 1024u);
    EXPECT_EQ(heard[0].peak, first[0].peak);
}

// How many times the process went to sleep of its own accord and was woken, over its threads.
long Wakeups(pid_t pid)
{
    const std::string key = "voluntary_ctxt_switches:";
    long total = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with(key)) total += std::stol(line.substr(key.size()));
    }
    return total;
}

// A player's level bars: a frame painted into the window as each buffer passes the sound filter.
struct Bars {
    HWND window = nullptr;
    std::atomic<int> frames{0};
};

constexpr COLORREF kFrameColours[2] = {RGB(255, 0, 0), RGB(0, 0, 255)};
constexpr uint16_t kFramePixels[2] = {0xF800, 0x001F};

void PaintFrame(LPVOID context, const BYTE*, LONG, const WAVEFORMATEX*)
{
    auto* bars = static_cast<Bars*>(context);
    const int frame = bars->frames.fetch_add(1) + 1;
    HDC dc = GetDC(bars->window);
    const RECT area{0, 0, 40, 40};
    HBRUSH brush = CreateSolidBrush(kFrameColours[frame % 2]);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
    ReleaseDC(bars->window, dc);
}

// The frame painted for a buffer as it passes the sound filter travels with the buffer when the
// renderer hands it to the mixer at its time: unitd wakes once for both, not once for the
// picture and again for the sound, and the last frame is on the screen when the tone ends.
TEST_F(UnitSoundTest, AFramePaintedForABufferReachesTheUnitWithItsSound)
{
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = &DefWindowProc;
    windowClass.lpszClassName = u"OzMediaBars";
    RegisterClass(&windowClass);
    Bars bars;
    bars.window = CreateWindowEx(0, u"OzMediaBars", u"bars", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(bars.window, nullptr);

    ComPtr<IGraphBuilder> graph;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.PutVoid()),
              S_OK);
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(CoCreateInstance(CLSID_OzASoundFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.PutVoid()),
              S_OK);
    ASSERT_EQ(graph->AddFilter(filter.Get(), u"OzASoundFilter"), S_OK);
    ComPtr<IOzASoundFilter> tap;
    ASSERT_EQ(filter->QueryInterface(IID_IOzASoundFilter, tap.PutVoid()), S_OK);
    const SOUND_SAMPLE_CALLBACK callback{&bars, &PaintFrame};
    ASSERT_EQ(tap->SetSampleCallback(&callback), S_OK);
    ASSERT_EQ(Opened(graph.Get(), (m_media + u"tone.mp3").c_str()), S_OK);
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEventEx> events;
    ASSERT_EQ(graph->QueryInterface(IMediaControl::kIid, control.PutVoid()), S_OK);
    ASSERT_EQ(graph->QueryInterface(IMediaEventEx::kIid, events.PutVoid()), S_OK);

    const long before = Wakeups(m_unit.Pid());
    ASSERT_EQ(control->Run(), S_OK);
    EXPECT_TRUE(WaitForEvent(events.Get(), EC_COMPLETE, kLongWait));
    const long woken = Wakeups(m_unit.Pid()) - before;
    const int frames = bars.frames.load();
    control->Stop();
    ASSERT_GT(frames, 50);
    EXPECT_LT(woken, frames * 3 / 2) << frames << " frames and their buffers woke unitd " << woken << " times";

    const uint16_t last = kFramePixels[frames % 2];
    EXPECT_TRUE(oz::test::WaitUntil([&] { return m_unit.Control().Screenshot().At(20, 20) == last; },
                                    {.limit = kLongWait, .pause = {}}))
        << "the last frame is not on the screen";
    DestroyWindow(bars.window);
}

class OzMediaUnitSound : public UnitSoundTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(OzMediaUnitSound, TheSinkHearsTheToneAsTheCodecAndTheGraphShapeIt)
{
    const LevelCase& c = GetParam();
    ASSERT_NE(dynamic_cast<UnitAudioOutput*>(GetOutputProvider()->MakeAudioOutput().get()), nullptr);
    ASSERT_TRUE(board::SetVolume(c.volumeStep << 8));
    ASSERT_TRUE(board::SetMute(c.mute));
    ASSERT_TRUE(board::SetOutputs(c.outputs));

    const std::vector<unit::SoundHeard> heard = PlayTone(c.graphVolume);
    // One stream, heard as one sound from start to end.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].source.starts_with("media ")) << heard[0].source;
    EXPECT_NEAR(static_cast<double>(heard[0].frames), kToneFrames, 0.05 * kToneFrames);
    const double expected = kTonePeak * c.gain;
    EXPECT_NEAR(static_cast<double>(heard[0].peak), expected, 0.08 * expected + 1.0);
    if (c.gain == 0.0) {
        EXPECT_EQ(heard[0].route, "silent");
    } else {
        EXPECT_NE(heard[0].route, "silent");
    }
}

double Db(double db) { return std::pow(10.0, db / 20.0); }

INSTANTIATE_TEST_SUITE_P(
    Levels, OzMediaUnitSound,
    ::testing::Values(LevelCase{"Full", 0, false, true, 0, 1.0},
                      LevelCase{"FourSteps", 4, false, true, 0, Db(-4 * kDbPerStep)},
                      LevelCase{"TenSteps", 10, false, true, 0, Db(-10 * kDbPerStep)},
                      LevelCase{"LastStepIsSilence", 0x1F, false, true, 0, 0.0},
                      LevelCase{"Muted", 0, true, true, 0, 0.0}, LevelCase{"OutputsOff", 0, false, false, 0, 0.0},
                      LevelCase{"GraphVolume", 0, false, true, -2000, Db(-20)},
                      LevelCase{"GraphVolumeAndCodec", 4, false, true, -600, Db(-6 - 4 * kDbPerStep)}),
    [](const ::testing::TestParamInfo<LevelCase>& param) { return std::string(param.param.name); });

// The codec's request names only a preset; the mixer takes that preset's bands from the settings
// store. The 440 Hz tone meets a band moved to 500 Hz and raised by 12 dB about 10 dB up (the
// graph's volume leaves room for that below full scale). Only the tone's peak is compared: a
// stream that a busy machine let run dry comes back as a second sound with the same peak, so the
// output's real clock does not matter here.
class OzMediaUnitEqualiser : public UnitSoundTest {
protected:
    static double Loudest(const std::vector<unit::SoundHeard>& heard)
    {
        uint32_t peak = 0;
        for (const auto& sound : heard) peak = std::max(peak, sound.peak);
        return static_cast<double>(peak);
    }
};

TEST_F(OzMediaUnitEqualiser, AStoredPresetShapesTheToneOnceARequestNamesIt)
{
    ASSERT_TRUE(board::SetVolume(0));
    ASSERT_TRUE(board::SetMute(false));
    ASSERT_TRUE(board::SetOutputs(true));
    // USER (11): band 2 at frequency step 3 (500 Hz), gain stored as 24 - step: +12 dB.
    ASSERT_TRUE(m_unit.Control().SetNumber(u"OZEQUALIZER", u"HZ BAND211", 3));
    ASSERT_TRUE(m_unit.Control().SetNumber(u"OZEQUALIZER", u"DB BAND211", 0));

    ASSERT_TRUE(board::SetEqualizer(0));  // NORMAL: flat, whatever USER holds
    const double flat = Loudest(PlayTone(-2000));
    EXPECT_NEAR(flat, kTonePeak * 0.1, 0.08 * kTonePeak * 0.1);

    ASSERT_TRUE(board::SetEqualizer(11));
    const double shaped = Loudest(PlayTone(-2000));
    ASSERT_GT(flat, 0.0);
    EXPECT_NEAR(20.0 * std::log10(shaped / flat), 10.3, 1.0);
}

// The sink hears only the louder side, so which side balance lowers is checked on the PCM.
struct ScaleCase {
    const char* name;
    AudioLevel level;
    int channels;
    std::vector<int16_t> in;
    std::vector<int16_t> out;
};

class OzMediaUnitLevel : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(OzMediaUnitLevel, BalanceLowersOneSideAndVolumeBoth)
{
    const ScaleCase& c = GetParam();
    std::vector<std::byte> scaled;
    ScalePcm(std::as_bytes(std::span(c.in)), c.channels, GainsFor(c.level, c.channels), scaled);
    ASSERT_EQ(scaled.size(), c.out.size() * 2);
    std::vector<int16_t> got(c.out.size());
    std::memcpy(got.data(), scaled.data(), scaled.size());
    EXPECT_EQ(got, c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, OzMediaUnitLevel,
    ::testing::Values(
        ScaleCase{"Unity", {0, 0}, 2, {10000, -10000}, {10000, -10000}},
        ScaleCase{"BalanceRightLowersLeft", {0, 2000}, 2, {10000, 10000, -20000, -20000}, {1000, 10000, -2000, -20000}},
        ScaleCase{"BalanceLeftLowersRight", {0, -2000}, 2, {10000, 10000}, {10000, 1000}},
        ScaleCase{"VolumeAndFullBalance", {-600, 10000}, 2, {10000, 10000}, {0, 5012}},
        ScaleCase{"Silence", {-10000, 0}, 2, {32767, -32768}, {0, 0}},
        ScaleCase{"MonoIgnoresBalance", {-2000, 2000}, 1, {10000, 10000}, {1000, 1000}}),
    [](const ::testing::TestParamInfo<ScaleCase>& param) { return std::string(param.param.name); });

// Every 16-bit value on each side, at levels that cut, clip nothing and reach half-way values:
// each sample is its side's gain times its value, rounded half away from zero, once.
TEST(OzMediaUnitLevelRounding, EverySampleIsItsSidesGainTimesItsValueRounded)
{
    std::vector<int16_t> values;
    for (int v = -32768; v <= 32767; ++v) values.push_back(static_cast<int16_t>(v));
    const AudioLevel levels[] = {{-1, 0}, {-602, 0}, {-2000, 1500}, {-4500, -300}, {-9999, 0}};
    for (const int channels : {1, 2}) {
        for (const AudioLevel& level : levels) {
            SCOPED_TRACE(std::to_string(channels) + " channels, volume " + std::to_string(level.volume) + ", balance " +
                         std::to_string(level.balance));
            const SideGains gains = GainsFor(level, channels);
            std::vector<std::byte> scaled;
            ScalePcm(std::as_bytes(std::span(values)), channels, gains, scaled);
            ASSERT_EQ(scaled.size(), values.size() * 2);
            for (size_t i = 0; i < values.size(); ++i) {
                int16_t got = 0;
                std::memcpy(&got, scaled.data() + i * 2, 2);
                const double gain = channels == 2 && i % 2 == 1 ? gains.right : gains.left;
                ASSERT_EQ(got, static_cast<int16_t>(std::clamp<long>(std::lround(values[i] * gain), -32768, 32767)))
                    << "sample " << values[i] << " at " << i;
            }
        }
    }
    // Half-way values: half of every odd value lies exactly between two samples.
    std::vector<std::byte> halved;
    ScalePcm(std::as_bytes(std::span(values)), 1, SideGains{0.5, 0.5}, halved);
    int16_t got[4];
    std::memcpy(got, halved.data() + (32768 - 3) * 2, sizeof got);  // -3, -2, -1, 0
    EXPECT_EQ(std::vector<int16_t>(got, got + 4), (std::vector<int16_t>{-2, -1, -1, 0}));
    std::memcpy(got, halved.data() + (32768 + 1) * 2, sizeof got);  // 1, 2, 3, 4
    EXPECT_EQ(std::vector<int16_t>(got, got + 4), (std::vector<int16_t>{1, 1, 2, 2}));
}

// Without a unit the graph still plays, into nothing.
TEST(OzMediaNoUnit, TheGraphRunsToItsEndWithTheNullOutput)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "ozmedia-nounit-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path root = pattern;
    setenv("OZ_UNIT_ROOT", root.c_str(), 1);
    setenv("OZ_UNIT_SOCKET", (root / "no-unit.sock").c_str(), 1);
    const std::u16string media = PlaceMedia(root);
    SetOutputProvider(nullptr);
    EXPECT_NE(dynamic_cast<NullAudioOutput*>(GetOutputProvider()->MakeAudioOutput().get()), nullptr);
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    {
        ComPtr<IGraphBuilder> graph;
        ASSERT_EQ(
            CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.PutVoid()),
            S_OK);
        ASSERT_EQ(Opened(graph.Get(), (media + u"tone.mp3").c_str()), S_OK);
        ComPtr<IMediaControl> control;
        ComPtr<IMediaEventEx> events;
        ASSERT_EQ(graph->QueryInterface(IMediaControl::kIid, control.PutVoid()), S_OK);
        ASSERT_EQ(graph->QueryInterface(IMediaEventEx::kIid, events.PutVoid()), S_OK);
        ASSERT_EQ(control->Run(), S_OK);
        EXPECT_TRUE(WaitForEvent(events.Get(), EC_COMPLETE, kLongWait));
        control->Stop();
    }
    CoUninitialize();
    unsetenv("OZ_UNIT_SOCKET");
    std::error_code error;
    std::filesystem::remove_all(root, error);
}

}  // namespace
}  // namespace oz::media::test
