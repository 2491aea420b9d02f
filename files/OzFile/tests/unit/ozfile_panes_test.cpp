// OzFile's panes and commands on a headless unit with the real shell: opening by kind, the
// delete question answered by keys, what a listing hides, the double-tap guard, the start from
// the shell's extra menu, a start without its background picture and what the shell hears over
// OzFile's life, the folder history, the
// folder caption scrolling on the unit clock.
#include <atomic>
#include <thread>

#include "fake_shell.h"
#include "ozfile_unit.h"

namespace {

using namespace ozfile::test;

// The home menu's extra button and the extra menu's file manager item (the generated skins).
constexpr POINT kExtraButton{594, 332}, kExtraFileItem{295, 147};

TEST_F(OzFileUnit, OpensEachKindThroughItsViewerAndRefusesTheRest)
{
    struct Case {
        const char* name;
        const char* viewer;  // nullptr: not supported, nothing reaches the shell
    };
    const Case cases[] = {
        {"note.txt", "OzText"},
        {"song.mp3", "OzAudio"},
        {"PIC.JPG", "OzPhoto"},
        {"memo0.emf", "OzDraw"},
        {"photo.jpeg", nullptr},
        // "\이동식디스크\k5\" and this name make 261 units: more than the request's block holds.
        {"long", nullptr},
    };
    const std::string longName = std::string(246, 'l') + ".txt";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = i == 5 ? longName : cases[i].name;
        fs::create_directories(Disk() / ("k" + std::to_string(i)));
        Write("k" + std::to_string(i) + "/" + name, "x");
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string name = i == 5 ? longName : cases[i].name;
        StartFile();
        Tap(kOpenLeft);
        Down(kLeftDown, static_cast<int>(i) + 2);  // after "[..]" and "[backup]"
        Tap(kOpenLeft);
        ASSERT_EQ(Caption(5000), u"\\이동식디스크\\k" + oz::ToUtf16(std::to_string(i)));
        Down(kLeftDown, 1);
        const size_t mark = m_shell->LogSize();
        Tap(kOpenLeft);
        if (cases[i].viewer) {
            EXPECT_TRUE(m_shell->WaitLogged(
                cases[i].viewer, "start \"\\이동식디스크\\k" + std::to_string(i) + "\\" + name + "\"", mark, 1));
        } else {
            AnswerBox();
            EXPECT_TRUE(m_shell->LogSince(mark).empty());
            EXPECT_EQ(m_shell->AppState(), u"0;8;");
        }
        m_shell->Reset();
    }
}

TEST_F(OzFileUnit, TheDeleteQuestionIsAnsweredByKeys)
{
    fs::create_directories(Disk() / "backup" / "del");
    for (const char* name : {"a1.txt", "a2.txt", "a3.txt"}) Write(std::string("backup/del/") + name, "x");
    StartFile();
    Tap(kOpenLeft);
    Down(kLeftDown, 1);
    Tap(kOpenLeft);
    Down(kLeftDown, 1);
    Tap(kOpenLeft);
    ASSERT_EQ(Caption(5000), u"\\이동식디스크\\backup\\del");
    // Without a box, OK is no command of OzFile's.
    ::PostMessage(File(), KeyMessage(), OZKEY_OK, 0);
    ASSERT_TRUE(m_shell->Control().Idle());
    EXPECT_EQ(::FindWindow(nullptr, u"OzMessage"), nullptr);

    Down(kLeftDown, 3);  // a3.txt, the last row
    ASSERT_EQ(Caption(5002).substr(0, 3), u"a3 ");
    // Back answers the question alone: OzFile stays and so does the file.
    Tap(kDeleteLeft);
    AnswerBox(OZKEY_BACK);
    ASSERT_NE(File(), nullptr);
    EXPECT_TRUE(fs::exists(Disk() / "backup" / "del" / "a3.txt"));
    // OK deletes; the selection moves to the row before, as the list is shorter.
    Tap(kDeleteLeft);
    AnswerBox(OZKEY_OK);
    EXPECT_TRUE(m_shell->WaitUntil([&] { return !fs::exists(Disk() / "backup" / "del" / "a3.txt"); }, 20));
    Tap(kLeftUp);  // from a2.txt, now the last row
    EXPECT_EQ(Caption(5002).substr(0, 3), u"a1 ");
    EXPECT_TRUE(fs::exists(Disk() / "backup" / "del" / "a1.txt"));
}

