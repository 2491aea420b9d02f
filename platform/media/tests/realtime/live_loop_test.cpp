// A live service loops without a gap or a stall: a one-second television stream played for
// several loops keeps its pictures coming at their rate and its sound at the real time it takes.
// Measured against the real clock, so it runs alone in the optimised tree.
#include <gst/gst.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "live_graphs.h"
#include "media_fixture.h"

namespace oz::media::test {
namespace {

// How many times the threads of this process with that name went to sleep of their own accord
// and were woken.
long VoluntarySwitchesOf(const std::string& threadName)
{
    const std::string key = "voluntary_ctxt_switches:";
    long total = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (!std::getline(comm, name) || name != threadName) continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.compare(0, key.size(), key) == 0) total += std::stol(line.substr(key.size()));
    }
    return total;
}

class OzLiveLoop : public MediaTest {
protected:
    void TearDown() override
    {
        m_graph.reset();
        MediaTest::TearDown();
    }

    // A television graph playing a service of `frames` pictures (15 a second) with its sound,
    // looped, until it has started; false when it could not.
    bool PlayService(int frames)
    {
        gst_init(nullptr, nullptr);
        const std::filesystem::path ts = Root() / ("service" + std::to_string(frames) + ".ts");
        MakeWithGstreamer(TransportStream(176, 144, frames), ts);
        air::Service service;
        service.kind = air::ServiceKind::Tv;
        service.media = ts;
        SetLiveTuneSource([service] { return LiveTune{true, 1, 55, service}; });
        m_graph = std::make_unique<LiveGraph>(LiveGraph::Kind::Television);
        return m_graph->Control()->Run() == S_OK && WaitForEvent(m_graph->Events(), EC_MES_STARTED, kLongWait);
    }

    std::unique_ptr<LiveGraph> m_graph;
};

TEST_F(OzLiveLoop, AOneSecondServicePlaysOnAcrossItsLoops)
{
    ASSERT_TRUE(PlayService(15));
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

// The reader's thread keeps the source ahead of the pipeline by sleeping until its buffers are
// nearly due; it sleeps once for a stretch of buffers, not once for each (a wake-up each cost
// more than the demuxing itself).
TEST_F(OzLiveLoop, TheReaderSleepsOnceForAStretchOfBuffers)
{
    ASSERT_TRUE(PlayService(90));
    auto video = Outputs().Videos().at(0);

    // Two seconds well inside the six-second service: 30 pictures and about 86 sound buffers
    // pass the reader's thread.
    constexpr auto kStall = std::chrono::milliseconds(400);
    const int first = video->FrameCount();
    ASSERT_TRUE(video->WaitFrames(first + 15, kLongWait));
    const long before = VoluntarySwitchesOf("demux:sink");
    ASSERT_TRUE(video->WaitFrames(first + 45, kStall * 30));
    const long slept = VoluntarySwitchesOf("demux:sink") - before;
    // Sleeping for each buffer that is ahead was about 90 here; a stretch of 100 ms about 20.
    EXPECT_LT(slept, 40) << "the reader slept for nearly every buffer";
    EXPECT_EQ(m_graph->Control()->Stop(), S_OK);
}

}  // namespace
}  // namespace oz::media::test
