// OzText on a headless unit with a manual clock and a recording "OzMain" stand-in: its life with
// the shell, the stored page, the page keys and the storage keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "AppVocabulary.h"
#include "ozkernel.h"
#include "oztestunit.h"
#include "ozuser.h"
#include "reference_screen.h"
#include "standin_support.h"
#include "standin_unit.h"
#include "wait_until.h"

namespace fs = std::filesystem;

namespace {

constexpr char16_t kBooks[] = u"\\SDMMC Card\\Books\\";
constexpr char16_t kDisk[] = u"\\이동식디스크\\";
// The page view's place in oztext.tpl.
constexpr int kViewLeft = 8, kViewTop = 50, kViewWidth = 722, kViewHeight = 356;

class OzTextTest : public oz::test::StandInUnit {
protected:
    void SetUp() override
    {
        StartUnit({OZ_SKINS_DIR, {{"\\NAND Flash\\OzText.exe", OZ_TEXT_PROGRAM}}, [](const fs::path& root) {
                       fs::copy(OZ_SOUNDS_DIR, root / "NAND Flash" / "Sound",
                                fs::copy_options::recursive | fs::copy_options::overwrite_existing);
                       for (const char* folder : {"SDMMC Card/Books", "이동식디스크"}) {
                           fs::create_directories(root / folder);
                           fs::copy(OZ_TEXT_DEMO_DIR, root / folder,
                                    fs::copy_options::recursive | fs::copy_options::overwrite_existing);
                       }
                   }});
    }

    // Starts the reader and waits until it told the shell it has loaded.
    HWND StartText(const std::u16string& argument = u"")
    {
        const size_t loads = Count("msg OZ:MSG:M_LOAD_COMPLETE 9 0");
        Start(u"\\NAND Flash\\OzText.exe", argument);
        WaitLoaded(9, loads + 1);
        return FindWindow(nullptr, u"OzText");
    }

    void Key(HWND window, WPARAM key)
    {
        PostMessage(window, RegisterWindowMessage(OZMSG_KEYDOWN), key, 0);
        Settle();
    }

    std::optional<uint32_t> StoredPage() { return Control().GetNumber(u"OZTEXT", u"page"); }

    // Whether the page view shows anything but its back colour.
    bool ViewShowsText()
    {
        const auto screen = Control().Screenshot();
        const uint16_t back = screen.At(kViewLeft + 1, kViewTop + 1);
        for (int y = kViewTop; y < kViewTop + kViewHeight; ++y)
            for (int x = kViewLeft; x < kViewLeft + kViewWidth; ++x)
                if (screen.At(x, y) != back) return true;
        return false;
    }

    // A reopened file is indexed on a worker while the reader's own thread waits idle, so the
    // unit can be idle before the page is back: wait for the page itself.
    template <class Condition>
    bool WaitFor(Condition condition)
    {
        return oz::test::WaitUntil(condition, {.limit = {}, .looks = 3000, .between = [this] { Settle(); }});
    }
    bool ViewComesBack()
    {
        return WaitFor([this] { return ViewShowsText(); });
    }

    void StoreFile(const std::u16string& path, uint32_t page)
    {
        ASSERT_TRUE(Control().SetString(u"OZTEXT", u"fileName", path));
        ASSERT_TRUE(Control().SetNumber(u"OZTEXT", u"page", page));
    }

    // Starts the reader on a stored book long enough that it is still being indexed when the
    // test's next message arrives, and returns once the indexing has begun.
    HWND StartIndexingABigBook(uint32_t page)
    {
        std::string big;
        for (int i = 0; i < 1000000; ++i) big += "line of a long book " + std::to_string(i) + "\n";
        std::ofstream(Root() / "SDMMC Card" / "Books" / "big.txt", std::ios::binary) << big;
        StoreFile(std::u16string(kBooks) + u"big.txt", page);
        Start(u"\\NAND Flash\\OzText.exe", u"");
        const HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(Control().WaitWindow("OzText")));
        Settle();
        // The start-up timer must have begun the indexing before the message comes: a timer is
        // taken only after the posted messages, and a message handled first would leave the load
        // to come after it. While the worker indexes, the reader's thread waits for messages:
        // the unit is idle.
        Control().ClockAdvance(1);
        Settle();
        return window;
    }
};

