// OzFile's panes and commands on a headless unit with the real shell: opening by kind, the
// delete question answered by keys, what a listing hides, the double-tap guard, the start from
// the shell's extra menu and a start without its background picture.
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
            EXPECT_TRUE(m_shell->WaitLogged(cases[i].viewer,
                                            "start \"\\이동식디스크\\k" + std::to_string(i) + "\\" + name + "\"", mark, 1));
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
    Down(kLeftDown, 2);
    EXPECT_EQ(Caption(5002).substr(0, 7), u"y 1Byte") << "temp and My Documents are hidden in a subfolder too";

    Tap(kLeftUp);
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

// Against a recording "OzMain": the real shell would drop the program from its stack anyway,
// once it sees no window, and hide whether OzFile said it had ended.
TEST(OzFileStart, AMissingBackgroundPictureEndsTheStartWithTheMessageAndTheExitReport)
{
    ShellUnit unit(ozmain::test::kNoPrograms);
    unit.LayAt("\\NAND Flash\\OzFile.exe", OZFILE_PROGRAM);
    fs::remove(unit.Root() / "NAND Flash" / "skin" / "OzFile" / "img" / "filem_N_bg.jpg");
    oz::standin::FakeShell shell;
    std::u16string path = u"\\NAND Flash\\OzFile.exe";
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(::CreateProcess(path.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &process));
    ::CloseHandle(process.hThread);
    ASSERT_TRUE(unit.WaitWindow(u"OzMessage", false, 1));
    EXPECT_EQ(::FindWindow(nullptr, u"OzFile"), nullptr);
    ::PostMessage(::FindWindow(nullptr, u"OzMessage"), WM_CLOSE, 0, 0);
    EXPECT_EQ(::WaitForSingleObject(process.hProcess, 20000), static_cast<DWORD>(WAIT_OBJECT_0));
    ::CloseHandle(process.hProcess);
    const auto heard = shell.Messages();
    ASSERT_EQ(oz::standin::Names(heard), std::vector<std::string>{"APP_EXIT"});
    EXPECT_EQ(heard[0].wParam, static_cast<WPARAM>(APP_FILE));
    EXPECT_EQ(heard[0].lParam, static_cast<LPARAM>(-1));
}

}  // namespace
