// The skinned slider in a host window on a headless unit, and the plain custom control.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "controls_fixture.h"

namespace velvix::test {
namespace {

constexpr UINT kSliderId = 701;
constexpr COLORREF kTrackGrey = RGB(128, 128, 128);
constexpr COLORREF kThumbGrey = RGB(192, 192, 192);

class SkinSlider : public ControlTest {
protected:
    void Make(CSkinSlider& slider, CRect rect, int thumbLength, bool vertical = false, CString track = u"",
              CString thumb = u"")
    {
        CString folder = SkinFolder(), title = u"volume";
        slider.Init(nullptr, folder, title, rect, track, thumb, vertical ? 1 : 0, thumbLength, kSliderId);
        ASSERT_TRUE(slider.Create(title, WS_CHILD | WS_VISIBLE, rect, &m_host, kSliderId));
        Drain();
    }
    std::vector<WORD> Codes() const { return CTestHost::Codes(m_host.reached, &m_slider); }
    // The slider's pixels along its middle line, as the colours they were drawn with.
    static std::vector<COLORREF> Line(const CSkinSlider& slider)
    {
        CRect client;
        slider.GetClientRect(&client);
        return Row(slider, client.Height() / 2, 0, client.Width());
    }
    // `count` pixels of the colour as the display shows them.
    static std::vector<COLORREF> Run(COLORREF colour, int count)
    {
        return std::vector<COLORREF>(static_cast<size_t>(count), Displayed(colour));
    }
    static std::vector<COLORREF> Join(std::initializer_list<std::vector<COLORREF>> parts)
    {
        std::vector<COLORREF> line;
        for (const auto& part : parts) line.insert(line.end(), part.begin(), part.end());
        return line;
    }

