// A live service loops without a gap or a stall: a one-second television stream played for
// several loops keeps its pictures coming at their rate and its sound at the real time it takes.
// Measured against the real clock, so it runs alone in the optimised tree.
#include <gst/gst.h>
#include <stdlib.h>

#include <chrono>

#include "live_graphs.h"
#include "media_fixture.h"

namespace oz::media::test {
namespace {

class OzLiveLoop : public MediaTest {
protected:
    void TearDown() override
    {
        m_graph.reset();
        MediaTest::TearDown();
    }
    std::unique_ptr<LiveGraph> m_graph;
};

TEST_F(OzLiveLoop, AOneSecondServicePlaysOnAcrossItsLoops)
{
    gst_init(nullptr, nullptr);
    const std::filesystem::path ts = Root() / "loop.ts";
    MakeWithGstreamer(TransportStream(176, 144, 15), ts);
    air::Service service;
    service.kind = air::ServiceKind::Tv;
    service.media = ts;
    SetLiveTuneSource([service] { return LiveTune{true, 1, 55, service}; });
    m_graph = std::make_unique<LiveGraph>(LiveGraph::Kind::Television);
    ASSERT_EQ(m_graph->Control()->Run(), S_OK);
    ASSERT_TRUE(WaitForEvent(m_graph->Events(), EC_MES_STARTED, kLongWait));
    auto video = Outputs().Videos().at(0);
    auto audio = Outputs().Audios().at(0);

    // Four loops at 15 pictures a second: no picture comes later than a few frame times after
    // the one before, across the loop's seams too.
    constexpr int kFrames = 60;
    constexpr auto kStall = std::chrono::milliseconds(400);
    const int first = video->FrameCount();
    const size_t heardBefore = audio->ByteCount();
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 1; frame <= kFrames; ++frame) ASSERT_TRUE(video->WaitFrames(first + frame, kStall)) << frame;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(elapsed, kFrames / 15.0 * 0.8) << "pictures faster than their rate";
    // The sound of that time, all of it (44100 Hz, 16-bit stereo), give or take the lead the
    // output is handed its sound with.
    const double heard = static_cast<double>(audio->ByteCount() - heardBefore) / (44100.0 * 4);
    EXPECT_GT(heard, elapsed - 0.3);
    EXPECT_LT(heard, elapsed + 0.6);
    EXPECT_EQ(m_graph->Control()->Stop(), S_OK);
}

}  // namespace
}  // namespace oz::media::test
