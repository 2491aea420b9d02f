// The board's video renderer in file playback: found by name after RenderFile, its private
// calls recorded, the picture's place handed to the video output, frames in RGB565 and the
// first-picture event.
#include <cstdlib>

#include "media_fixture.h"

namespace oz::media::test {
namespace {

// Fixture for every test below: each parameter file is opened into its own graph, whose control
// and event interfaces and single captured video output the tests share.
class OzMediaVideo : public MediaTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        m_graph = NewGraph();
        // An ASSERT in SetUp ends the test before its body runs, so no test sees a graph that
        // failed to open.
        ASSERT_EQ(Opened(m_graph.Get(), DevicePath(GetParam()).c_str()), S_OK);
        m_control = Query<IMediaControl>(m_graph.Get());
        m_events = Query<IMediaEventEx>(m_graph.Get());
        // Exactly one video output is required; indexing element 0 below would be out of range
        // without this check.
        ASSERT_EQ(Outputs().Videos().size(), 1u);
        m_output = Outputs().Videos()[0];
    }
    // The interfaces are released before the graph and before the base teardown, so no reference
    // into the graph outlives the fixture's environment.
    void TearDown() override
    {
        m_events.Reset();
        m_control.Reset();
        m_graph.Reset();
        MediaTest::TearDown();
    }

    ComPtr<IGraphBuilder> m_graph;
    ComPtr<IMediaControl> m_control;
    ComPtr<IMediaEventEx> m_events;
    std::shared_ptr<CaptureVideoOutput> m_output;
};

TEST_P(OzMediaVideo, RendererAnswersItsNameAndRecordsItsCalls)
{
    ComPtr<IBaseFilter> filter;
    // The lookup succeeds only when the graph holds a filter of exactly this name.
    ASSERT_EQ(m_graph->FindFilterByName(u"MES VIDRenderer Filter", filter.Put()), S_OK);
    ComPtr<IMesVidRenderer> renderer;
    ASSERT_EQ(filter->QueryInterface(IID_IMES_VID_RENDERER, renderer.PutVoid()), S_OK);
    EXPECT_EQ(renderer->SetAspectMode(1), S_OK);
    EXPECT_EQ(renderer->SetDisplayOutput(2, 1), S_OK);
    EXPECT_EQ(renderer->SetOutputRect(0, 0, 0, 0, 1, 1, 2), S_OK);
    // The comparison covers the order of the calls as well as each argument, so a reordered or
    // dropped call fails.
    const std::vector<FilterCall> expected = {
        {"SetAspectMode", {1}}, {"SetDisplayOutput", {2, 1}}, {"SetOutputRect", {0, 0, 0, 0, 1, 1, 2}}};
    EXPECT_EQ(Query<IFilterCallLog>(filter.Get())->RecordedCalls(), expected);
    // The same calls reach the video output. SetDisplayOutput(2, 1) turns the second display on,
    // and SetOutputRect's fifth and seventh arguments land in secondDisplayRect[4] and [6] as 1
    // and 2.
    const VideoPlacement placement = m_output->Placement();
    EXPECT_EQ(placement.aspectMode, 1);
    EXPECT_TRUE(placement.secondDisplayOn);
    EXPECT_EQ(placement.secondDisplayRect[4], 1);
    EXPECT_EQ(placement.secondDisplayRect[6], 2);
}

// The far corner is left plus width. kMost + 1 and (kMost - 9) + 10 both pass the LONG range, and
// a negative width is refused. (kMost - 10) + 10 ends exactly at kMost, and -kMost + kMost ends at
// 0, so both are accepted.
TEST_P(OzMediaVideo, RectanglesWhoseFarCornerLeavesTheCoordinatesAreRefused)
{
    auto window = Query<IVideoWindow>(m_graph.Get());
    auto video = Query<IBasicVideo>(m_graph.Get());
    constexpr LONG kMost = 0x7FFFFFFF;
    struct Case {
        LONG left, top, width, height;
        HRESULT expected;
    };
    for (const Case c : {Case{kMost, 0, 1, 1, E_INVALIDARG}, Case{0, kMost - 9, 10, 10, E_INVALIDARG},
                         Case{0, 0, -1, 10, E_INVALIDARG}, Case{kMost - 10, kMost - 10, 10, 10, S_OK},
                         Case{-kMost, -kMost, kMost, kMost, S_OK}}) {
        EXPECT_EQ(window->SetWindowPosition(c.left, c.top, c.width, c.height), c.expected) << c.left << "," << c.top;
        EXPECT_EQ(video->SetDestinationPosition(c.left, c.top, c.width, c.height), c.expected)
            << c.left << "," << c.top;
    }
    // The last case was accepted last, so the placement holds its far corner: right = -kMost +
    // kMost = 0, and bottom likewise.
    const VideoPlacement placement = m_output->Placement();
    EXPECT_EQ(placement.window.right, 0);
    EXPECT_EQ(placement.destination.bottom, 0);
}