    // 200 pixels long, a thumb of 20.
    const CRect m_rect{100, 300, 300, 320};
    CSkinSlider m_slider;
};

TEST_F(SkinSlider, DraggingFollowsThePointerClampsAndReportsTheEndAs99)
{
    Make(m_slider, m_rect, 20);
    const int y = m_rect.top + 10;
    Press(m_rect.left + 30, y);
    EXPECT_TRUE(Codes().empty()) << "a press alone moves nothing";
    EXPECT_EQ(m_slider.GetPos(), 0);

    struct Step {
        int x;  // screen
        int position;
        int reported;
    };
    const Step steps[] = {
        {m_rect.left + 50, 25, 25},    {m_rect.left + 199, 99, 99}, {m_rect.right, 100, 99},
        {m_rect.right + 150, 100, 99}, {m_rect.left - 80, 0, 0},    {m_rect.left + 101, 50, 50},
    };
    size_t moves = 0;
    for (const Step& s : steps) {
        Move(s.x, y);
        ++moves;
        EXPECT_EQ(m_slider.GetPos(), s.reported) << "at " << s.x;
        ASSERT_EQ(Codes(), std::vector<WORD>(moves, SKN_SLIDER_MOVE));
        EXPECT_EQ(m_host.reached.back().id, kSliderId);
        EXPECT_EQ(m_host.reached.back().lParam, reinterpret_cast<LPARAM>(m_slider.GetSafeHwnd()));
    }
    // The thumb follows: 180 pixels of travel at 50.
    EXPECT_EQ(Line(m_slider), Join({Run(kTrackGrey, 90), Run(kThumbGrey, 20), Run(kTrackGrey, 90)}));

    Release(m_rect.left + 101, y);
    std::vector<WORD> expected(moves, SKN_SLIDER_MOVE);
    expected.push_back(SKN_SLIDER_END);
    EXPECT_EQ(Codes(), expected);

    // Without the finger, moving over the slider does nothing.
    m_host.Forget();
    m_slider.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    EXPECT_TRUE(Codes().empty());
    EXPECT_EQ(m_slider.GetPos(), 50);
}

TEST_F(SkinSlider, PressAndReleaseWithoutMovingSendsOnlyTheEnd)
{
    Make(m_slider, m_rect, 20);
    m_slider.SetPos(40);
    Tap(m_rect.left + 150, m_rect.top + 5);
    EXPECT_EQ(Codes(), std::vector<WORD>{SKN_SLIDER_END});
    EXPECT_EQ(m_slider.GetPos(), 40) << "the thumb stays where it was";
}

// Once the finger has moved the thumb, the thumb is the finger's until it lets go: positions set
// meanwhile (a playing file's ticks) neither move it nor change what the release leaves, while
// the host's own answer to a move still places it. Before the finger moves, and after it let go,
// a set position counts.
TEST_F(SkinSlider, AThumbTheFingerHoldsStaysUnderItAgainstSetPos)
{
    Make(m_slider, m_rect, 20);
    const int y = m_rect.top + 10;
    // The thumb at 69 %: 180 pixels of travel, its left edge 124 pixels in.
    const auto thumbAt69 = Join({Run(kTrackGrey, 124), Run(kThumbGrey, 20), Run(kTrackGrey, 56)});
    m_slider.SetPos(10);
    Press(m_rect.left + 30, y);
    m_slider.SetPos(12);
    EXPECT_EQ(m_slider.GetPos(), 12) << "a press alone leaves the thumb to the ticks";
    Move(m_rect.left + 138, y);
    ASSERT_EQ(m_slider.GetPos(), 69);
    for (int tick : {31, 32, 33}) {
        m_slider.SetPos(tick);
        Drain();
        EXPECT_EQ(m_slider.GetPos(), 69) << "tick " << tick;
        EXPECT_EQ(Line(m_slider), thumbAt69) << "tick " << tick;
    }
    // The host reads the position when the release tells it.
    int released = -1;
    m_host.answer = [&](const Command& c) {
        if (c.code == SKN_SLIDER_END) released = m_slider.GetPos();
    };
    Release(m_rect.left + 138, y);
    EXPECT_EQ(released, 69);
    EXPECT_EQ(Codes(), (std::vector<WORD>{SKN_SLIDER_MOVE, SKN_SLIDER_END}));
    m_slider.SetPos(34);
    EXPECT_EQ(m_slider.GetPos(), 34) << "the finger has gone";

    // A host that answers every move by putting the thumb back at the start.
    m_host.answer = [&](const Command& c) {
        if (c.code == SKN_SLIDER_MOVE) m_slider.SetPos(0);
    };
    Press(m_rect.left + 30, y);
    Move(m_rect.left + 138, y);
    EXPECT_EQ(m_slider.GetPos(), 0);
    EXPECT_EQ(Line(m_slider), Join({Run(kThumbGrey, 20), Run(kTrackGrey, 180)}));
    Release(m_rect.left + 138, y);
    m_host.answer = nullptr;
}

TEST_F(SkinSlider, ThumbStandsWhereThePositionPutsItAndSetPosTakesAnyValue)
{
    Make(m_slider, m_rect, 20);
    struct Case {
        int position;
        int thumbLeft;  // -1: no thumb on the track
    };
    const Case cases[] = {{0, 0}, {1, 1}, {50, 90}, {99, 178}, {100, 180}, {150, -1}, {-50, -1}};
    for (const Case& c : cases) {
        m_slider.SetPos(c.position);
        EXPECT_EQ(m_slider.GetPos(), c.position == 100 ? 99 : c.position);
        const std::vector<COLORREF> expected =
            c.thumbLeft < 0
                ? Run(kTrackGrey, 200)
                : Join({Run(kTrackGrey, c.thumbLeft), Run(kThumbGrey, 20), Run(kTrackGrey, 200 - 20 - c.thumbLeft)});
        EXPECT_EQ(Line(m_slider), expected) << "position " << c.position;
    }
    EXPECT_TRUE(Codes().empty()) << "SetPos tells nobody";
}

TEST_F(SkinSlider, ThumbAsLongAsTheTrackStaysAtTheStart)
{
    for (int length : {200, 250}) {
        CSkinSlider slider;
        Make(slider, m_rect, length);
        slider.SetPos(70);
        EXPECT_EQ(Line(slider), Run(kThumbGrey, 200)) << length;
    }
}

TEST_F(SkinSlider, VerticalSliderCountsFromTheTop)
{
    const CRect rect(500, 100, 520, 300);
    Make(m_slider, rect, 20, true);
    Press(rect.left + 10, rect.top + 20);
    Move(rect.left + 10, rect.top + 150);
    EXPECT_EQ(m_slider.GetPos(), 75);
    Move(rect.left + 10, rect.bottom + 40);
    EXPECT_EQ(m_slider.GetPos(), 99);
    Release(rect.left + 10, rect.bottom + 40);
    EXPECT_EQ(Codes(), (std::vector<WORD>{SKN_SLIDER_MOVE, SKN_SLIDER_MOVE, SKN_SLIDER_END}));

    m_slider.SetPos(50);
    const auto column = [&](int y) { return Pixel(m_slider, 10, y); };
    EXPECT_EQ(column(89), Displayed(kTrackGrey));
    EXPECT_EQ(column(90), Displayed(kThumbGrey));
    EXPECT_EQ(column(109), Displayed(kThumbGrey));
    EXPECT_EQ(column(110), Displayed(kTrackGrey));
}

TEST_F(SkinSlider, SliderWithoutLengthIgnoresTheDrag)
{
    for (bool vertical : {false, true}) {
        CSkinSlider slider;
        const CRect rect = vertical ? CRect(600, 100, 620, 100) : CRect(600, 100, 600, 120);
        Make(slider, rect, 10, vertical);
        m_host.Forget();
        slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0));
        slider.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 5));
        slider.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        EXPECT_EQ(CTestHost::Codes(m_host.reached, &slider), std::vector<WORD>{SKN_SLIDER_END});
        EXPECT_EQ(slider.GetPos(), 0);
    }
}