TEST_F(OzTextTest, LifeWithoutStoredFile)
{
    const HWND window = StartText();
    ASSERT_TRUE(window);
    EXPECT_EQ(Count("msg OZ:MSG:APP_EXECUTE 9 0"), 1u);
    EXPECT_FALSE(ViewShowsText());
    // A pop-up of its own, full screen, though it asked to be a child.
    EXPECT_EQ(GetWindowLong(window, GWL_STYLE) & (WS_CHILD | WS_POPUP), static_cast<LONG>(WS_POPUP));
    RECT r{};
    GetWindowRect(window, &r);
    EXPECT_EQ(r.right - r.left, 800);
    EXPECT_EQ(r.bottom - r.top, 480);
}

// The reader registers "OZ_COMMAND_MSG_BROADCAST" with its names at start (no program of the unit
// sends or handles it), as the unit's names show to a program that asks for them after it.
TEST_F(OzTextTest, TheReaderRegistersItsCommandBroadcastNameAtStart)
{
    const auto registered = [this] {
        auto asking = oz::test::RawClient::OfAnotherProcess(m_unit->Socket(), 4242);
        const auto names =
            asking.Call<oz::unit::MessageRegisterLearnReply>(oz::unit::MessageRegisterLearn{"OZ:MSG:KEYDOWN"});
        return std::any_of(names.known.begin(), names.known.end(),
                           [](const auto& name) { return name.name == "OZ_COMMAND_MSG_BROADCAST"; });
    };
    ASSERT_FALSE(registered()) << "before the reader";
    StartText();
    EXPECT_TRUE(registered());
}

TEST_F(OzTextTest, LifeStoredFileReopensAtItsPageAndClosingRunsOnce)
{
    StoreFile(std::u16string(kBooks) + u"사계절.txt", 2);
    const HWND window = StartText();
    ASSERT_TRUE(window);
    EXPECT_TRUE(ViewShowsText());
    Key(window, OZKEY_DOWN);
    Advance(1000);
    EXPECT_EQ(StoredPage(), 3u);

    PostMessage(window, WM_CLOSE, 0, 0);
    PostMessage(window, WM_CLOSE, 0, 0);
    Control().WaitWindow("OzText", true);
    Settle();
    EXPECT_EQ(Count("msg OZ:MSG:APP_EXIT 9 18446744073709551615"), 1u);
    EXPECT_EQ(Count("msg OZ:MSG:M_CLOSE_COMPLETE 9 0"), 1u);
    const auto log = oz::test::ReadLog(Root(), "OzMain");
    const auto exit =
        std::find_if(log.begin(), log.end(), [](const auto& e) { return e.what.starts_with("msg OZ:MSG:APP_EXIT"); });
    const auto done = std::find_if(log.begin(), log.end(),
                                   [](const auto& e) { return e.what.starts_with("msg OZ:MSG:M_CLOSE_COMPLETE"); });
    EXPECT_LT(exit - log.begin(), done - log.begin());
    EXPECT_EQ(StoredPage(), 3u);
}

TEST_F(OzTextTest, LifeSecondStartWithPathShowsThatFile)
{
    StoreFile(std::u16string(kBooks) + u"사계절.txt", 1);
    const HWND first = StartText();
    ASSERT_TRUE(first);
    const std::u16string other = std::u16string(kBooks) + u"seasons-utf8.txt";
    StartText(other);
    Control().WaitWindow("OzText");
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(Control().GetString(u"OZTEXT", u"fileName"), other);
    EXPECT_TRUE(ViewShowsText());
    // The new instance opens at the page the old one stored.
    EXPECT_EQ(StoredPage(), 1u);
}

TEST_F(OzTextTest, LifeSecondStartWithoutPathActivatesTheFirst)
{
    const HWND first = StartText();
    const size_t actives = Count("msg OZ:MSG:ACTIVE 9 0");
    const HANDLE second = Start(u"\\NAND Flash\\OzText.exe", u"");
    EXPECT_EQ(WaitForSingleObject(second, 30000), WAIT_OBJECT_0);
    Settle();
    EXPECT_EQ(Count("msg OZ:MSG:ACTIVE 9 0"), actives + 1);
    EXPECT_TRUE(IsWindow(first));
}

