// Sound: the graph's volume and balance at the output, and the sound filter that RenderFile puts
// in the audio path, whose callback sees every PCM buffer on the streaming thread.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "media_fixture.h"

namespace oz::media::test {
namespace {

constexpr size_t kBytesPerSecond = 44100 * 4;
// The tone is a sine at half of full scale.
constexpr double kFullLevel = 0.5 * 32767.0 / 1.4142135623730951;

class OzMediaSound : public MediaTest {
protected:
    void Render(const char* file)
    {
        m_graph = NewGraph();
        ASSERT_EQ(Opened(m_graph.Get(), DevicePath(file).c_str()), S_OK);
        m_control = Query<IMediaControl>(m_graph.Get());
        m_audio = Query<IBasicAudio>(m_graph.Get());
        ASSERT_EQ(Outputs().Audios().size(), 1u);
        m_output = Outputs().Audios()[0];
    }
    void TearDown() override
    {
        m_audio.Reset();
        m_control.Reset();
        m_graph.Reset();
        MediaTest::TearDown();
    }
    // The levels of 0.25 s of output that starts `skip` bytes after `from`.
    ChannelLevels LevelsAfter(size_t from, size_t skip)
    {
        const size_t first = from + skip;
        const size_t length = kBytesPerSecond / 4;
        EXPECT_TRUE(m_output->WaitBytes(first + length, kLongWait));
        const std::vector<std::byte> pcm = m_output->Pcm();
        return MeasureStereo(pcm, first / 4, length / 4);
    }