TEST_F(OzFileUnit, ListingsHideExcludedFoldersAtAnyLevelAndAnUnreadableFolderShowsOnlyItsParent)
{
    const fs::path backup = Disk() / "backup";
    for (const char* folder : {"Windows", "recycled", "Program Files", "keep/temp", "keep/My Documents"})
        fs::create_directories(backup / folder);
    // A name the unit's paths cannot hold: listed, but no path reaches into it.
    fs::create_directories(backup / "bad:name" / "inside");
    Write("backup/z.txt", "z");
    Write("backup/keep/y.txt", "y");
    // Listed too, with the size and time the listing found: its name makes no path either.
    Write("backup/keep/x:y.txt", "xyz");
    fs::last_write_time(backup / "keep" / "x:y.txt", fs::last_write_time(backup / "keep" / "y.txt"));
    StartFile();
    Tap(kOpenLeft);
    Down(kLeftDown, 1);
    Tap(kOpenLeft);
    ASSERT_EQ(Caption(5000), u"\\이동식디스크\\backup");
    // "[..]", "[bad:name]", "[keep]", z.txt and nothing more.
    const std::u16string rows[] = {u"Folder", u"Folder", u"z 1Byte", u"z 1Byte"};
    for (const std::u16string& row : rows) {
        Down(kLeftDown, 1);
        EXPECT_EQ(Caption(5002).substr(0, row.size()), row);
    }
    Tap(kLeftUp);  // "[keep]"
    Tap(kOpenLeft);
    ASSERT_EQ(Caption(5000), u"\\이동식디스크\\backup\\keep");
    Down(kLeftDown, 1);
    const std::u16string unreachable = Caption(5002);
    Down(kLeftDown, 1);
    const std::u16string reachable = Caption(5002);
    EXPECT_EQ(reachable.substr(0, 7), u"y 1Byte") << "temp and My Documents are hidden in a subfolder too";
    EXPECT_EQ(unreachable, u"x:y 3Byte" + reachable.substr(7));

    Down(kLeftUp, 2);
    Tap(kOpenLeft);  // back up
    ASSERT_EQ(Caption(5000), u"\\이동식디스크\\backup");
    Down(kLeftDown, 1);
    Tap(kOpenLeft);
    ASSERT_EQ(Caption(5000), u"\\이동식디스크\\backup\\bad:name");
    Down(kLeftDown, 1);
    EXPECT_EQ(Caption(5002), u"") << "no row but the parent's";
    Tap(kOpenLeft);  // the parent row is the one selected
    EXPECT_EQ(Caption(5000), u"\\이동식디스크\\backup");
}

TEST_F(OzFileUnit, TheHistoryGrowsByEnteringShrinksByTheParentRowAndAStorageChangeResetsIt)
{
    fs::create_directories(Disk() / "backup" / "inner" / "deep");
    StartFile();
    // Each listing selects row 0: the storage list's first medium, then "[..]"; row 1 is the
    // only folder of each level.
    Tap(kOpenLeft);
    for (int level = 0; level < 3; ++level) {
        Down(kLeftDown, 1);
        Tap(kOpenLeft);
    }
    ASSERT_EQ(Caption(5000), u"\\이동식디스크\\backup\\inner\\deep");
    for (const std::u16string folder :
         {u"\\이동식디스크\\backup\\inner", u"\\이동식디스크\\backup", u"\\이동식디스크", u"\\"}) {
        Tap(kOpenLeft);
        EXPECT_EQ(Caption(5000), folder) << "\"[..]\" climbs one level at a time";
    }

    // Deep in both panes, then the card comes in: both show the storage list, and "[..]" of the
    // next medium entered leads back to it, not to the folders of before.
    Tap(kOpenLeft);
    Down(kLeftDown, 1);
    Tap(kOpenLeft);
    Tap(kOpenRight);
    Down(kRightDown, 1);
    Tap(kOpenRight);
    ASSERT_EQ(Caption(5000), u"\\이동식디스크\\backup");
    ASSERT_EQ(Caption(5001), u"\\이동식디스크\\backup");
    m_shell->Control().BoardInput(oz::unit::board::kBoardSdCard, true);
    ASSERT_TRUE(m_shell->WaitUntil([&] { return Caption(5000) == u"\\" && Caption(5001) == u"\\"; }, 20));
    for (const auto& [open, caption] : {std::pair{kOpenLeft, 5000}, std::pair{kOpenRight, 5001}}) {
        Tap(open);
        ASSERT_EQ(Caption(caption), u"\\SDMMC Card");
        Tap(open);
        EXPECT_EQ(Caption(caption), u"\\");
    }
}

