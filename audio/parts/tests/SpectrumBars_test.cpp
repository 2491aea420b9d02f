// The spectrum bars painted over a captured background: segments for each level, the 1.5 scale
// and its clamp, the decay, an empty spectrum after Reset, and the callback painting from another
// thread while the user-interface thread resets and paints, then goes away.
#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>

#include "DisplayFixture.h"
#include "SpectrumBars.h"

namespace oz::audio::test {
namespace {

const CRect kArea(100, 200, 419, 290);

class SpectrumBarsTest : public DisplayFixture, public CSpectrumHost {
protected:
    SpectrumBarsTest()
    {
        m_bars = std::make_unique<CSpectrumBars>();
        WithHostDC([&](CDC* dc) { m_bars->CaptureBackground(dc, kArea); });
    }

    CSpectrumBars* GetSpectrum() override { return m_bars.get(); }
    HWND GetSpectrumWindow() override { return m_host.m_hWnd; }
    CRect GetSpectrumRect() override { return kArea; }

    void Paint()
    {
        WithHostDC([&](CDC* dc) { m_bars->Paint(dc, kArea.left, kArea.top, kArea.right, kArea.bottom); });
    }
    // The lit segments of bar i as the window shows them, checking every row of its middle column.
    int LitSegments(int bar)
    {
        const int x = kArea.left + CSpectrumBars::kBarPitch * bar + 10;
        int lit = 0;
        for (int y = 0; y < 90; ++y) {
            const COLORREF shown = HostPixel(x, kArea.top + y);
            if (To565(shown) == To565(BarColour(y))) {
                ++lit;
            } else {
                EXPECT_EQ(To565(shown), To565(kHostColour)) << "bar " << bar << " row " << y;
            }
        }
        EXPECT_EQ(lit % CSpectrumBars::kSegmentHeight, 0) << "bar " << bar;
        return lit / CSpectrumBars::kSegmentHeight;
    }