    ComPtr<IGraphBuilder> m_graph;
    ComPtr<IMediaControl> m_control;
    ComPtr<IBasicAudio> m_audio;
    std::shared_ptr<CaptureAudioOutput> m_output;
};

struct LevelCase {
    LONG volume;
    LONG balance;
    double left;  // expected gain of each side
    double right;
};

class OzMediaLevel : public OzMediaSound, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(OzMediaLevel, VolumeAndBalanceScaleTheOutput)
{
    Render("tone.mp3");
    ASSERT_EQ(m_audio->put_Volume(GetParam().volume), S_OK);
    ASSERT_EQ(m_audio->put_Balance(GetParam().balance), S_OK);
    ASSERT_EQ(m_control->Run(), S_OK);
    // The encoder's start-up frames are quieter; the steady tone comes after them.
    const ChannelLevels levels = LevelsAfter(0, kBytesPerSecond / 5);
    EXPECT_NEAR(levels.left, kFullLevel * GetParam().left, kFullLevel * 0.05 + 1.0);
    EXPECT_NEAR(levels.right, kFullLevel * GetParam().right, kFullLevel * 0.05 + 1.0);
    EXPECT_EQ(m_output->Format(), (PcmFormat{44100, 2, 16}));
    EXPECT_EQ(m_output->Level(), (AudioLevel{GetParam().volume, GetParam().balance}));
}

INSTANTIATE_TEST_SUITE_P(Levels, OzMediaLevel,
                         ::testing::Values(LevelCase{0, 0, 1.0, 1.0}, LevelCase{-2000, 0, 0.1, 0.1},
                                           LevelCase{-600, 0, 0.501, 0.501}, LevelCase{-10000, 0, 0.0, 0.0},
                                           LevelCase{0, 2000, 0.1, 1.0}, LevelCase{0, -2000, 1.0, 0.1},
                                           LevelCase{-2000, 10000, 0.0, 0.1}));

// RenderFile prepares the graph, so its first buffer is decoded before the program sets the
// level: that buffer must still be heard at the level in force when it is played.
TEST_F(OzMediaSound, ALevelSetBeforeRunHoldsFromTheFirstBuffer)
{
    constexpr size_t kFirst = kBytesPerSecond / 10;
    auto firstBytes = [&](LONG volume, LONG balance) {
        ComPtr<IGraphBuilder> graph = NewGraph();
        EXPECT_EQ(Opened(graph.Get(), DevicePath("tone.mp3").c_str()), S_OK);
        EXPECT_EQ(Query<IBasicAudio>(graph.Get())->put_Volume(volume), S_OK);
        EXPECT_EQ(Query<IBasicAudio>(graph.Get())->put_Balance(balance), S_OK);
        EXPECT_EQ(Query<IMediaControl>(graph.Get())->Run(), S_OK);
        const std::shared_ptr<CaptureAudioOutput> output = Outputs().Audios().back();
        EXPECT_TRUE(output->WaitBytes(kFirst, kLongWait));
        std::vector<std::byte> pcm = output->Pcm();
        pcm.resize(kFirst);
        return pcm;
    };
    // The decoder gives the same samples each time: the unscaled run is the reference.
    const std::vector<std::byte> reference = firstBytes(0, 0);
    const std::vector<std::byte> scaled = firstBytes(-2000, 2000);
    ASSERT_EQ(reference.size(), scaled.size());
    int worst = 0;
    for (size_t i = 0; i + 1 < reference.size(); i += 2) {
        int16_t in = 0;
        int16_t out = 0;
        std::memcpy(&in, reference.data() + i, 2);
        std::memcpy(&out, scaled.data() + i, 2);
        const double gain = (i / 2) % 2 == 0 ? 0.01 : 0.1;  // left also lowered by the balance
        worst = std::max(worst, std::abs(out - static_cast<int>(std::lround(in * gain))));
    }
    EXPECT_LE(worst, 1) << "the first buffer ignored the level set before Run";
}

TEST_F(OzMediaSound, VolumeOutOfRangeIsRefused)
{
    Render("tone.mp3");
    EXPECT_EQ(m_audio->put_Volume(1), E_INVALIDARG);
    EXPECT_EQ(m_audio->put_Volume(-10001), E_INVALIDARG);
    EXPECT_EQ(m_audio->put_Balance(10001), E_INVALIDARG);
    LONG volume = 1;
    EXPECT_EQ(m_audio->get_Volume(&volume), S_OK);
    EXPECT_EQ(volume, 0);
}

TEST_F(OzMediaSound, DuckingWhilePlayingLowersWhatFollows)
{
    Render("tone10s.mp3");
    ASSERT_EQ(m_audio->put_Volume(-2000), S_OK);
    ASSERT_EQ(m_control->Run(), S_OK);
    EXPECT_NEAR(LevelsAfter(0, kBytesPerSecond / 5).left, kFullLevel * 0.1, kFullLevel * 0.01);
    // The navigation voice lowers the music to -60 dB while it speaks.
    const size_t changed = m_output->ByteCount();
    ASSERT_EQ(m_audio->put_Volume(-6000), S_OK);
    EXPECT_LT(LevelsAfter(changed, kBytesPerSecond / 5).left, kFullLevel * 0.002);
    const size_t restored = m_output->ByteCount();
    ASSERT_EQ(m_audio->put_Volume(-2000), S_OK);
    EXPECT_NEAR(LevelsAfter(restored, kBytesPerSecond / 5).left, kFullLevel * 0.1, kFullLevel * 0.01);
}

// ---- The sound filter -----------------------------------------------------------------------

struct Tap {
    std::mutex lock;
    std::vector<std::byte> bytes;
    int calls = 0;
    DWORD rate = 0;
    WORD channels = 0;
    bool onCallerThread = false;
    std::thread::id caller = std::this_thread::get_id();
};

void OnSamples(LPVOID context, const BYTE* data, LONG length, const WAVEFORMATEX* format)
{
    auto* tap = static_cast<Tap*>(context);
    std::lock_guard guard(tap->lock);
    tap->bytes.insert(tap->bytes.end(), reinterpret_cast<const std::byte*>(data),
                      reinterpret_cast<const std::byte*>(data) + length);
    ++tap->calls;
    // The program reads the rate as four bytes at offset 4, whatever the alignment.
    std::memcpy(&tap->rate, reinterpret_cast<const BYTE*>(format) + 4, 4);
    tap->channels = format->nChannels;
    tap->onCallerThread |= std::this_thread::get_id() == tap->caller;
}

class OzMediaSoundFilter : public OzMediaSound {
protected:
    void AddSoundFilter()
    {
        m_graph = NewGraph();
        ASSERT_EQ(
            CoCreateInstance(CLSID_OzASoundFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, m_filter.PutVoid()),
            S_OK);
        ASSERT_EQ(m_graph->AddFilter(m_filter.Get(), u"OzASoundFilter"), S_OK);
        m_private = Query<IOzASoundFilter>(m_filter.Get());
        const SOUND_SAMPLE_CALLBACK record{&m_tap, &OnSamples};
        ASSERT_EQ(m_private->SetSampleCallback(&record), S_OK);
    }
    void RenderAfterFilter(const char* file)
    {
        ASSERT_EQ(Opened(m_graph.Get(), DevicePath(file).c_str()), S_OK);
        m_control = Query<IMediaControl>(m_graph.Get());
        m_audio = Query<IBasicAudio>(m_graph.Get());
        m_output = Outputs().Audios()[0];
    }
    int Calls()
    {
        std::lock_guard guard(m_tap.lock);
        return m_tap.calls;
    }
    void TearDown() override
    {
        m_private.Reset();
        m_filter.Reset();
        OzMediaSound::TearDown();
    }

