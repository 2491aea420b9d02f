// OzDraw on a headless unit with a manual clock and a recording "OzMain" stand-in: strokes
// sampled every 5 ms, the saved memo byte for byte, reopening, a corrupt memo refused, the
// scroll of the tall page, closing, second starts, a stroke begun on an overlay, and the memo
// chooser without a card.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "MemoEmf.h"
#include "ShellProtocol.h"
#include "oz/unit/board_protocol.h"
#include "ozkernel.h"
#include "ozuser.h"
#include "standin_support.h"
#include "standin_unit.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidthX = 70, kOpenX = 200, kSaveX = 330, kNewX = 460, kButtonsY = 446;

std::vector<uint8_t> Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

class OzDrawTest : public oz::layout::StandInUnit {
protected:
    void SetUp() override
    {
        StartUnit({OZ_SKINS_DIR, {{"\\NAND Flash\\OzDraw.exe", OZ_DRAW_PROGRAM}},
                   [](const fs::path& root) {
                       fs::create_directories(root / "SDMMC Card");
                       // The volume overlay, played by a stand-in whose window covers the screen.
                       oz::standin::Lay(root, "OzVol");
                   }});
    }

    fs::path Card() const { return Root() / "SDMMC Card"; }

    HWND StartDraw(const std::u16string& argument = u"", size_t loaded = 1)
    {
        Start(u"\\NAND Flash\\OzDraw.exe", argument);
        WaitLoaded(10, loaded);
        Advance(5);
        return FindWindow(nullptr, u"OzDraw");
    }

    // A stroke through the points, one sample per point; the release is sampled too.
    void Stroke(std::initializer_list<POINT> points)
    {
        bool first = true;
        for (const POINT& p : points) {
            if (first)
                Control().Press(p.x, p.y);
            else
                Control().Move(p.x, p.y);
            first = false;
            Advance(5);
        }
        const POINT last = *(points.end() - 1);
        Control().Release(last.x, last.y);
        Advance(5);
        Advance(1000);  // apart from any later tap, so nothing makes a double click
    }

    void Tap(int x, int y)
    {
        Control().Tap(x, y);
        Settle();
        Advance(1000);
    }

    void Key(HWND draw, int key)
    {
        SendMessage(draw, RegisterWindowMessage(OZMSG_KEYDOWN), static_cast<WPARAM>(key), 0);
        Settle();
    }

    // The file work runs on timers 100 and 200, 100 ms after the command.
    void FileWork() { Advance(100); }

    // Closes the message box up with the OK key, handed on by the pad.
    void Acknowledge(HWND draw)
    {
        ASSERT_NE(FindWindow(nullptr, u"OzMessage"), nullptr);
        Key(draw, OZKEY_OK);
        Control().WaitWindow("OzMessage", true);
        Settle();
    }

    // The writing area's pixels.
    std::vector<uint16_t> Area()
    {
        const auto screen = Control().Screenshot();
        std::vector<uint16_t> pixels;
        for (int y = 43; y <= 410; ++y)
            for (int x = 1; x <= 798; ++x) pixels.push_back(screen.At(x, y));
        return pixels;
    }
    static size_t White(const std::vector<uint16_t>& pixels)
    {
        return static_cast<size_t>(std::count(pixels.begin(), pixels.end(), 0xFFFF));
    }
};

