// Sound that must keep up with the output's real clock. These tests run alone (serially in the
// suite): a process starved of the processor for longer than the renderer's lead runs the output
// dry whatever the renderer does, and that is not what they measure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "media_fixture.h"

namespace oz::media::test {
namespace {

// A long tone reaches the output whole: the renderer hands its sound over ahead of its time, so
// that the output, which takes sound a period before it plays it, never runs dry in between.
class OzMediaUnitLongTone : public UnitMediaTest {
protected:
    OzMediaUnitLongTone() : UnitMediaTest(oz::test::TestUnitOptions{.manualClock = false}) {}
};

TEST_F(OzMediaUnitLongTone, NoSilenceIsInsertedIntoTheTone)
{
    ASSERT_TRUE(board::SetVolume(0));
    ASSERT_TRUE(board::SetMute(false));
    ASSERT_TRUE(board::SetOutputs(true));
    ComPtr<IGraphBuilder> graph;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.PutVoid()),
              S_OK);
    ASSERT_EQ(Opened(graph.Get(), (m_media + u"tone10s.mp3").c_str()), S_OK);
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEventEx> events;
    ASSERT_EQ(graph->QueryInterface(IMediaControl::kIid, control.PutVoid()), S_OK);
    ASSERT_EQ(graph->QueryInterface(IMediaEventEx::kIid, events.PutVoid()), S_OK);
    m_unit.Control().SoundsHeard(true);
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_TRUE(WaitForEvent(events.Get(), EC_COMPLETE, kLongWait));
    control->Stop();

    const std::vector<unit::SoundHeard> heard = m_unit.Control().SoundsHeard();
    ASSERT_EQ(heard.size(), 1u) << "a stream that ran dry for long would come back as a second sound";
    const std::vector<int16_t> samples = m_unit.Control().SoundSamples(0);
    // The encoder pads either end with silence; in between, the 440 Hz sine at half scale is
    // near zero for at most two frames at a time.
    constexpr int kLoud = 1000;
    constexpr int kQuiet = 300;
    size_t first = 0;
    size_t last = 0;
    for (size_t f = 0; f < samples.size() / 2; ++f) {
        if (std::abs(samples[f * 2]) < kLoud) continue;
        if (first == 0) first = f;
        last = f;
    }
    size_t run = 0;
    size_t inserted = 0;
    for (size_t f = first; f <= last; ++f) {
        run = std::abs(samples[f * 2]) < kQuiet ? run + 1 : 0;
        if (run == 3) inserted += 1;
    }
    EXPECT_EQ(inserted, 0u) << "silences inserted into the tone";
    EXPECT_NEAR(static_cast<double>(last - first), 10.0 * 44100, 0.01 * 44100);
}

}  // namespace
}  // namespace oz::media::test