// The folder caption of a folder too long for it, on the screen: 5 pixels further every 200 ms
// of the unit clock while OzFile is the active window, still while another program's is.
TEST_F(OzFileUnit, ALongCaptionScrollsFivePixelsPer200MsAndStopsWhileOzFileIsInactive)
{
    const std::string name = "a folder with a name far too long for the caption above its pane";
    fs::create_directories(Disk() / name);
    Write(name + "/x.txt", "x");
    StartFile();
    Tap(kOpenLeft);
    Down(kLeftDown, 1);  // "[a folder ...]", before "[backup]"
    Tap(kOpenLeft);
    ASSERT_EQ(Caption(5000), u"\\이동식디스크\\" + oz::ToUtf16(name));
    // The caption's place (data/skins/OzFile.skin).
    constexpr RECT kCaption{22, 58, 326, 84};
    const auto shown = [&] {
        EXPECT_TRUE(m_shell->Control().Idle());
        return m_shell->Control().Screenshot();
    };
    // Whether `later` shows `earlier` moved left by `dx` pixels.
    const auto movedBy = [&](const oz::unitctl::ScreenPixels& earlier, const oz::unitctl::ScreenPixels& later, int dx) {
        for (int y = kCaption.top; y < kCaption.bottom; ++y)
            for (int x = kCaption.left; x + dx < kCaption.right; ++x)
                if (later.At(x, y) != earlier.At(x + dx, y)) return false;
        return true;
    };
    const auto step = [&] {
        m_shell->Control().ClockAdvance(200);
        return shown();
    };
    auto before = shown();
    for (int i = 0; i < 3; ++i) {
        const auto after = step();
        EXPECT_FALSE(movedBy(before, after, 0)) << "step " << i << ": the caption stood still";
        EXPECT_TRUE(movedBy(before, after, 5)) << "step " << i;
        before = after;
    }

    // A window of another program takes the activation: the caption stands. (OzFile's own
    // boxes never take it.)
    // Its thread waits in its loop, so that the unit can be idle.
    std::atomic<HWND> other{nullptr};
    std::thread program([&] {
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (message == WM_DESTROY) ::PostQuitMessage(0);
            return ::DefWindowProc(window, message, wParam, lParam);
        };
        windowClass.lpszClassName = u"OzFileTestOther";
        ::RegisterClass(&windowClass);
        const HWND window = ::CreateWindowEx(0, u"OzFileTestOther", u"other", WS_POPUP | WS_VISIBLE, 700, 0, 10, 10,
                                             nullptr, nullptr, nullptr, nullptr);
        ::SetForegroundWindow(window);
        other = window;
        MSG msg;
        while (window && ::GetMessage(&msg, nullptr, 0, 0) > 0) ::DispatchMessage(&msg);
    });
    ASSERT_TRUE(m_shell->WaitUntil([&] { return other.load() != nullptr; }));
    // The caption's next paint draws the text from its start, and that picture stays.
    const auto parked = step();
    EXPECT_FALSE(movedBy(before, parked, 5));
    before = parked;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(movedBy(before, step(), 0)) << "step " << i << " while inactive";
    ::SetForegroundWindow(File());
    before = shown();
    const auto after = step();
    ::PostMessage(other, WM_CLOSE, 0, 0);
    program.join();
    EXPECT_FALSE(movedBy(before, after, 0)) << "active again, it scrolls again";
}

TEST_F(OzFileUnit, TwoDoubleTapsWithinHalfASecondOpenOnce)
{
    fs::create_directories(Disk() / "backup" / "inner");
    StartFile();
    Tap(kOpenLeft);
    ASSERT_EQ(Caption(5000), u"\\이동식디스크");
    // Row 1 ("[backup]", and "[inner]" once inside): four taps at one place and one time make
    // two double taps.
    const POINT row1{170, 139};
    m_shell->Control().ClockAdvance(600);
    for (int i = 0; i < 4; ++i) m_shell->Control().Tap(row1.x, row1.y);
    ASSERT_TRUE(m_shell->Control().Idle());
    EXPECT_EQ(Caption(5000), u"\\이동식디스크\\backup");
    // Once the guard's half second is over, a double tap opens again.
    m_shell->Control().ClockAdvance(600);
    ASSERT_TRUE(m_shell->Control().Idle());
    for (int i = 0; i < 2; ++i) m_shell->Control().Tap(row1.x, row1.y);
    ASSERT_TRUE(m_shell->Control().Idle());
    EXPECT_EQ(Caption(5000), u"\\이동식디스크\\backup\\inner");
}