TEST_F(OzDrawTest, StrokesSaveByteForByteAsTheNextFreeMemoAndReopenTheSame)
{
    // Two memos already there: the save takes memo2.
    const auto empty = memo::Write(memo::Memo{}, memo::Device{800, 480, 0, 0});
    for (const char* name : {"memo0.emf", "memo1.emf"})
        std::ofstream(Card() / name, std::ios::binary).write(reinterpret_cast<const char*>(empty.data()), 212);

    const HWND draw = StartDraw();
    ASSERT_NE(draw, nullptr);
    EXPECT_GT(Count("msg OZ:MSG:APP_EXECUTE 10 0"), 0u);
    Stroke({{100, 100}, {150, 120}, {200, 140}});
    Tap(kWidthX, kButtonsY);  // width 5
    Tap(kWidthX, kButtonsY);  // width 1
    Stroke({{300, 300}, {320, 700 - 480}});

    Tap(kSaveX, kButtonsY);
    FileWork();
    Acknowledge(draw);
    const auto bytes = Bytes(Card() / "memo2.emf");
    ASSERT_EQ(bytes.size(), 212u + 2 * 12 + 5 * 16);
    memo::Memo saved;
    ASSERT_EQ(memo::Read(bytes, saved), memo::ReadError::None);
    EXPECT_EQ(saved, (memo::Memo{{{-100, 100}, {150, 120}, {200, 140}, {-300, 300}, {320, 220}}, {{1, 3}, {4, 1}}}));
    EXPECT_FALSE(fs::exists(Card() / "memo2.emf.tmp"));
    const auto drawn = Area();
    EXPECT_GT(White(drawn), 0u);

    // Reopened through the chooser ("[..]", memo0, memo1, memo2): the same picture.
    Tap(kNewX, kButtonsY);
    EXPECT_EQ(White(Area()), 0u);
    Tap(kOpenX, kButtonsY);
    ASSERT_NE(FindWindow(nullptr, u"OzSelectDlg"), nullptr);
    for (int i = 0; i < 3; ++i) Key(draw, OZKEY_DOWN);
    Key(draw, OZKEY_OK);
    Control().WaitWindow("OzSelectDlg", true);
    FileWork();
    EXPECT_EQ(Area(), drawn);
}

TEST_F(OzDrawTest, ScrollMovesOnlyOverInkAndStopsAtTheTop)
{
    const HWND draw = StartDraw();
    ASSERT_NE(draw, nullptr);
    Key(draw, OZKEY_DOWN);  // nothing written: no scroll
    const auto blank = Area();
    EXPECT_EQ(White(blank), 0u);

    Stroke({{100, 100}, {300, 300}});
    const auto first = Area();
    EXPECT_GT(White(first), 0u);
    Key(draw, OZKEY_DOWN);
    EXPECT_EQ(White(Area()), 0u) << "the view moved 265 px down, past the stroke";
    Key(draw, OZKEY_DOWN);
    Key(draw, OZKEY_UP);
    EXPECT_EQ(Area(), first) << "a second press below the ink did nothing; up came back to the top";
    Key(draw, OZKEY_UP);
    EXPECT_EQ(Area(), first);
}

TEST_F(OzDrawTest, SavingWithTheCardOutShowsTheErrorLeavesNoFileAndKeepsTheMemo)
{
    const HWND draw = StartDraw();
    Stroke({{100, 100}, {300, 300}});
    const auto drawn = Area();
    Control().BoardInput(oz::unit::board::kBoardSdCard, false);
    Settle();
    Tap(kSaveX, kButtonsY);
    Acknowledge(draw);
    Control().BoardInput(oz::unit::board::kBoardSdCard, true);
    Settle();
    EXPECT_TRUE(fs::is_empty(Card()));
    EXPECT_EQ(Area(), drawn);
}

TEST_F(OzDrawTest, ACorruptMemoFromTheFileManagerIsRefusedWithItsMessage)
{
    std::ofstream(Card() / "bad.emf", std::ios::binary) << std::string(300, 'x');
    const HWND draw = StartDraw(u"\\SDMMC Card\\bad.emf");
    ASSERT_NE(draw, nullptr);
    FileWork();
    Acknowledge(draw);
    EXPECT_EQ(White(Area()), 0u);
    EXPECT_EQ(Bytes(Card() / "bad.emf").size(), 300u) << "a refused memo is left as it was";
}

