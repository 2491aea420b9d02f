// File playback through RenderFile for every format the players open: duration, exact seeks,
// a pause that holds the position, and the end of the stream.
#include <cmath>

#include "media_fixture.h"

namespace oz::media::test {
namespace {

struct Format {
    const char* file;
    bool picture;
};

class OzMediaPlayback : public MediaTest, public ::testing::WithParamInterface<Format> {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        m_graph = NewGraph();
        ASSERT_EQ(Opened(m_graph.Get(), DevicePath(GetParam().file).c_str()), S_OK);
        m_control = Query<IMediaControl>(m_graph.Get());
        m_seeking = Query<IMediaSeeking>(m_graph.Get());
        m_events = Query<IMediaEventEx>(m_graph.Get());
    }
    void TearDown() override
    {
        m_events.Reset();
        m_seeking.Reset();
        m_control.Reset();
        m_graph.Reset();
        MediaTest::TearDown();
    }

    LONGLONG Position()
    {
        LONGLONG position = -1;
        EXPECT_EQ(m_seeking->GetCurrentPosition(&position), S_OK);
        return position;
    }
    LONGLONG Duration()
    {
        LONGLONG duration = -1;
        EXPECT_EQ(m_seeking->GetDuration(&duration), S_OK);
        return duration;
    }
    void SeekTo(LONGLONG position)
    {
        ASSERT_EQ(m_seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
                  S_OK);
        ASSERT_TRUE(Settled(m_seeking.Get()));
    }
    // Waits until the graph has delivered something past what it had.
    bool Advanced()
    {
        auto audio = Outputs().Audios();
        if (!audio.empty()) return audio[0]->WaitBytes(audio[0]->ByteCount() + 8820, kLongWait);
        auto video = Outputs().Videos();
        return !video.empty() && video[0]->WaitFrames(video[0]->FrameCount() + 3, kLongWait);
    }

    ComPtr<IGraphBuilder> m_graph;
    ComPtr<IMediaControl> m_control;
    ComPtr<IMediaSeeking> m_seeking;
    ComPtr<IMediaEventEx> m_events;
};

TEST_P(OzMediaPlayback, BuildsTheDevicesGraphForTheFile)
{
    ComPtr<IBaseFilter> renderer;
    EXPECT_EQ(m_graph->FindFilterByName(kAudioRendererName, renderer.Put()), S_OK);
    const HRESULT video = m_graph->FindFilterByName(kRenderFileVideoRendererName, renderer.Put());
    EXPECT_EQ(video, GetParam().picture ? S_OK : VFW_E_NOT_FOUND);
    EXPECT_EQ(Outputs().Videos().size(), GetParam().picture ? 1u : 0u);
}

TEST_P(OzMediaPlayback, ReadsTheDurationAndSeeksExactly)
{
    // Every test file lasts three seconds (the MP3 encoder adds a frame or two).
    EXPECT_NEAR(static_cast<double>(Duration()), static_cast<double>(Seconds(3.0)), static_cast<double>(Seconds(0.1)));
    EXPECT_EQ(Position(), 0);
    SeekTo(Seconds(1.5));
    EXPECT_NEAR(static_cast<double>(Position()), static_cast<double>(Seconds(1.5)), static_cast<double>(Seconds(0.05)));
    SeekTo(Seconds(0.25));
    EXPECT_NEAR(static_cast<double>(Position()), static_cast<double>(Seconds(0.25)),
                static_cast<double>(Seconds(0.05)));
}

TEST_P(OzMediaPlayback, PauseHoldsThePosition)
{
    ASSERT_EQ(m_control->Run(), S_OK);
    ASSERT_TRUE(Advanced());
    ASSERT_EQ(Paused(m_control.Get()), S_OK);
    OAFilterState state = State_Stopped;
    EXPECT_EQ(m_control->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Paused);
    const LONGLONG held = Position();
    EXPECT_GT(held, 0);
    const size_t heard = Outputs().Audios()[0]->ByteCount();
    for (LONG code : PendingEvents(m_events.Get())) EXPECT_EQ(code, EC_MES_STARTED);
    // While the graph pauses nothing is delivered and nothing completes.
    LONG code = 0;
    LONG_PTR p1 = 0;
    LONG_PTR p2 = 0;
    EXPECT_EQ(m_events->GetEvent(&code, &p1, &p2, 300), E_ABORT);
    EXPECT_EQ(Position(), held);
    EXPECT_EQ(Outputs().Audios()[0]->ByteCount(), heard);
    // And it goes on from there.
    ASSERT_EQ(m_control->Run(), S_OK);
    ASSERT_TRUE(Advanced());
    EXPECT_GT(Position(), held);
}

TEST_P(OzMediaPlayback, RunsToTheEndAndReportsComplete)
{
    const LONGLONG duration = Duration();
    SeekTo(duration - Seconds(0.6));
    ASSERT_EQ(m_control->Run(), S_OK);
    std::vector<LONG> others;
    ASSERT_TRUE(WaitForEvent(m_events.Get(), EC_COMPLETE, kLongWait, &others));
    for (LONG code : others) EXPECT_EQ(code, EC_MES_STARTED);
    // The programs end a track when the position reaches the duration.
    EXPECT_EQ(Position(), duration);
    // Stop keeps the position; a seek back plays again.
    ASSERT_EQ(m_control->Stop(), S_OK);
    EXPECT_EQ(Position(), duration);
    SeekTo(0);
    EXPECT_EQ(Position(), 0);
    ASSERT_EQ(m_control->Run(), S_OK);
    ASSERT_TRUE(Advanced());
}

// A pause that comes just as the sink is let go from its preroll wait, before its streaming
// thread has woken, must hold the sound all the same.
TEST_F(MediaTest, APauseRightAfterARunHoldsTheSoundEveryTime)
{
    ComPtr<IGraphBuilder> graph = NewGraph();
    ASSERT_EQ(Opened(graph.Get(), DevicePath("tone.mp3").c_str()), S_OK);
    ComPtr<IMediaControl> control = Query<IMediaControl>(graph.Get());
    ASSERT_EQ(Paused(control.Get()), S_OK);
    auto audio = Outputs().Audios().at(0);
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(control->Run(), S_OK);
        ASSERT_EQ(Paused(control.Get()), S_OK);
        const size_t held = audio->ByteCount();
        // Playing on would have written a buffer of sound by then.
        EXPECT_FALSE(audio->WaitBytes(held + 1, std::chrono::milliseconds(60)));
        if (HasFailure()) break;
    }
}