TEST_F(OzTextTest, LifeTemplateWithoutTheViewEndsTheStart)
{
    const fs::path tpl = Root() / "NAND Flash" / "skin" / "OzText" / "oztext.tpl";
    std::ifstream in(tpl, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // UTF-16 template: drop the line of custom 200.
    const std::string key = std::string("c\0u\0s\0t\0o\0m\0:\0", 14);
    size_t at = 0;
    for (size_t found = text.find(key); found != std::string::npos; found = text.find(key, found + 1)) {
        const size_t end = text.find(std::string("\n\0", 2), found);
        const std::string line = text.substr(found, end - found);
        if (line.find(std::string(",\0002\0000\0000\0,\0", 10)) != std::string::npos) {
            at = found;
            text.erase(found, end + 2 - found);
            break;
        }
    }
    ASSERT_NE(at, 0u) << "custom 200 found in the template";
    std::ofstream(tpl, std::ios::binary | std::ios::trunc) << text;

    const HANDLE process = Start(u"\\NAND Flash\\OzText.exe", u"");
    EXPECT_EQ(WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
    Settle();
    EXPECT_EQ(FindWindow(nullptr, u"OzText"), nullptr);
    EXPECT_EQ(Count("msg OZ:MSG:M_LOAD_COMPLETE 9 0"), 0u);
}

TEST_F(OzTextTest, PositionKeysAndTaps)
{
    StoreFile(std::u16string(kBooks) + u"사계절.txt", 0);
    const HWND window = StartText();
    Key(window, OZKEY_UP);
    EXPECT_EQ(StoredPage(), 0u) << "no page before the first";
    Key(window, OZKEY_DOWN);
    EXPECT_EQ(StoredPage(), 1u);
    // Page stores come at most once a second.
    Key(window, OZKEY_DOWN);
    EXPECT_EQ(StoredPage(), 1u);
    Advance(1000);
    EXPECT_EQ(StoredPage(), 2u);
    Advance(1000);
    Control().Tap(kViewLeft + 100, kViewTop + 20);
    Settle();
    EXPECT_EQ(StoredPage(), 1u) << "the upper half goes back";
    Advance(1000);
    Control().Tap(kViewLeft + 100, kViewTop + kViewHeight - 20);
    Settle();
    EXPECT_EQ(StoredPage(), 2u) << "the lower half goes on";
}

TEST_F(OzTextTest, PositionTapsClickOnlyWhenThePageTurns)
{
    std::ofstream(Root() / "SDMMC Card" / "Books" / "short.txt", std::ios::binary) << "one line\n";
    StoreFile(std::u16string(kBooks) + u"short.txt", 0);
    StartText();
    struct TapCase {
        const char* what;
        int y;
        bool clicks;
    };
    const int upper = kViewTop + 20, lower = kViewTop + kViewHeight - 20;
    const auto tapAll = [&](std::initializer_list<TapCase> cases) {
        for (const TapCase& c : cases) {
            SCOPED_TRACE(c.what);
            Control().SoundsHeard(true);
            Control().Tap(kViewLeft + 100, c.y);
            Settle();
            std::vector<std::string> heard;
            for (const auto& sound : Control().SoundsHeard(true)) heard.push_back(sound.source);
            EXPECT_EQ(heard, c.clicks ? std::vector<std::string>{"\\NAND Flash\\Sound\\ClickSound1.wav"}
                                      : std::vector<std::string>{});
        }
    };
    tapAll({{"one page: upper half", upper, false}, {"one page: lower half", lower, false}});

    StartText(std::u16string(kBooks) + u"사계절.txt");
    tapAll({{"first page: upper half", upper, false},
            {"first page: lower half", lower, true},
            {"second page: upper half", upper, true}});
    Advance(1000);
    EXPECT_EQ(StoredPage(), 0u);
}

TEST_F(OzTextTest, PositionMarginChangeKeepsTheFirstByteOnScreen)
{
    // One short line each: page k starts at line k x L.
    std::string lines;
    for (int i = 0; i < 3000; ++i) lines += "line " + std::to_string(i) + "\n";
    std::ofstream(Root() / "SDMMC Card" / "Books" / "lines.txt", std::ios::binary) << lines;
    StoreFile(std::u16string(kBooks) + u"lines.txt", 20);
    StartText();
    EXPECT_EQ(StoredPage(), 20u);
    Control().Tap(196, 446);  // options
    Control().WaitWindow("option");
    Settle();
    for (int i = 0; i < 10; ++i) {
        Control().Tap(480 + 256 + 24, 34 + 190 + 22);  // the upper and lower margin's +
        Advance(1000);                                 // apart, or two taps make a double click
    }
    Control().Tap(480 + 16 + 70, 34 + 348 + 29);  // OK
    Control().WaitWindow("option", true);
    Settle();
    EXPECT_EQ(Control().GetNumber(u"OZTEXT", u"top"), 15u);
    EXPECT_EQ(Control().GetNumber(u"OZTEXT", u"bottom"), 341u);
    // Fewer lines a page: the page that holds the old first byte lies further on, never back at
    // 0. The file is indexed again on the worker first.
    EXPECT_TRUE(WaitFor([this] { return StoredPage() != 20u; }));
    const auto page = StoredPage();
    ASSERT_TRUE(page);
    EXPECT_GT(*page, 20u);
}

// The page slider dragged past its right end shows page 99 × last / 100 (the slider reports 99
// there), and the lift keeps that page: the thumb snaps to the page's place, 98 here.
TEST_F(OzTextTest, PositionTheSliderDraggedPastItsEndKeepsItsPageWhenLifted)
{
    // One short line each, 15 lines a page: pages 0 to 186.
    std::string lines;
    for (int i = 0; i < 2800; ++i) lines += "line " + std::to_string(i) + "\n";
    std::ofstream(Root() / "SDMMC Card" / "Books" / "lines.txt", std::ios::binary) << lines;
    StartText(std::u16string(kBooks) + u"lines.txt");
    Advance(1000);
    // The slider lies from x 266 to 660 at y 424 to 468, its thumb (28 wide) at the left end.
    Control().Press(280, 446);
    Settle();
    for (const int x : {450, 650, 790}) {
        Control().Move(x, 446);
        Settle();
    }
    Advance(1000);
    EXPECT_EQ(StoredPage(), 184u) << "while dragged";
    const auto thumbAt = [this] {
        // The thumb's left edge: the first blue pixel of the row through the slider's middle
        // (the track is grey).
        const auto screen = Control().Screenshot();
        for (int x = 266; x < 660; ++x) {
            const uint16_t pixel = screen.At(x, 446);
            if ((pixel & 31) > (pixel >> 11) + 8) return x;
        }
        return -1;
    };
    Control().Release(790, 446);
    Settle();
    Advance(1000);
    EXPECT_EQ(StoredPage(), 184u) << "once lifted";
    EXPECT_EQ(thumbAt(), 266 + (394 - 28) * 98 / 100);
}

TEST_F(OzTextTest, PositionSurvivesSigkill)
{
    StoreFile(std::u16string(kBooks) + u"사계절.txt", 0);
    const HWND window = StartText();
    Key(window, OZKEY_DOWN);
    Advance(1000);
    Key(window, OZKEY_DOWN);
    Advance(1000);
    EXPECT_EQ(StoredPage(), 2u);
    TerminateProcess(m_processes.back(), 9);
    Control().WaitWindow("OzText", true);
    const HWND again = StartText();
    Key(again, OZKEY_DOWN);
    Advance(1000);
    EXPECT_EQ(StoredPage(), 3u) << "reopened at page 2";
}

TEST_F(OzTextTest, PositionTheStoredPageIsTheOneToComeBackTo)
{
    // Closed while the stored file is indexed again at the start: the page it was to show stays
    // stored.
    const HWND window = StartIndexingABigBook(3);
    PostMessage(window, WM_CLOSE, 0, 0);
    Control().WaitWindow("OzText", true);
    EXPECT_EQ(StoredPage(), 3u);
    const HWND again = StartText();
    Key(again, OZKEY_DOWN);
    Advance(1000);
    EXPECT_EQ(StoredPage(), 4u) << "reopened at page 3";
    PostMessage(again, WM_CLOSE, 0, 0);
    Control().WaitWindow("OzText", true);

    // A stored page past the end of another file: the first page is shown, and stored.
    std::ofstream(Root() / "SDMMC Card" / "Books" / "short.txt", std::ios::binary) << "one line\n";
    StartText(std::u16string(kBooks) + u"short.txt");
    EXPECT_EQ(StoredPage(), 0u);
}

TEST_F(OzTextTest, StorageCardOutEmptiesInReopensOneSecondLater)
{
    StoreFile(std::u16string(kBooks) + u"사계절.txt", 1);
    const HWND window = StartText();
    ASSERT_TRUE(ViewShowsText());
    Key(window, OZKEY_SD_OUT);
    EXPECT_FALSE(ViewShowsText());
    Key(window, OZKEY_SD_IN);
    EXPECT_FALSE(ViewShowsText());
    Advance(999);
    EXPECT_FALSE(ViewShowsText());
    Advance(1);
    EXPECT_TRUE(ViewComesBack());
    Key(window, OZKEY_DOWN);
    Advance(1000);
    EXPECT_EQ(StoredPage(), 2u) << "back at the stored page";
}

TEST_F(OzTextTest, StorageDiskOutEmptiesInReopensOrOpensTheChooser)
{
    StoreFile(std::u16string(kDisk) + u"사계절.txt", 1);
    const HWND window = StartText();
    ASSERT_TRUE(ViewShowsText());
    Key(window, OZKEY_USB_OUT);
    EXPECT_FALSE(ViewShowsText());
    Key(window, OZKEY_USB_IN);
    EXPECT_TRUE(ViewComesBack());
    // Gone with the disk: the chooser opens instead.
    Key(window, OZKEY_USB_OUT);
    fs::remove(Root() / "이동식디스크" / "사계절.txt");
    PostMessage(window, RegisterWindowMessage(OZMSG_KEYDOWN), OZKEY_USB_IN, 0);
    Control().WaitWindow("OzSelectDlg");
    // The chooser's wait animation steps on the unit clock while it lists the folder.
    bool idle = false;
    for (int i = 0; i < 100 && !idle; ++i) {
        Control().ClockAdvance(100);
        idle = Control().Idle(1000);
    }
    EXPECT_TRUE(idle);
}

TEST_F(OzTextTest, StorageCardPulledWhileIndexingEndsCleanly)
{
    // Indexing is still running when the key arrives, or has just ended: the end state is the
    // same either way.
    const HWND window = StartIndexingABigBook(0);
    PostMessage(window, RegisterWindowMessage(OZMSG_KEYDOWN), OZKEY_SD_OUT, 0);
    Settle();
    oz::test::WaitUntil(
        [&] { return Count("msg OZ:MSG:M_LOAD_COMPLETE 9 0") != 0; },
        {.limit = {}, .pause = std::chrono::milliseconds(50), .looks = 201, .between = [&] { Settle(); }});
    EXPECT_EQ(Count("msg OZ:MSG:M_LOAD_COMPLETE 9 0"), 1u);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_FALSE(ViewShowsText());
}

}  // namespace

namespace {

// The screen against text/OzText/tests/golden/<name>.png at zero tolerance.
void ExpectScreen(oz::unitctl::UnitControl& control, const std::string& name)
{
    const auto screen = control.Screenshot();
    EXPECT_TRUE(oz::test::MatchesReference(screen.pixels, screen.width, fs::path(OZTEXT_GOLDEN_DIR) / (name + ".png"),
                                           OZTEXT_FAILURE_DIR));
}

TEST_F(OzTextTest, DialogsReaderOptionAndColourMatchTheirReferences)
{
    StoreFile(std::u16string(kBooks) + u"사계절.txt", 0);
    StartText();
    ExpectScreen(Control(), "reader");

    Control().Tap(196, 446);  // button 103
    Control().WaitWindow("option");
    Settle();
    ExpectScreen(Control(), "option");

    Control().Tap(480 + 132 + 80, 34 + 52 + 20);  // the text colour field
    Control().WaitWindow("colorselect");
    Settle();
    ExpectScreen(Control(), "colour");
}

}  // namespace
