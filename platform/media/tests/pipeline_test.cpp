// A pipeline's wait for its sinks: bounded as a whole, whatever the pipeline goes on reporting,
// so that the caller's thread never stalls on a file; the preparation goes on by itself.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "gst_support.h"
#include "oz/media/graph_types.h"
#include "pipeline.h"

namespace oz::media::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

class SilentListener final : public Pipeline::Listener {
public:
    void EndOfStream() override {}
    void PipelineFailed(const std::string& /*message*/) override {}
};

// A source that holds the preroll until the test ends its stream.
class HeldSource {
public:
    HeldSource() : m_pipeline(m_listener)
    {
        m_source = gst_element_factory_make("appsrc", nullptr);
        GstElement* sink = gst_element_factory_make("fakesink", nullptr);
        gst_bin_add_many(m_pipeline.Bin(), m_source, sink, nullptr);
        gst_element_link(m_source, sink);
    }
    Pipeline& Get() { return m_pipeline; }
    void End()
    {
        GstFlowReturn flow = GST_FLOW_OK;
        g_signal_emit_by_name(m_source, "end-of-stream", &flow);
    }
    // Something on the bus, as an element that goes on working posts.
    void Report() { gst_element_post_message(m_source, gst_message_new_application(GST_OBJECT(m_source), gst_structure_new_empty("progress"))); }

private:
    SilentListener m_listener;
    Pipeline m_pipeline;
    GstElement* m_source = nullptr;
};

constexpr milliseconds kLimit{500};

TEST(MediaPipeline, APreparationGivesUpAtTheLimitWhateverItReportsAndGoesOnByItself)
{
    ASSERT_TRUE(EnsureGstreamer());
    for (const bool reports : {false, true}) {
        SCOPED_TRACE(reports ? "reports all along" : "stalls");
        HeldSource held;
        const auto start = steady_clock::now();
        // Ends the stream once the whole wait would be well past the limit; until then it
        // reports (when it does) far more often than the limit.
        std::thread worker([&] {
            while (steady_clock::now() - start < 3 * kLimit) {
                if (reports) held.Report();
                std::this_thread::sleep_for(milliseconds(10));
            }
            held.End();
        });
        EXPECT_EQ(held.Get().Pause(kLimit), S_FALSE);
        worker.join();
        EXPECT_EQ(held.Get().Pause(kLimit), S_OK);
    }
}

}  // namespace
}  // namespace oz::media::test