// The same for the picture, from a pause and from a stop: the picture that waited in the
// renderer stands on the screen, and no later one follows it while paused.
TEST_F(MediaTest, APauseRightAfterARunHoldsThePictureEveryTime)
{
    ComPtr<IGraphBuilder> graph = NewGraph();
    ASSERT_EQ(Opened(graph.Get(), DevicePath("bars.avi").c_str()), S_OK);
    ComPtr<IMediaControl> control = Query<IMediaControl>(graph.Get());
    ComPtr<IMediaSeeking> seeking = Query<IMediaSeeking>(graph.Get());
    ASSERT_EQ(Paused(control.Get()), S_OK);
    auto video = Outputs().Videos().at(0);
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        const bool fromStop = i % 2 == 1;
        if (fromStop) {
            // Back to the start, so that a loaded machine's runs do not play the clip out.
            ASSERT_EQ(control->Stop(), S_OK);
            LONGLONG start = 0;
            ASSERT_EQ(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
                      S_OK);
            ASSERT_TRUE(Settled(graph.Get()));
        }
        const int before = video->FrameCount();
        ASSERT_EQ(control->Run(), S_OK);
        ASSERT_EQ(Paused(control.Get()), S_OK);
        if (fromStop) {
            EXPECT_TRUE(video->WaitFrames(before + 1, kLongWait)) << "no picture stands";
        }
        const int held = video->FrameCount();
        // Playing on would have shown a picture by then: three pictures' time at 25 a second.
        EXPECT_FALSE(video->WaitFrames(held + 1, std::chrono::milliseconds(120)));
        if (HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, OzMediaPlayback,
                         ::testing::Values(Format{"tone.mp3", false}, Format{"tone.wma", false},
                                           Format{"bars.avi", true}, Format{"clip.wmv", true},
                                           Format{"clip.mpg", true}),
                         [](const ::testing::TestParamInfo<Format>& param) { return FileTestName(param.param.file); });

}  // namespace
}  // namespace oz::media::test
