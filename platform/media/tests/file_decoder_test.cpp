// The decoder of a file's streams: a small picture's video decoder works on one thread, so its
// first picture comes out of the first frame it is given instead of after a frame for each thread
// (and without a pool of threads and their frame copies made first); larger pictures keep the
// decoder's own choice.
#include <gtest/gtest.h>

#include <string>

#include "gst_support.h"
#include "oz/media/graph_types.h"
#include "pipeline.h"

namespace oz::media::test {
namespace {

class SilentListener final : public Pipeline::Listener {
public:
    void EndOfStream() override {}
    void PipelineFailed(const std::string& /*message*/) override {}
};

void LinkToFakeSink(GstElement* decoder, GstPad* pad, gpointer /*data*/)
{
    GstElement* pipeline = GST_ELEMENT(gst_element_get_parent(decoder));
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    gst_bin_add(GST_BIN(pipeline), sink);
    gst_element_sync_state_with_parent(sink);
    PadPtr sinkPad(gst_element_get_static_pad(sink, "sink"));
    gst_pad_link(pad, sinkPad.get());
    gst_object_unref(pipeline);
}

// The thread setting of the first decoder with one in `bin`; -1 when none has it.
int DecoderThreads(GstElement* bin)
{
    int threads = -1;
    GstIterator* elements = gst_bin_iterate_recurse(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    while (threads < 0 && gst_iterator_next(elements, &item) == GST_ITERATOR_OK) {
        auto* element = static_cast<GstElement*>(g_value_get_object(&item));
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads") != nullptr)
            g_object_get(element, "max-threads", &threads, nullptr);
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(elements);
    return threads;
}

struct PictureCase {
    int width;
    int height;
    int threads;  // 0: the decoder's own choice
};

class MediaFileDecoder : public ::testing::TestWithParam<PictureCase> {};

TEST_P(MediaFileDecoder, SmallPicturesAreDecodedOnOneThread)
{
    ASSERT_TRUE(EnsureGstreamer());
    const PictureCase c = GetParam();
    SilentListener listener;
    Pipeline pipeline(listener);
    const std::string head = "videotestsrc num-buffers=2 ! video/x-raw,width=" + std::to_string(c.width) +
                             ",height=" + std::to_string(c.height) + ",framerate=10/1 ! avenc_mpeg4";
    GstElement* encoded = gst_parse_bin_from_description(head.c_str(), TRUE, nullptr);
    GstElement* decoder = MakeFileDecoder();
    ASSERT_NE(encoded, nullptr);
    ASSERT_NE(decoder, nullptr);
    gst_bin_add_many(pipeline.Bin(), encoded, decoder, nullptr);
    ASSERT_TRUE(gst_element_link(encoded, decoder));
    g_signal_connect(decoder, "pad-added", G_CALLBACK(&LinkToFakeSink), nullptr);
    ASSERT_EQ(pipeline.Pause(std::chrono::seconds(20)), S_OK);
    EXPECT_EQ(DecoderThreads(decoder), c.threads);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MediaFileDecoder,
                         ::testing::Values(PictureCase{320, 240, 1}, PictureCase{720, 576, 1},
                                           PictureCase{1280, 720, 0}));

}  // namespace
}  // namespace oz::media::test