    std::unique_ptr<CSpectrumBars> m_bars;
};

TEST_F(SpectrumBarsTest, SegmentsForEachLevel)
{
    struct Case {
        int level, segments;
    };
    for (const Case& c : {Case{0, 0}, Case{16, 0}, Case{17, 1}, Case{34, 2}, Case{254, 14}, Case{255, 15}})
        EXPECT_EQ(CSpectrumBars::Segments(c.level), c.segments) << c.level;

    // Set, scaled by 1.5 and held at 255, then decayed by 6 before the paint shows it.
    const int levels[kSpectrumBars] = {100, 0, 12, 170, 1000, -5, 11, 12, 13, 14, 15, 16, 17, 18};
    ASSERT_TRUE(m_bars->SetLevels(levels, 0, kSpectrumBars));
    EXPECT_EQ(m_bars->GetLevels()[0], 150);
    EXPECT_EQ(m_bars->GetLevels()[4], 255) << "a loud buffer is held at the top";
    EXPECT_EQ(m_bars->GetLevels()[5], 0);
    Paint();
    EXPECT_EQ(m_bars->GetLevels()[0], 144);
    const int expected[kSpectrumBars] = {8, 0, 0, 14, 14, 0, 0, 0, 0, 0, 0, 1, 1, 1};
    for (int bar = 0; bar < kSpectrumBars; ++bar) EXPECT_EQ(LitSegments(bar), expected[bar]) << "bar " << bar;

    EXPECT_FALSE(m_bars->SetLevels(levels, -1, 3));
    EXPECT_FALSE(m_bars->SetLevels(nullptr, 0, 3));
    EXPECT_TRUE(m_bars->SetLevels(levels, 12, 5)) << "entries past the last bar are left alone";
}

TEST_F(SpectrumBarsTest, DecayEmptiesAFullBarIn43PaintsAndResetEmptiesAtOnce)
{
    const int full[kSpectrumBars] = {170, 170};
    m_bars->SetLevels(full, 0, 2);
    for (int i = 0; i < 42; ++i) Paint();
    EXPECT_EQ(m_bars->GetLevels()[0], 3);
    Paint();
    EXPECT_EQ(m_bars->GetLevels()[0], 0);
    EXPECT_EQ(LitSegments(0), 0);

    m_bars->SetLevels(full, 0, 2);
    Paint();
    EXPECT_EQ(LitSegments(1), 14);
    m_bars->Reset();
    Paint();
    for (int bar = 0; bar < kSpectrumBars; ++bar) EXPECT_EQ(LitSegments(bar), 0);
}

TEST_F(SpectrumBarsTest, NothingIsPaintedBeforeTheBackgroundIsCaptured)
{
    CSpectrumBars fresh;
    const int levels[kSpectrumBars] = {170};
    fresh.SetLevels(levels, 0, 1);
    m_host.m_colour = RGB(128, 0, 0);
    WithHostDC([&](CDC* dc) {
        dc->FillSolidRect(0, 0, 800, 480, m_host.m_colour);
        fresh.Paint(dc, kArea.left, kArea.top, kArea.right, kArea.bottom);
        fresh.DrawBackground(dc, kArea.left, kArea.top, kArea.right, kArea.bottom);
    });
    EXPECT_EQ(To565(HostPixel(kArea.left + 10, kArea.bottom - 1)), To565(RGB(128, 0, 0)));
}

// A tone through the callback lights the bars; buffers with no rate, no record or under 128
// bytes give no frame.
TEST_F(SpectrumBarsTest, TheCallbackPaintsAFramePerBuffer)
{
    std::vector<BYTE> pcm;
    for (int i = 0; i < 1024; ++i) {
        const auto v =
            static_cast<uint16_t>(static_cast<int16_t>(20000 * std::sin(2 * std::numbers::pi * 1000 * i / 44100.0)));
        for (int c = 0; c < 2; ++c) {
            pcm.push_back(static_cast<BYTE>(v & 0xFF));
            pcm.push_back(static_cast<BYTE>(v >> 8));
        }
    }
    WAVEFORMATEX format{1, 2, 44100, 176400, 4, 16, 0};
    WAVEFORMATEX noRate = format;
    noRate.nSamplesPerSec = 0;
    SoundSampleCallback(static_cast<CSpectrumHost*>(this), pcm.data(), 127, &format);
    SoundSampleCallback(static_cast<CSpectrumHost*>(this), pcm.data(), static_cast<LONG>(pcm.size()), &noRate);
    SoundSampleCallback(static_cast<CSpectrumHost*>(this), pcm.data(), static_cast<LONG>(pcm.size()), nullptr);
    EXPECT_EQ(m_bars->GetLevels(), std::vector<int>(kSpectrumBars, 0)) << "no frame";
    for (int i = 0; i < 4; ++i)
        SoundSampleCallback(static_cast<CSpectrumHost*>(this), pcm.data(), static_cast<LONG>(pcm.size()), &format);
    int lit = 0;
    for (int bar = 0; bar < kSpectrumBars; ++bar) lit += LitSegments(bar);
    EXPECT_GT(lit, 0) << "the tone shows";
}

// The streaming thread paints while this thread resets, paints the empty spectrum and finally
// deletes the bars after the thread stops: clean under the sanitizers.
TEST_F(SpectrumBarsTest, StreamingAndUserInterfaceThreadsShareTheBars)
{
    std::vector<BYTE> pcm(4096);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<BYTE>((i * 37) & 0xFF);
    const WAVEFORMATEX format{1, 2, 48000, 192000, 4, 16, 0};
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread streaming([&] {
        while (!stop) {
            SoundSampleCallback(static_cast<CSpectrumHost*>(this), pcm.data(), static_cast<LONG>(pcm.size()), &format);
            ++frames;
        }
    });
    for (int round = 0; round < 200 || frames < 50; ++round) {
        m_bars->Reset();
        if (round % 2) {
            Paint();
        } else {
            WithHostDC([&](CDC* dc) { m_bars->DrawBackground(dc, kArea.left, kArea.top, kArea.right, kArea.bottom); });
        }
    }
    stop = true;
    streaming.join();
    m_bars.reset();
}

}  // namespace
}  // namespace oz::audio::test