TEST_F(OzFileUnit, StartsFromTheExtraMenu)
{
    m_shell->Control().Tap(kExtraButton.x, kExtraButton.y);
    ASSERT_TRUE(m_shell->WaitWindow(u"extra"));
    ASSERT_TRUE(m_shell->Control().Idle());
    m_shell->Control().Tap(kExtraFileItem.x, kExtraFileItem.y);
    ASSERT_TRUE(m_shell->WaitWindow(u"OzFile", false, 1));
    ASSERT_TRUE(m_shell->WaitUntil([&] { return m_shell->AppState() == u"0;8;"; }, 1));
    EXPECT_TRUE(m_shell->WaitUntil([&] { return Caption(5000) == u"\\" && Caption(5001) == u"\\"; }, 1));
}

// Against a recording "OzMain", in the order the shell's stack depends on: the run at the first
// paint, the load once the skin is in, the raise by a second start, then one exit (-1) and one
// completion at the close: the captions' teardown before them must not bring the program down.
TEST(OzFileStart, TheShellHearsTheRunTheLoadARaiseAndOneCloseInOrder)
{
    ShellUnit unit(oz::test::kNoPrograms);
    unit.LayAt("\\NAND Flash\\OzFile.exe", OZFILE_PROGRAM);
    oz::test::FakeShell shell;
    const HANDLE first = unit.StartDirect("OzFile");
    ASSERT_NE(first, nullptr);
    const auto loaded = [&] { return oz::test::Names(shell.Messages()).size() >= 2; };
    ASSERT_TRUE(unit.WaitUntil(loaded, 1));
    const HANDLE second = unit.StartDirect("OzFile");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(::WaitForSingleObject(second, 20000), static_cast<DWORD>(WAIT_OBJECT_0));
    ASSERT_TRUE(unit.Control().Idle());
    ::PostMessage(::FindWindow(nullptr, u"OzFile"), KeyMessage(), OZKEY_BACK, 0);
    EXPECT_EQ(::WaitForSingleObject(first, 20000), static_cast<DWORD>(WAIT_OBJECT_0));
    const auto heard = shell.Messages();
    ASSERT_EQ(oz::test::Names(heard),
              (std::vector<std::string>{"APP_EXECUTE", "M_LOAD_COMPLETE", "ACTIVE", "APP_EXIT", "M_CLOSE_COMPLETE"}));
    for (const auto& message : heard) EXPECT_EQ(message.wParam, static_cast<WPARAM>(APP_FILE)) << message.name;
    EXPECT_EQ(heard[3].lParam, static_cast<LPARAM>(-1));
}

// Against a recording "OzMain": the real shell would drop the program from its stack anyway,
// once it sees no window, and hide whether OzFile said it had ended.
TEST(OzFileStart, AMissingBackgroundPictureEndsTheStartWithTheMessageAndTheExitReport)
{
    ShellUnit unit(oz::test::kNoPrograms);
    unit.LayAt("\\NAND Flash\\OzFile.exe", OZFILE_PROGRAM);
    fs::remove(unit.Root() / "NAND Flash" / "skin" / "OzFile" / "img" / "filem_N_bg.jpg");
    oz::test::FakeShell shell;
    std::u16string path = u"\\NAND Flash\\OzFile.exe";
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(
        ::CreateProcess(path.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &process));
    ::CloseHandle(process.hThread);
    ASSERT_TRUE(unit.WaitWindow(u"OzMessage", false, 1));
    EXPECT_EQ(::FindWindow(nullptr, u"OzFile"), nullptr);
    ::PostMessage(::FindWindow(nullptr, u"OzMessage"), WM_CLOSE, 0, 0);
    EXPECT_EQ(::WaitForSingleObject(process.hProcess, 20000), static_cast<DWORD>(WAIT_OBJECT_0));
    ::CloseHandle(process.hProcess);
    const auto heard = shell.Messages();
    ASSERT_EQ(oz::test::Names(heard), std::vector<std::string>{"APP_EXIT"});
    EXPECT_EQ(heard[0].wParam, static_cast<WPARAM>(APP_FILE));
    EXPECT_EQ(heard[0].lParam, static_cast<LPARAM>(-1));
}

}  // namespace
