// The capture source on a unit's board: while "VIP0:" reports a signal it plays the picture of
// the board's input mode (the rear camera with its caption, the AV input's bars), whose marker
// moves from frame to frame; without a signal it plays black, and it follows each change.
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include "gst_support.h"
#include "media_fixture.h"
#include "oz/kernel/device.h"
#include "oz/kernel/files.h"
#include "oz/kernel/handles.h"
#include "oz/unit/board_protocol.h"
#include "vip_feed.h"

namespace oz::media::test {
namespace {

constexpr DWORD kVipMode = 0xE0032624;

bool SetVipMode(DWORD mode)
{
    const HANDLE device = ::CreateFile(u"VIP0:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE) return false;
    DWORD returned = 0;
    const BOOL ok = ::DeviceIoControl(device, kVipMode, &mode, sizeof mode, nullptr, 0, &returned, nullptr);
    ::CloseHandle(device);
    return ok != FALSE;
}

class OzMediaVipFeed : public MediaTest {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        m_unit.UseInThisProcess();
        m_graph = NewGraph();
        for (auto [classId, name, filter] : {std::tuple{&CLSID_MesVipSource, u"MES_VIP_Source", &m_source},
                                             std::tuple{&CLSID_MesVidRenderer, u"MES_VID_Renderer", &m_renderer}}) {
            ASSERT_EQ(CoCreateInstance(*classId, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter->PutVoid()),
                      S_OK);
            ASSERT_EQ(m_graph->AddFilter(filter->Get(), name), S_OK);
        }
        ComPtr<IPin> capture, input;
        ASSERT_EQ(m_source->FindPin(u"Capture", capture.Put()), S_OK);
        ASSERT_EQ(m_renderer->FindPin(u"In", input.Put()), S_OK);
        ASSERT_EQ(m_graph->Connect(capture.Get(), input.Get()), S_OK);
    }
    void TearDown() override
    {
        if (m_graph) Query<IMediaControl>(m_graph.Get())->Stop();
        m_source.Reset();
        m_renderer.Reset();
        m_graph.Reset();
        MediaTest::TearDown();
    }

    // Waits for a frame that `accept` takes.
    bool WaitFrame(const std::function<bool(const CaptureVideoOutput::Frame&)>& accept)
    {
        return oz::test::WaitUntil(
            [&] {
                if (Outputs().Videos().empty()) return false;
                const auto frame = Outputs().Videos()[0]->LastFrame();
                return frame.width == kVipWidth && frame.height == kVipHeight && accept(frame);
            },
            {.limit = kLongWait, .pause = std::chrono::milliseconds(5)});
    }
    static uint16_t At(const CaptureVideoOutput::Frame& frame, int x, int y)
    {
        return frame.pixels[y * frame.width + x];
    }
    // The marker's left edge in the frame (its top row), or -1.
    static int Marker(const CaptureVideoOutput::Frame& frame, uint16_t colour)
    {
        for (int x = 0; x + kVipMarkerSide <= frame.width; ++x)
            if (At(frame, x, kVipMarkerTop) == colour && At(frame, x + kVipMarkerSide - 1, kVipMarkerTop) == colour)
                return x;
        return -1;
    }

    // The caption's solid white pixels in its box.
    static int CaptionPixels(const CaptureVideoOutput::Frame& frame)
    {
        int count = 0;
        for (int y = kVipCaptionTop; y < kVipCaptionBottom; ++y)
            for (int x = kVipCaptionLeft; x < kVipCaptionRight; ++x) count += At(frame, x, y) == 0xFFFF;
        return count;
    }

    oz::test::TestUnit m_unit;
    ComPtr<IGraphBuilder> m_graph;
    ComPtr<IBaseFilter> m_source;
    ComPtr<IBaseFilter> m_renderer;
};

TEST_F(OzMediaVipFeed, TheSourcePlaysTheInputOfTheBoardsModeWhileItHasASignal)
{
    ASSERT_EQ(Query<IMediaControl>(m_graph.Get())->Run(), S_OK);
    const struct {
        bool signal;
        DWORD mode;
        uint16_t corner;  // the picture's top left pixel
        uint16_t marker;  // 0: none
        bool caption;     // "후방" between the guide lines
    } rows[] = {
        {false, 1, 0x0000, 0, false},      // black
        {true, 1, 0xFFFF, 0x8410, false},  // the AV input's white bar, a grey marker
        {true, 4, 0x31A6, 0xFFFF, true},   // the rear camera's asphalt, a white marker
        {true, 1, 0xFFFF, 0x8410, false},  // and back: the caption goes with the camera
        {false, 4, 0x0000, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.signal) + " " + std::to_string(row.mode));
        m_unit.Control().BoardInput(unit::board::kBoardCamera, row.signal);
        ASSERT_TRUE(SetVipMode(row.mode));
        int first = -1;
        int caption = 0;
        EXPECT_TRUE(WaitFrame([&](const auto& frame) {
            first = row.marker ? Marker(frame, row.marker) : 0;
            caption = CaptionPixels(frame);
            return At(frame, 0, 0) == row.corner && first >= 0;
        }));
        // Two bold syllables 40 pixels high cover far more than a few hundred pixels.
        if (row.caption)
            EXPECT_GT(caption, 400);
        else
            EXPECT_EQ(caption, 0);
        if (row.marker == 0) continue;
        // The marker is elsewhere in a later frame.
        EXPECT_TRUE(WaitFrame([&](const auto& frame) {
            const int now = Marker(frame, row.marker);
            return now >= 0 && now != first;
        }));
    }
}

// The source stamps a frame with the running time it is pushed at, which exists only once the
// pipeline plays: frames pushed on the way there were stamped hours ahead and the renderer waited
// for them for ever (now and then, on a busy machine).
TEST_F(OzMediaVipFeed, FramesGoOutOnlyOnceTheSourcePlaysAndNeverPileUp)
{
    // The capture source's own settings, into a sink that keeps time as the renderer's does.
    ASSERT_TRUE(EnsureGstreamer());
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* source = gst_element_factory_make("appsrc", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    ASSERT_TRUE(pipeline != nullptr && source != nullptr && sink != nullptr);
    GstCaps* caps = gst_caps_from_string("video/x-raw,format=RGB16,width=720,height=480,framerate=25/1");
    g_object_set(source, "is-live", TRUE, "format", GST_FORMAT_TIME, "do-timestamp", TRUE, "caps", caps, nullptr);
    gst_caps_unref(caps);
    g_object_set(sink, "sync", TRUE, nullptr);
    gst_bin_add_many(GST_BIN(pipeline), GST_ELEMENT(gst_object_ref(source)), GST_ELEMENT(gst_object_ref(sink)),
                     nullptr);
    ASSERT_TRUE(gst_element_link(source, sink));
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    {
        VipFeed feed(source);
        feed.Start();
        std::this_thread::sleep_for(std::chrono::milliseconds(5 * kVipFrameMs));
        EXPECT_EQ(gst_app_src_get_current_level_bytes(GST_APP_SRC(source)), 0u);
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        for (int i = 0; i < 5; ++i) {
            GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 5 * GST_SECOND);
            ASSERT_NE(sample, nullptr) << "frame " << i;
            const GstClockTime stamp = GST_BUFFER_PTS(gst_sample_get_buffer(sample));
            gst_sample_unref(sample);
            GstClock* clock = gst_element_get_clock(pipeline);
            ASSERT_NE(clock, nullptr);
            const GstClockTime now = gst_clock_get_time(clock) - gst_element_get_base_time(pipeline);
            gst_object_unref(clock);
            ASSERT_TRUE(GST_CLOCK_TIME_IS_VALID(stamp));
            EXPECT_LE(stamp, now) << "frame " << i;
            // A frame the pipeline has not taken yet is not joined by another.
            EXPECT_LE(gst_app_src_get_current_level_bytes(GST_APP_SRC(source)), guint64{kVipWidth * kVipHeight * 2});
        }
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(source);
    gst_object_unref(pipeline);
}

}  // namespace
}  // namespace oz::media::test