    Tap m_tap;
    ComPtr<IBaseFilter> m_filter;
    ComPtr<IOzASoundFilter> m_private;
};

TEST_F(OzMediaSoundFilter, RenderFilePutsItInTheAudioPath)
{
    AddSoundFilter();
    RenderAfterFilter("tone.mp3");
    ComPtr<IPin> out;
    ASSERT_EQ(m_filter->FindPin(u"Out", out.Put()), S_OK);
    ComPtr<IPin> next;
    ASSERT_EQ(out->ConnectedTo(next.Put()), S_OK);
    PIN_INFO info{};
    ASSERT_EQ(next->QueryPinInfo(&info), S_OK);
    ComPtr<IBaseFilter> renderer = ComPtr<IBaseFilter>::Adopt(info.pFilter);
    EXPECT_EQ(std::u16string(info.achName), u"Audio Input pin (rendered)");
    FILTER_INFO filterInfo{};
    ASSERT_EQ(renderer->QueryFilterInfo(&filterInfo), S_OK);
    ComPtr<IFilterGraph> graph = ComPtr<IFilterGraph>::Adopt(filterInfo.pGraph);
    EXPECT_EQ(std::u16string(filterInfo.achName), u"Audio Renderer");
    ComPtr<IPin> in;
    ASSERT_EQ(m_filter->FindPin(u"In", in.Put()), S_OK);
    ComPtr<IPin> before;
    EXPECT_EQ(in->ConnectedTo(before.Put()), S_OK);
    EXPECT_EQ(Query<IFilterCallLog>(m_filter.Get())->RecordedCalls().size(), 1u);
}

TEST_F(OzMediaSoundFilter, CallbackSeesThePcmThatIsPlayedUnchangedAndInStep)
{
    AddSoundFilter();
    RenderAfterFilter("tone10s.mp3");
    // Preparing the graph streams a buffer, which the program does not hear of.
    EXPECT_EQ(Calls(), 0);
    ASSERT_EQ(m_control->Run(), S_OK);
    ASSERT_TRUE(m_output->WaitBytes(kBytesPerSecond * 3 / 2, kLongWait));

    std::vector<std::byte> tapped;
    {
        std::lock_guard guard(m_tap.lock);
        EXPECT_GT(m_tap.calls, 1);
        EXPECT_EQ(m_tap.rate, 44100u);
        EXPECT_EQ(m_tap.channels, 2);
        EXPECT_FALSE(m_tap.onCallerThread);
        tapped = m_tap.bytes;
    }
    const std::vector<std::byte> played = m_output->Pcm();
    // What the program saw is, from its first byte on, exactly what is played...
    constexpr size_t kNeedle = 16 * 1024;
    ASSERT_GE(tapped.size(), kNeedle);
    const auto at = std::search(played.begin(), played.end(), tapped.begin(), tapped.begin() + kNeedle);
    ASSERT_NE(at, played.end());
    const auto skipped = static_cast<size_t>(at - played.begin());
    const size_t common = std::min(tapped.size(), played.size() - skipped);
    EXPECT_TRUE(std::equal(tapped.begin(), tapped.begin() + static_cast<std::ptrdiff_t>(common), at));
    // ...missing only what the stopped graph prepared, and never far ahead of the sound (the
    // spectrum shows what is heard).
    EXPECT_LT(skipped, kBytesPerSecond / 10);
    EXPECT_LT(tapped.size() - common, kBytesPerSecond / 10);
}

TEST_F(OzMediaSoundFilter, ClearingTheCallbackStopsTheCalls)
{
    AddSoundFilter();
    RenderAfterFilter("tone10s.mp3");
    ASSERT_EQ(m_control->Run(), S_OK);
    ASSERT_TRUE(m_output->WaitBytes(kBytesPerSecond / 4, kLongWait));
    const SOUND_SAMPLE_CALLBACK none{nullptr, nullptr};
    ASSERT_EQ(m_private->SetSampleCallback(&none), S_OK);
    const int calls = Calls();
    EXPECT_GT(calls, 0);
    ASSERT_TRUE(m_output->WaitBytes(m_output->ByteCount() + kBytesPerSecond / 2, kLongWait));
    EXPECT_EQ(Calls(), calls);
}

}  // namespace
}  // namespace oz::media::test