TEST_P(OzMediaVideo, VideoWindowCallsPlaceThePicture)
{
    auto window = Query<IVideoWindow>(m_graph.Get());
    auto video = Query<IBasicVideo>(m_graph.Get());
    const auto owner = reinterpret_cast<HWND>(uintptr_t{0x1234});
    EXPECT_EQ(window->put_Owner(reinterpret_cast<OAHWND>(owner)), S_OK);
    EXPECT_EQ(window->put_WindowStyle(0x46000000), S_OK);
    EXPECT_EQ(window->put_MessageDrain(reinterpret_cast<OAHWND>(owner)), S_OK);
    // The window's right and bottom are derived from position plus size: -3 + 806 = 803 and -4 +
    // 488 = 484, as checked below.
    EXPECT_EQ(window->SetWindowPosition(-3, -4, 806, 488), S_OK);
    EXPECT_EQ(video->SetDestinationPosition(0, 0, 800, 350), S_OK);
    EXPECT_EQ(window->put_Visible(OAFALSE), S_OK);
    const VideoPlacement placement = m_output->Placement();
    EXPECT_EQ(placement.owner, owner);
    EXPECT_EQ(placement.messageDrain, owner);
    EXPECT_EQ(placement.windowStyle, 0x46000000);
    EXPECT_EQ(placement.window.left, -3);
    EXPECT_EQ(placement.window.top, -4);
    EXPECT_EQ(placement.window.right, 803);
    EXPECT_EQ(placement.window.bottom, 484);
    EXPECT_TRUE(placement.destinationSet);
    EXPECT_EQ(placement.destination.right, 800);
    EXPECT_EQ(placement.destination.bottom, 350);
    EXPECT_FALSE(placement.visible);
    // The value starts at the opposite of the expected one, so the check proves that get_Visible
    // wrote it.
    LONG visible = OATRUE;
    EXPECT_EQ(window->get_Visible(&visible), S_OK);
    EXPECT_EQ(visible, OAFALSE);
    LONG width = 0;
    LONG height = 0;
    EXPECT_EQ(video->get_SourceWidth(&width), S_OK);
    EXPECT_EQ(video->get_SourceHeight(&height), S_OK);
    // 320×240 is the source size expected of every parameter file.
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
}

// The test pictures are colour bars: white, yellow, cyan, green, magenta, red, blue.
TEST_P(OzMediaVideo, FramesReachTheOutputAndTheFirstPictureIsAnnounced)
{
    // A stopped graph shows nothing, though it holds its first picture.
    EXPECT_EQ(m_output->FrameCount(), 0);
    ASSERT_EQ(m_control->Run(), S_OK);
    // A positive frame count is checked only after the first-picture event, so at least one frame
    // has reached the output by then.
    ASSERT_TRUE(WaitForEvent(m_events.Get(), EC_MES_STARTED, kLongWait));
    EXPECT_GE(m_output->FrameCount(), 1);
    const CaptureVideoOutput::Frame frame = m_output->LastFrame();
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 240);

    struct Bar {
        int r, g, b;  // 8-bit
    };
    const Bar bars[] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                        {255, 0, 255},   {255, 0, 0},   {0, 0, 255}};
    for (int i = 0; i < 7; ++i) {
        // Samples the centre of each of the seven equal bars on row 60. For example, i = 0 gives
        // 320 × 1 / 14 = 22, and i = 6 gives 320 × 13 / 14 = 297.
        const int x = 320 * (2 * i + 1) / 14;
        const uint16_t pixel = frame.pixels[static_cast<size_t>(60 * 320 + x)];
        // Unpacks 5-6-5 and scales each field to 0..255. A red field of 31 gives 31 × 255 / 31 =
        // 255, and a green field of 63 gives 255.
        const int r = ((pixel >> 11) & 0x1F) * 255 / 31;
        const int g = ((pixel >> 5) & 0x3F) * 255 / 63;
        const int b = (pixel & 0x1F) * 255 / 31;
        // Lossy codecs and the 5-6-5 steps leave a little error.
        EXPECT_LE(std::abs(r - bars[i].r), 24) << "bar " << i;
        EXPECT_LE(std::abs(g - bars[i].g), 24) << "bar " << i;
        EXPECT_LE(std::abs(b - bars[i].b), 24) << "bar " << i;
    }
}

TEST_P(OzMediaVideo, FirstPictureIsAnnouncedOncePerStart)
{
    ASSERT_EQ(m_control->Run(), S_OK);
    ASSERT_TRUE(WaitForEvent(m_events.Get(), EC_MES_STARTED, kLongWait));
    // Waiting for frames beyond the current count proves that the graph is really delivering
    // before it is paused.
    ASSERT_TRUE(m_output->WaitFrames(m_output->FrameCount() + 10, kLongWait));
    ASSERT_EQ(Paused(m_control.Get()), S_OK);
    ASSERT_EQ(m_control->Run(), S_OK);
    ASSERT_TRUE(m_output->WaitFrames(m_output->FrameCount() + 5, kLongWait));
    // PendingEvents returns the queued codes. An EC_MES_STARTED among them would be a second
    // announcement for the same start, which pause and resume must not cause.
    for (LONG code : PendingEvents(m_events.Get())) EXPECT_NE(code, EC_MES_STARTED);
    // Stopping and running again is a new start.
    ASSERT_EQ(m_control->Stop(), S_OK);
    ASSERT_EQ(m_control->Run(), S_OK);
    EXPECT_TRUE(WaitForEvent(m_events.Get(), EC_MES_STARTED, kLongWait));
}

TEST_P(OzMediaVideo, PausingShowsTheWaitingPicture)
{
    // Pausing alone delivers exactly one frame and still raises the first-picture event.
    ASSERT_EQ(Paused(m_control.Get()), S_OK);
    EXPECT_EQ(m_output->FrameCount(), 1);
    EXPECT_TRUE(WaitForEvent(m_events.Get(), EC_MES_STARTED, kLongWait));
}

// Each file becomes its own instance of every test, named by FileTestName.
INSTANTIATE_TEST_SUITE_P(EveryVideoFormat, OzMediaVideo, ::testing::Values("bars.avi", "clip.wmv", "clip.mpg"),
                         [](const ::testing::TestParamInfo<const char*>& param) { return FileTestName(param.param); });

}  // namespace
}  // namespace oz::media::test
