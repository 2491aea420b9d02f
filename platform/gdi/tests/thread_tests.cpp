// Drawing from several threads: shared fonts, one DC used from two threads, objects made and
// deleted while others draw.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support.h"

using namespace gdi_test;

namespace {

// Draws the fixed label ending in the digit n % 10 (n = 13 gives '3') on a fresh canvas and
// returns its pixels; the stock font is selected back so `font` does not stay selected in the
// canvas's DC.
std::vector<uint16_t> DrawLabel(HFONT font, int n)
{
    Canvas c(160, 30, 0xFFFF);
    SelectObject(c.dc(), font);
    SetBkMode(c.dc(), TRANSPARENT);
    std::u16string text = u"채널 목록 가나다라 ";
    text += static_cast<char16_t>(u'0' + n % 10);
    TextOut(c.dc(), 1, 1, text.data(), static_cast<int>(text.size()));
    SelectObject(c.dc(), GetStockObject(SYSTEM_FONT));
    return c.Pixels();
}

TEST(GdiThreads, TextFromSeveralThreadsDrawsWhatOneThreadDraws)
{
    LOGFONTW lf{};
    lf.lfHeight = 19;  // a size no other test uses: its glyphs are rendered here, concurrently
    lf.lfWeight = FW_BOLD;
    lf.lfQuality = CLEARTYPE_QUALITY;
    HFONT font = CreateFontIndirect(&lf);

    constexpr int kThreads = 4;
    constexpr int kRounds = 20;
    std::vector<std::vector<std::vector<uint16_t>>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) results[t].push_back(DrawLabel(font, i));
        });
    for (std::thread& t : threads) t.join();
    // Round i of every thread is compared with the same round drawn alone after all threads
    // joined, so any difference comes from drawing concurrently.
    for (int i = 0; i < kRounds; ++i) {
        const std::vector<uint16_t> alone = DrawLabel(font, i);
        for (int t = 0; t < kThreads; ++t) EXPECT_EQ(results[t][i], alone) << "thread " << t << " round " << i;
    }
    DeleteObject(font);
}

TEST(GdiThreads, OneDcFromTwoThreadsWhileObjectsComeAndGo)
{
    Canvas c(64, 64);
    // The painter fills only x 0..31, and the liner draws only at x 40..60, so each half ends with
    // its own last colour.
    std::thread painter([&] {
        for (int i = 0; i < 200; ++i) {
            HBRUSH brush = CreateSolidBrush(RGB(i, 0, 0));
            const RECT r{0, 0, 32, 64};
            FillRect(c.dc(), &r, brush);
            DeleteObject(brush);
        }
    });
    std::thread liner([&] {
        for (int i = 0; i < 200; ++i) {
            HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 255, 0));
            HGDIOBJ old = SelectObject(c.dc(), pen);
            MoveToEx(c.dc(), 40, i % 64, nullptr);
            LineTo(c.dc(), 60, i % 64);
            SelectObject(c.dc(), old);
            // The pen was deselected on the line before, so deleting it is expected to succeed
            // even while the painter uses the same DC.
            EXPECT_TRUE(DeleteObject(pen));
        }
    });
    painter.join();
    liner.join();
    // The last brush is made at i = 199, giving RGB(199, 0, 0).
    EXPECT_EQ(c.At(10, 10), To565(199, 0, 0));
    // Row 10 is drawn whenever i % 64 == 10 (i = 10, 74, 138), always in the same green.
    EXPECT_EQ(c.At(50, 10), To565(0, 255, 0));
}

}  // namespace
