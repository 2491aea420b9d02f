// A pipeline's wait for its sinks: bounded by a stall, not by the whole preparation, so that a
// loaded machine that slows every step does not turn a file that is being read into a failure;
// or bounded as a whole, for a caller that must not stall, while the preparation goes on.
#include <gtest/gtest.h>

#include <atomic>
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
    void Report()
    {
        gst_element_post_message(
            m_source, gst_message_new_application(GST_OBJECT(m_source), gst_structure_new_empty("progress")));
    }

private:
    SilentListener m_listener;
    Pipeline m_pipeline;
    GstElement* m_source = nullptr;
};

constexpr milliseconds kStall{1000};

TEST(MediaPipeline, APreparationThatStallsGivesUpAtTheLimit)
{
    ASSERT_TRUE(EnsureGstreamer());
    HeldSource held;
    EXPECT_EQ(held.Get().Pause(kStall), S_FALSE);
}

TEST(MediaPipeline, APreparationThatGoesOnIsWaitedForPastTheLimit)
{
    ASSERT_TRUE(EnsureGstreamer());
    HeldSource held;
    std::atomic<bool> waiting{true};
    const auto start = steady_clock::now();
    // Reports far more often than the limit, and ends the stream once the whole wait is well
    // past it.
    std::thread worker([&] {
        while (waiting && steady_clock::now() - start < 2 * kStall + kStall / 2) {
            held.Report();
            std::this_thread::sleep_for(milliseconds(10));
        }
        held.End();
    });
    const HRESULT hr = held.Get().Pause(kStall);
    waiting = false;
    worker.join();
    EXPECT_EQ(hr, S_OK);
}

TEST(MediaPipeline, AWholeBoundEndsTheWaitWhileThePreparationGoesOn)
{
    ASSERT_TRUE(EnsureGstreamer());
    HeldSource held;
    ASSERT_EQ(held.Get().Pause(milliseconds(0)), S_FALSE);
    std::atomic<bool> reporting{true};
    std::thread worker([&] {
        while (reporting) {
            held.Report();
            std::this_thread::sleep_for(milliseconds(10));
        }
    });
    const HRESULT hr = held.Get().WaitSettled(kStall, Pipeline::Bound::kWhole);
    reporting = false;
    worker.join();
    EXPECT_EQ(hr, S_FALSE);
    held.End();
    EXPECT_EQ(held.Get().WaitSettled(10 * kStall, Pipeline::Bound::kStall), S_OK);
}

}  // namespace
}  // namespace oz::media::test
