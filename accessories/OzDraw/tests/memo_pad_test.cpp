// The pad's rules without a window: recording samples, replaying at a scroll offset, scrolling.
#include <gtest/gtest.h>

#include <string>

#include "MemoPad.h"

using namespace memo;

namespace {

// Logs each Canvas call as text, e.g. "P5 M10,50 ".
class Trace final : public Canvas {
public:
    void Pen(int width) override { text += "P" + std::to_string(width) + " "; }
    void MoveTo(int x, int y) override { text += "M" + std::to_string(x) + "," + std::to_string(y) + " "; }
    void LineTo(int x, int y) override { text += "L" + std::to_string(x) + "," + std::to_string(y) + " "; }
    std::string text;
};

}  // namespace

TEST(MemoPadRecorder, StrokesStartOnThePadAndJoinAcrossTheEdge)
{
    Recorder r;
    // The last argument counts only at a stroke's start; when it is false there, nothing is
    // recorded until release.
    EXPECT_EQ(r.Sample(true, 10, 50, false), Recorder::Ink::None) << "started on an overlay";
    EXPECT_EQ(r.Sample(true, 12, 52, false), Recorder::Ink::None);
    EXPECT_EQ(r.Sample(false, 0, 0, false), Recorder::Ink::None);
    EXPECT_TRUE(r.memo.points.empty());

    EXPECT_EQ(r.Sample(true, 10, 50, true), Recorder::Ink::Start);
    EXPECT_EQ(r.Sample(true, 20, 60, true), Recorder::Ink::Line);
    // This sample is dropped, not recorded; later samples still belong to the same stroke.
    EXPECT_EQ(r.Sample(true, 20, 470, true), Recorder::Ink::None) << "below the area";
    EXPECT_EQ(r.Sample(true, 300, 100, false), Recorder::Ink::Line) << "back inside: joined";
    r.Sample(false, 0, 0, true);
    r.chosenWidth = 5;
    r.scroll = 265;
    // Page y = 43 + 265 = 308; the width change sits at the start index 3 plus 1.
    EXPECT_EQ(r.Sample(true, 5, 43, true), Recorder::Ink::Start);
    EXPECT_EQ(r.Sample(true, 798, 410, true), Recorder::Ink::Line);
    EXPECT_EQ(r.memo, (Memo{{{-10, 50}, {20, 60}, {300, 100}, {-5, 308}, {798, 675}}, {{1, 3}, {4, 5}}}));
    r.Clear();
    EXPECT_EQ(r.memo, Memo{});
    // Clear also resets the recorded width to -1.
    EXPECT_EQ(r.recordedWidth, -1);
}

TEST(MemoPadReplay, DrawsTheVisibleBandAndOneLineOutOfIt)
{
    const Memo m{{{-10, 50}, {20, 60}, {30, 500}, {40, 600}, {-50, 700}, {60, 100}}, {{1, 5}, {5, 1}}};
    struct Case {
        int scroll;
        const char* trace;
        bool ink;
    };
    // A segment becomes a line only where it crosses the visible band: 500 to 600 at scroll 0 lies
    // below it, while 435 to -165 at scroll 265 spans it. Pens follow the first and fifth points,
    // even before a move. At scroll 1000 everything lies above the band and the result is false.
    for (const Case& c : {Case{0, "M10,50 P5 L20,60 L30,500 M40,600 M50,700 P1 L60,100 ", true},
                          Case{265, "M10,-215 P5 M20,-205 L30,235 L40,335 M50,435 P1 L60,-165 ", true},
                          Case{1000, "M10,-950 P5 M20,-940 M30,-500 M40,-400 M50,-300 P1 M60,-900 ", false}}) {
        Trace trace;
        EXPECT_EQ(Replay(m, c.scroll, trace), c.ink) << c.scroll;
        EXPECT_EQ(trace.text, c.trace) << c.scroll;
    }
}

TEST(MemoPadScroll, DownOnlyOverInkAndUpStopsAtTheTop)
{
    // Scrolling down adds 265 only over ink; scrolling up takes 265 off but stops at 0.
    EXPECT_EQ(ScrollDown(0, false), 0);
    EXPECT_EQ(ScrollDown(0, true), 265);
    EXPECT_EQ(ScrollUp(265), 0);
    EXPECT_EQ(ScrollUp(300), 35);
    EXPECT_EQ(ScrollUp(100), 0);
    EXPECT_EQ(ScrollUp(0), 0);
    EXPECT_EQ(NextWidth(1), 3);
    EXPECT_EQ(NextWidth(3), 5);
    EXPECT_EQ(NextWidth(5), 1);
}
