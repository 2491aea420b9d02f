// OzDraw on a headless unit with a manual clock and a recording "OzMain" stand-in: strokes
// sampled every 5 ms (one that leaves the area and comes back joined), the saved memo byte for
// byte, reopening, a corrupt memo refused, the scroll of the tall page, closing, second starts, a
// stroke begun on an overlay, and the memo chooser: its keys, the card going and coming, every
// way out ending its watcher at once, and without a card.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "AppVocabulary.h"
#include "MemoEmf.h"
#include "oz/unit/board_protocol.h"
#include "ozkernel.h"
#include "ozuser.h"
#include "standin_support.h"
#include "standin_unit.h"
#include "wait_until.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidthX = 70, kOpenX = 200, kSaveX = 330, kNewX = 460, kButtonsY = 446;

std::vector<uint8_t> Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteMemo(const fs::path& path, const memo::Memo& m)
{
    const auto bytes = memo::Write(m, memo::Device{800, 480, 0, 0});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Polls until the condition holds, 30 s of real time at most (the clock stands still meanwhile).
const oz::test::Patience kPolled{.pause = std::chrono::milliseconds(5)};

}  // namespace

class OzDrawTest : public oz::test::StandInUnit {
protected:
    void SetUp() override
    {
        StartUnit({OZ_SKINS_DIR, {{"\\NAND Flash\\OzDraw.exe", OZ_DRAW_PROGRAM}}, [](const fs::path& root) {
                       fs::create_directories(root / "SDMMC Card");
                       // The volume overlay, played by a stand-in whose window covers the screen.
                       oz::test::Lay(root, "OzVol");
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
    std::vector<uint16_t> Area() { return Pixels({1, 43, 799, 411}); }
    // The title's pixels (custom control 400).
    std::vector<uint16_t> Title() { return Pixels({90, 2, 520, 40}); }
    std::vector<uint16_t> Pixels(const RECT& rect)
    {
        const auto screen = Control().Screenshot();
        std::vector<uint16_t> pixels;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x) pixels.push_back(screen.At(x, y));
        return pixels;
    }
    static size_t White(const std::vector<uint16_t>& pixels)
    {
        return static_cast<size_t>(std::count(pixels.begin(), pixels.end(), 0xFFFF));
    }
    bool WhiteAt(int x, int y) { return Control().Screenshot().At(x, y) == 0xFFFF; }

    // The host threads of the pad's process: the chooser's storage watcher is one of them while
    // it runs.
    size_t PadThreads()
    {
        for (const auto& w : Control().Windows()) {
            if (w.title != "OzDraw" || w.depth != 0) continue;
            std::error_code ec;
            const fs::directory_iterator tasks("/proc/" + std::to_string(w.pid) + "/task", ec);
            return ec ? 0 : static_cast<size_t>(std::distance(tasks, fs::directory_iterator{}));
        }
        return 0;
    }

    HWND OpenChooser()
    {
        Control().Tap(kOpenX, kButtonsY);
        Control().WaitWindow("OzSelectDlg");
        Settle();
        return FindWindow(nullptr, u"OzSelectDlg");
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
    EXPECT_TRUE(ScreenMatches(OZDRAW_GOLDEN_DIR, "saved_memo2")) << "\"memo2.emf 로\n저장했습니다\"";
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
    RedrawWindow(draw, nullptr, nullptr, RDW_INVALIDATE);
    Settle();
    EXPECT_EQ(Area(), drawn) << "a repaint replays the memo as it was drawn";
}

TEST_F(OzDrawTest, AStrokeThatLeavesTheAreaAndComesBackIsJoinedByAStraightLine)
{
    const HWND draw = StartDraw();
    ASSERT_NE(draw, nullptr);
    // Down over the buttons below the area, then back in far to the right.
    Stroke({{100, 100}, {150, 120}, {200, 460}, {300, 470}, {450, 200}});
    EXPECT_TRUE(WhiteAt(300, 160)) << "the line from the last point inside to the one coming back";
    EXPECT_FALSE(WhiteAt(200, 300));
    Tap(kSaveX, kButtonsY);
    FileWork();
    Acknowledge(draw);
    memo::Memo saved;
    ASSERT_EQ(memo::Read(Bytes(Card() / "memo0.emf"), saved), memo::ReadError::None);
    EXPECT_EQ(saved, (memo::Memo{{{-100, 100}, {150, 120}, {450, 200}}, {{1, 3}}}));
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
    EXPECT_TRUE(ScreenMatches(OZDRAW_GOLDEN_DIR, "write_error"));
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
    EXPECT_TRUE(ScreenMatches(OZDRAW_GOLDEN_DIR, "not_a_memo")) << "\"지원하지 않는 파일입니다.\" over the pad";
    Acknowledge(draw);
    EXPECT_EQ(White(Area()), 0u);
    EXPECT_EQ(Bytes(Card() / "bad.emf").size(), 300u) << "a refused memo is left as it was";
    // The refused file never names the pad: its title is a new memo's.
    const auto refusedTitle = Title();
    Tap(kNewX, kButtonsY);
    EXPECT_EQ(Title(), refusedTitle);
}

TEST_F(OzDrawTest, SecondStartsRaiseOrReplaceAndTheBackKeyClosesOnce)
{
    const auto saved = memo::Write(memo::Memo{{{-100, 100}, {300, 300}}, {{1, 5}}}, memo::Device{800, 480, 0, 0});
    std::ofstream(Card() / "memo0.emf", std::ios::binary)
        .write(reinterpret_cast<const char*>(saved.data()), static_cast<std::streamsize>(saved.size()));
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
    DWORD code = STILL_ACTIVE;
    EXPECT_TRUE(GetExitCodeProcess(first, &code));
    EXPECT_EQ(code, 0u) << "the replaced pad ends cleanly (in the sanitizer build: leaking nothing)";
    EXPECT_EQ(Count("msg OZ:MSG:M_CLOSE_COMPLETE 10 0"), 1u);

    const HANDLE second = m_processes.back();
    Key(replaced, OZKEY_BACK);
    Control().WaitWindow("OzDraw", true);
    EXPECT_EQ(WaitForSingleObject(second, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(second, &code));
    EXPECT_EQ(code, 0u) << "the pad closed by its key ends cleanly too";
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

TEST_F(OzDrawTest, TheMemoChooserFollowsTheKeysAndTheCardAndEveryWayOutEndsItsWatcherAtOnce)
{
    // Rows "[..]", memo0 (a stroke on the left), memo1 (one on the right).
    WriteMemo(Card() / "memo0.emf", {{{-100, 100}, {300, 300}}, {{1, 5}}});
    WriteMemo(Card() / "memo1.emf", {{{-500, 100}, {700, 300}}, {{1, 5}}});
    const HWND draw = StartDraw();
    ASSERT_NE(draw, nullptr);
    const size_t threads = PadThreads();
    ASSERT_GT(threads, 0u);
    // After the chooser has gone: the pad reads what was chosen once its loop has unwound.
    auto shows = [&](int memo) {
        Settle();
        FileWork();
        return WhiteAt(200, 200) == (memo == 0) && WhiteAt(600, 200) == (memo == 1);
    };

    // 40 twice to memo1, 38 back to memo0, 126 opens it.
    OpenChooser();
    EXPECT_EQ(PadThreads(), threads + 1) << "the watcher runs while the chooser is up";
    Key(draw, OZKEY_DOWN);
    Key(draw, OZKEY_DOWN);
    Key(draw, OZKEY_UP);
    // Posted: the chooser must go without the test moving the clock.
    PostMessage(draw, RegisterWindowMessage(OZMSG_KEYDOWN), OZKEY_OK, 0);
    Control().WaitWindow("OzSelectDlg", true);
    EXPECT_TRUE(shows(0));
    EXPECT_TRUE(oz::test::WaitUntil([&] { return PadThreads() == threads; }, kPolled))
        << PadThreads() << " threads, not " << threads;

    // The card going and coming refills the list of the folder shown.
    const HWND chooser = OpenChooser();
    const auto listed = Control().Screenshot();
    Control().BoardInput(oz::unit::board::kBoardSdCard, false);
    EXPECT_TRUE(oz::test::WaitUntil([&] { return Control().Screenshot().pixels != listed.pixels; }, kPolled))
        << "the rows stayed";
    EXPECT_EQ(FindWindow(nullptr, u"OzSelectDlg"), chooser);
    Control().BoardInput(oz::unit::board::kBoardSdCard, true);
    EXPECT_TRUE(oz::test::WaitUntil([&] { return Control().Screenshot().pixels == listed.pixels; }, kPolled))
        << "the rows did not come back";
    Key(draw, OZKEY_DOWN);
    Key(draw, OZKEY_DOWN);
    Key(draw, OZKEY_OK);
    Control().WaitWindow("OzSelectDlg", true);
    EXPECT_TRUE(shows(1));

    // Each way out, with the clock standing still: the chooser goes, its watcher with it.
    struct Exit {
        const char* name;
        std::function<void(HWND)> take;
        int opens;  // the memo then shown
    };
    const Exit exits[] = {
        {"key 128", [&](HWND) { PostMessage(draw, RegisterWindowMessage(OZMSG_KEYDOWN), OZKEY_BACK, 0); }, 1},
        {"cancel button", [&](HWND) { Control().Tap(710, 444); }, 1},
        {"the shell's close", [&](HWND chosen) { PostMessage(chosen, WM_CLOSE, 0, 0); }, 1},
        {"open button on memo0",
         [&](HWND) {
             Key(draw, OZKEY_DOWN);
             Control().Tap(541, 444);
         },
         0},
    };
    for (const Exit& exit : exits) {
        SCOPED_TRACE(exit.name);
        const HWND chosen = OpenChooser();
        ASSERT_NE(chosen, nullptr);
        exit.take(chosen);
        Control().WaitWindow("OzSelectDlg", true);
        EXPECT_EQ(FindWindow(nullptr, u"OzDraw"), draw) << "only the chooser closed";
        Advance(1000);
        EXPECT_TRUE(shows(exit.opens));
        // Once the file work (and its wait dialog's thread) is over.
        EXPECT_TRUE(oz::test::WaitUntil([&] { return PadThreads() == threads; }, kPolled))
            << PadThreads() << " threads, not " << threads;
    }
}
