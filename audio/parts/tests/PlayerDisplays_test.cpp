// The display controls over a host window: the play time drawn from the digit strip (with hours
// when the track has them), both figures of the bitrate display, nothing drawn before the background is captured,
// and the scrolling label's text, its width rule and its 5 px per 200 ms.
#include "PlayerDisplays.h"
#include "DisplayFixture.h"

namespace oz::audio::test {
namespace {

class PlayerDisplaysTest : public DisplayFixture {
protected:
    template <typename Control>
    void Place(Control& control, const CRect& rect)
    {
        WithHostDC([&](CDC* dc) { control.CaptureBackground(dc, rect); });
        control.MoveWindow(&rect);
    }
    // Which digit's colour shows in the cell whose left edge is at x (-1: none).
    int DigitAt(const CRect& place, int x)
    {
        const uint16_t shown = To565(HostPixel(place.left + x + 4, place.top + 10 + 5));
        for (int d = 0; d < 10; ++d) {
            if (shown == To565(DigitColour(d))) return d;
        }
        return -1;
    }
};

// The capture is kept across messages; the thread's temporary objects are not.
TEST_F(PlayerDisplaysTest, ACaptureIsFreedAfterTheThreadWentIdle)
{
    CCapturedBackground background;
    WithHostDC([&](CDC* dc) { ASSERT_TRUE(background.Capture(dc, CRect(0, 0, 40, 20))); });
    AfxDeleteTempObjects();  // as the message loop does whenever it finds nothing to do
    background.Free();
    EXPECT_FALSE(background.IsCaptured());
}

// Under an hour both times read mm:ss; once either has hours both read h:mm:ss, each digit the
// middle six columns of its cell, so that both still fit the display.
TEST_F(PlayerDisplaysTest, PlayTimeShowsMinutesAndSecondsAndHoursWhenTheTrackHasThem)
{
    struct Layout {
        std::vector<int> digits, colons;  // left edges
        int slash;
    };
    const Layout minutes{{0, 8, 19, 27, 40, 48, 60, 68}, {18, 58}, 36};
    const Layout hours{{-1, 8, 14, 23, 29, 40, 49, 55, 64, 70}, {7, 22, 48, 63}, 38};
    struct Case {
        int current, total;
        std::vector<int> digits;  // (h) mm ss (h) mm ss
    };
    const Case cases[] = {
        {3 * 60 + 7, 4 * 60 + 45, {0, 3, 0, 7, 0, 4, 4, 5}},
        {0, 59 * 60 + 59, {0, 0, 0, 0, 5, 9, 5, 9}},
        {3 * 60 + 7, 3600 + 2 * 60, {0, 0, 3, 0, 7, 1, 0, 2, 0, 0}},
        {3600 + 15 * 60 + 30, 2 * 3600, {1, 1, 5, 3, 0, 2, 0, 0, 0, 0}},
        {3600, 3600, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
    };
    const CRect place(300, 300, 380, 330);
    CPlayTimeDisplay time;
    ASSERT_TRUE(time.Create(WS_VISIBLE, CRect(0, 0, 0, 0), &m_host, 2100));
    EXPECT_EQ(time.GetCurrentTime().GetTotalSeconds(), 0);
    Place(time, place);
    for (const Case& c : cases) {
        time.SetCurrentTime(CTimeSpan(c.current));
        time.SetTotalTime(CTimeSpan(c.total));
        time.Redraw();
        time.Invalidate(FALSE);
        time.UpdateWindow();
        const Layout& layout = c.digits.size() == 8 ? minutes : hours;
        for (size_t i = 0; i < c.digits.size(); ++i)
            EXPECT_EQ(DigitAt(place, layout.digits[i]), c.digits[i]) << c.total << " digit " << i;
        for (int x : layout.colons)
            EXPECT_EQ(To565(HostPixel(place.left + x, place.top + 15)), To565(RGB(255, 255, 0)))
                << c.total << " colon at " << x;
        EXPECT_EQ(To565(HostPixel(place.left + layout.slash, place.top + 15)), To565(RGB(0, 255, 255)))
            << c.total << " slash";
        // The key (the strip's top row) shows the skin; nothing is drawn past the last digit.
        EXPECT_EQ(To565(HostPixel(place.left + 0, place.top + 10)), To565(kHostColour)) << c.total;
        EXPECT_EQ(To565(HostPixel(place.left + 79, place.top + 15)), To565(kHostColour)) << c.total;
    }
    time.DestroyWindow();
}

TEST_F(PlayerDisplaysTest, BitrateShowsBothFiguresAndNothingBeforeItsBackground)
{
    CBitrateDisplay rate;
    rate.SetBitrate(128);
    rate.SetSampleRate(44100);
    EXPECT_EQ(rate.GetSampleRate(), 44);
    EXPECT_EQ(std::u16string(rate.GetText()), u"128 Kbps / 44 Khz");
    rate.SetBitrate(8);
    rate.SetSampleRate(8000);
    EXPECT_EQ(std::u16string(rate.GetText()), u"008 Kbps / 08 Khz");
    rate.SetSampleRate(22050);
    EXPECT_EQ(rate.GetSampleRate(), 22);

    const CRect place(400, 100, 600, 130);
    ASSERT_TRUE(rate.Create(WS_VISIBLE, CRect(0, 0, 0, 0), &m_host, 2101));
    rate.MoveWindow(&place);
    // Painted before its background: the host's pixels stay.
    rate.Redraw();
    rate.Invalidate(FALSE);
    rate.UpdateWindow();
    const auto whitePixels = [&] {
        int white = 0;
        for (int y = place.top; y < place.bottom; ++y) {
            for (int x = place.left; x < place.right; ++x) white += To565(HostPixel(x, y)) == 0xFFFF;
        }
        return white;
    };
    EXPECT_EQ(whitePixels(), 0);
    Place(rate, place);
    rate.Redraw();
    rate.Invalidate(FALSE);
    rate.UpdateWindow();
    EXPECT_GT(whitePixels(), 50) << "the text is drawn";
    rate.DestroyWindow();
}

TEST_F(PlayerDisplaysTest, ScrollLabelComposesArtistAndTitle)
{
    struct Case {
        const char16_t* artist;
        const char16_t* title;
        const char16_t* text;
    };
    const Case cases[] = {{u"A", u"B", u"A - B"}, {u"", u"B", u"B"}, {u"A", u"", u"A"}, {u"", u"", u""}};
    for (const Case& c : cases) {
        CScrollLabel label;
        label.SetArtist(c.artist);
        EXPECT_EQ(std::u16string(label.GetText()), u"") << "the artist waits for the title";
        label.SetTitle(c.title);
        EXPECT_EQ(std::u16string(label.GetText()), c.text);
    }
}

TEST_F(PlayerDisplaysTest, ALabelScrollsOnlyWhenWiderAndMovesFivePixelsPer200Ms)
{
    const CString text = _T("똠양꿍 - A rather long title");
    // The text's width in the label's font.
    CDC measure;
    measure.CreateCompatibleDC(nullptr);
    CFont font;
    font.CreateFont(25, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0x20, _T("굴림"));
    CFont* old = measure.SelectObject(&font);
    const int width = measure.GetTextExtent(text).cx;
    measure.SelectObject(old);
    ASSERT_GT(width, 50);

    for (const int extra : {0, -1}) {
        CScrollLabel label;
        ASSERT_TRUE(label.Create(nullptr, _T(""), WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), &m_host, 2102));
        Place(label, CRect(10, 400, 10 + width + extra, 430));
        label.SetTitle(text);
        label.UpdateWindow();
        EXPECT_EQ(static_cast<bool>(label.IsScrolling()), extra < 0) << "width " << width + extra;
        if (extra < 0) {
            EXPECT_EQ(label.GetScrollOffset(), 5);
            Advance(199);
            EXPECT_EQ(label.GetScrollOffset(), 5);
            Advance(1);
            EXPECT_EQ(label.GetScrollOffset(), 10);
            for (int i = 0; i < 3; ++i) Advance(200);
            EXPECT_EQ(label.GetScrollOffset(), 25);
            // Off: the next paint draws still, aligned, and the timer stops.
            label.EnableScroll(FALSE);
            EXPECT_EQ(label.GetScrollOffset(), 0);
            label.Invalidate();
            label.UpdateWindow();
            EXPECT_FALSE(label.IsScrolling());
            Advance(400);
            EXPECT_EQ(label.GetScrollOffset(), 0);
        }
        label.DestroyWindow();
    }
}

}  // namespace
}  // namespace oz::audio::test