TEST_F(SkinSlider, TrackIsStretchedAndTheThumbKeyedOverIt)
{
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255), magenta = RGB(255, 0, 255);
    PutSkinFile("track.bmp", MakeBmp(2, 1, {red, green}));
    PutSkinFile("thumb.bmp", MakeBmp(2, 1, {magenta, blue}));
    Make(m_slider, m_rect, 20, false, u"track.bmp", u"thumb.bmp");
    EXPECT_EQ(Line(m_slider), Join({Run(red, 10), Run(blue, 10), Run(red, 80), Run(green, 100)}));
    m_slider.SetPos(100);
    EXPECT_EQ(Line(m_slider), Join({Run(red, 100), Run(green, 90), Run(blue, 10)}));
}

TEST_F(SkinSlider, AnyThumbLengthOfTheTemplateDrawsWithoutOverflow)
{
    // A thumb longer than the track covers it from the start; one of no length leaves the track.
    struct Case {
        int length;
        bool covered;
    };
    const Case cases[] = {{INT_MAX, true}, {INT_MIN, false}, {-2147483000, false}, {-1, false}};
    for (bool vertical : {false, true}) {
        for (const Case& c : cases) {
            CSkinSlider slider;
            Make(slider, m_rect, c.length, vertical);
            for (int position : {0, 50, 100, INT_MAX, INT_MIN}) {
                slider.SetPos(position);
                Drain();
                EXPECT_EQ(Line(slider), Run(c.covered ? kThumbGrey : kTrackGrey, m_rect.Width()))
                    << c.length << " at " << position << (vertical ? " vertical" : "");
            }
        }
    }
}

TEST(SkinCustom, PlainCustomControlIsARectangleWithoutAWindow)
{
    CObject* made = RUNTIME_CLASS(CSkinCustom)->CreateObject();
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->IsKindOf(RUNTIME_CLASS(CSkinCustom)));
    auto* custom = static_cast<CSkinCustom*>(made);
    CRect rect(10, 20, 110, 70);
    CWnd host;
    custom->Init(nullptr, &host, 4242, rect);
    rect = CRect(0, 0, 1, 1);  // the control keeps its own copy
    EXPECT_EQ(custom->GetRect(), CRect(10, 20, 110, 70));
    EXPECT_EQ(custom->GetID(), 4242u);
    EXPECT_TRUE(custom->GetTitle().IsEmpty());
    EXPECT_EQ(custom->GetSafeHwnd(), nullptr);
    delete custom;
}

}  // namespace
}  // namespace velvix::test
