// A file whose reading never gets anywhere: the program's calls come back at once while the
// graph goes on opening it by itself, and the graph tells its failure as a stream that failed,
// which moves a player on as a bad file does.
#include <gst/gst.h>

#include <chrono>
#include <cstring>
#include <fstream>

#include "media_fixture.h"

namespace oz::media::test {
namespace {

// The stand-in's data: files that start with kMagic are of a kind only it takes, and it takes
// their data without ever showing a stream, as a demuxer reading an endless header does.
constexpr char kMagic[] = "OZUNREADY";
constexpr char kCaps[] = "application/x-oz-unready";

GstStaticPadTemplate kSinkTemplate =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS(kCaps));

GstStaticCaps kFoundCaps = GST_STATIC_CAPS(kCaps);

struct UnreadyDemux {
    GstElement element;
};
struct UnreadyDemuxClass {
    GstElementClass parentClass;
};

GstFlowReturn TakeBuffer(GstPad* /*pad*/, GstObject* /*parent*/, GstBuffer* buffer)
{
    gst_buffer_unref(buffer);
    return GST_FLOW_OK;
}

gboolean TakeEvent(GstPad* /*pad*/, GstObject* /*parent*/, GstEvent* event)
{
    gst_event_unref(event);
    return TRUE;
}

G_DEFINE_TYPE(UnreadyDemux, unready_demux, GST_TYPE_ELEMENT)

void unready_demux_class_init(UnreadyDemuxClass* klass)
{
    GstElementClass* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &kSinkTemplate);
    gst_element_class_set_static_metadata(element, "Unready demuxer", "Codec/Demuxer",
                                          "Takes its data and never shows a stream", "tests");
}

void unready_demux_init(UnreadyDemux* self)
{
    GstPad* pad = gst_pad_new_from_static_template(&kSinkTemplate, "sink");
    gst_pad_set_chain_function(pad, &TakeBuffer);
    gst_pad_set_event_function(pad, &TakeEvent);
    gst_element_add_pad(GST_ELEMENT(self), pad);
}

void FindUnready(GstTypeFind* find, gpointer /*data*/)
{
    const guint8* head = gst_type_find_peek(find, 0, sizeof kMagic - 1);
    if (head != nullptr && std::memcmp(head, kMagic, sizeof kMagic - 1) == 0)
        gst_type_find_suggest(find, GST_TYPE_FIND_MAXIMUM, gst_static_caps_get(&kFoundCaps));
}

void RegisterStandIn()
{
    static const bool registered = [] {
        gst_init(nullptr, nullptr);
        return gst_type_find_register(nullptr, "oz-unready", GST_RANK_PRIMARY, &FindUnready, nullptr,
                                      gst_caps_from_string(kCaps), nullptr, nullptr) &&
               gst_element_register(nullptr, "ozunreadydemux", GST_RANK_PRIMARY, unready_demux_get_type());
    }();
    ASSERT_TRUE(registered);
}

class OzMediaUnready : public MediaTest {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        RegisterStandIn();
        const auto file = Root() / "SDMMC Card/MEDIA/unready.mp3";
        std::ofstream(file, std::ios::binary) << kMagic << std::string(64 * 1024, '\0');
    }

    static constexpr const char16_t* kFile = u"\\SDMMC Card\\MEDIA\\unready.mp3";
};

// Each call returns before the file is open (which it never is): the opening's own bound is
// far longer than the program's thread may wait. Its end comes as the abort and the completion
// a player moves on with, the graph says why, and it still opens a good file afterwards.
TEST_F(OzMediaUnready, CallsReturnAtOnceAndTheFailureComesAsAnEvent)
{
    ComPtr<IGraphBuilder> graph = NewGraph();
    auto control = Query<IMediaControl>(graph.Get());
    auto events = Query<IMediaEventEx>(graph.Get());
    auto seeking = Query<IMediaSeeking>(graph.Get());

    ASSERT_EQ(graph->RenderFile(kFile, nullptr), S_FALSE);
    EXPECT_EQ(control->Run(), S_FALSE);
    OAFilterState state = State_Stopped;
    EXPECT_EQ(control->GetState(0, &state), VFW_S_STATE_INTERMEDIATE);
    EXPECT_EQ(state, State_Running);
    LONGLONG duration = 0;
    EXPECT_EQ(seeking->GetDuration(&duration), VFW_E_WRONG_STATE);
    LONGLONG position = 0;
    EXPECT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
              VFW_E_WRONG_STATE);
    EXPECT_EQ(control->Pause(), S_FALSE);
    EXPECT_EQ(control->Run(), S_FALSE);

    std::vector<LONG> before;
    ASSERT_TRUE(WaitForEvent(events.Get(), EC_COMPLETE, kLongWait, &before));
    EXPECT_EQ(before, std::vector<LONG>{EC_ERRORABORT});
    EXPECT_EQ(control->GetState(0, &state), VFW_E_TIMEOUT);
    ComPtr<IBaseFilter> left;
    EXPECT_EQ(graph->FindFilterByName(kFile, left.Put()), VFW_E_NOT_FOUND);

    EXPECT_EQ(control->Stop(), S_OK);
    ASSERT_EQ(Opened(graph.Get(), DevicePath("tone.mp3").c_str()), S_OK);
    EXPECT_EQ(control->GetState(0, &state), S_OK);
}

// A program that closes while its file is still being opened is not held up by the opening.
TEST_F(OzMediaUnready, AGraphReleasedWhileOpeningDoesNotWaitForIt)
{
    ComPtr<IGraphBuilder> graph = NewGraph();
    ASSERT_EQ(graph->RenderFile(kFile, nullptr), S_FALSE);
    const auto start = std::chrono::steady_clock::now();
    graph.Reset();
    // Far below the opening's own bound, which the release would otherwise wait out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace oz::media::test