TEST_F(OzDrawTest, SecondStartsRaiseOrReplaceAndTheBackKeyClosesOnce)
{
    const auto saved = memo::Write(memo::Memo{{{-100, 100}, {300, 300}}, {{1, 5}}}, memo::Device{800, 480, 0, 0});
    std::ofstream(Card() / "memo0.emf", std::ios::binary).write(reinterpret_cast<const char*>(saved.data()), static_cast<std::streamsize>(saved.size()));
    const HWND draw = StartDraw();
    const HANDLE first = m_processes.back();
    const HANDLE again = Start(u"\\NAND Flash\\OzDraw.exe");
    EXPECT_EQ(WaitForSingleObject(again, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(Count("msg OZ:MSG:ACTIVE 10 0"), 1u);
    EXPECT_EQ(FindWindow(nullptr, u"OzDraw"), draw);

    // With a path the running pad goes and the new one shows the memo.
    const HWND replaced = StartDraw(u"\\SDMMC Card\\memo0.emf", 2);
    EXPECT_EQ(WaitForSingleObject(first, 10000), WAIT_OBJECT_0);
    ASSERT_NE(replaced, nullptr);
    EXPECT_NE(replaced, draw);
    FileWork();
    EXPECT_GT(White(Area()), 0u);
    EXPECT_EQ(Count("msg OZ:MSG:M_CLOSE_COMPLETE 10 0"), 1u);

    Key(replaced, OZKEY_BACK);
    Control().WaitWindow("OzDraw", true);
    Settle();
    EXPECT_EQ(Count("msg OZ:MSG:APP_EXIT 10 18446744073709551615"), 2u);
    EXPECT_EQ(Count("msg OZ:MSG:M_CLOSE_COMPLETE 10 0"), 2u);
}

TEST_F(OzDrawTest, SamplesTakenWhileScrollingAndRepaintingAreAllKept)
{
    const HWND draw = StartDraw();
    ASSERT_NE(draw, nullptr);
    constexpr int kSamples = 40;
    Control().Press(100, 200);
    Advance(5);
    for (int i = 1; i < kSamples; ++i) {
        Control().Move(100 + i * 10, 200 + (i % 5) * 20);
        // The window's thread scrolls and repaints between samples.
        PostMessage(draw, RegisterWindowMessage(OZMSG_KEYDOWN), i % 2 ? OZKEY_DOWN : OZKEY_UP, 0);
        RedrawWindow(draw, nullptr, nullptr, RDW_INVALIDATE);
        Advance(5);
    }
    Control().Release(500, 200);
    Advance(5);
    Advance(1000);
    Tap(kSaveX, kButtonsY);
    FileWork();
    Acknowledge(draw);
    memo::Memo saved;
    ASSERT_EQ(memo::Read(Bytes(Card() / "memo0.emf"), saved), memo::ReadError::None);
    ASSERT_EQ(saved.points.size(), static_cast<size_t>(kSamples));
    EXPECT_EQ(saved.points.front(), (memo::Point{-100, 200}));
    for (int i = 1; i < kSamples; ++i) EXPECT_EQ(saved.points[static_cast<size_t>(i)].x, 100 + i * 10);
}

TEST_F(OzDrawTest, AStrokeStartedOnAShownOverlayDrawsAndRecordsNothing)
{
    const HWND draw = StartDraw();
    ASSERT_NE(draw, nullptr);
    const HANDLE overlay = Start(u"\\NAND Flash\\OzVol.exe");
    Control().WaitWindow("OzVol");
    Settle();
    Stroke({{100, 100}, {150, 120}, {200, 140}});

    // The overlay goes; the pad shows what it recorded.
    TerminateProcess(overlay, 0);
    ASSERT_EQ(WaitForSingleObject(overlay, 10000), WAIT_OBJECT_0);
    Control().WaitWindow("OzVol", true);
    Settle();
    EXPECT_EQ(White(Area()), 0u);
    Tap(kSaveX, kButtonsY);
    FileWork();
    Acknowledge(draw);
    EXPECT_EQ(Bytes(Card() / "memo0.emf").size(), 212u) << "the empty memo";

    // The same stroke on the pad itself draws.
    Stroke({{100, 100}, {150, 120}, {200, 140}});
    EXPECT_GT(White(Area()), 0u);
}

TEST_F(OzDrawTest, WithTheCardOutTheMemoChooserShowsOnlyTheParentRow)
{
    std::ofstream(Card() / "memo0.emf") << "x";
    const HWND draw = StartDraw();
    ASSERT_NE(draw, nullptr);
    Control().BoardInput(oz::unit::board::kBoardSdCard, false);
    Settle();
    Tap(kOpenX, kButtonsY);
    ASSERT_NE(FindWindow(nullptr, u"OzSelectDlg"), nullptr);
    EXPECT_TRUE(ScreenMatches(OZDRAW_GOLDEN_DIR, "chooser_without_card"));
    Key(draw, OZKEY_BACK);
    Control().WaitWindow("OzSelectDlg", true);
    EXPECT_NE(FindWindow(nullptr, u"OzDraw"), nullptr) << "the back key closes only the chooser";
}
