// The text reader's chooser on a headless unit: listing, navigation, activation, slider and the
// storage timers; and where the other programs' configurations differ.
#include <gtest/gtest.h>

#include "AppVocabulary.h"
#include "ChooserFixture.h"
#include "oz/base/utf.h"

using namespace chooser_test;
using Rows = std::vector<std::string>;

namespace {

// The names the kernel finds in a folder, in its order.
Rows FoundFolders(const std::string& folder)
{
    Rows names;
    WIN32_FIND_DATAW found{};
    // The folder is passed without a trailing backslash, so the pattern is folder\*.* with a
    // single separator.
    const std::u16string pattern = oz::ToUtf16(folder + "\\*.*");
    const HANDLE search = ::FindFirstFile(pattern.c_str(), &found);
    // A folder that cannot be searched yields an empty list, and no folder row is then expected.
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        // Only directory entries are kept, each bracketed as the chooser shows a folder row. Plain
        // files are skipped.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            names.push_back("[" + oz::ToUtf8(oz::WideView(found.cFileName)) + "]");
    } while (::FindNextFile(search, &found));
    ::FindClose(search);
    return names;
}

}  // namespace

// Folder rows keep the kernel's enumeration order, so the expectation is built from FoundFolders
// rather than sorted. File rows go by UTF-16 code unit: 'A' (0x41) before '[' (0x5B) before 'a'
// and 'b', and 가 (0xAC00) last. notes.text and readme are left out.
TEST_F(ChooserTest, ListsFoldersInFinderOrderThenTextFilesByCodeUnit)
{
    Lay({"SDMMC Card/Books/b.TXT", "SDMMC Card/Books/A.txt", "SDMMC Card/Books/a.txt", "SDMMC Card/Books/가.txt",
         "SDMMC Card/Books/notes.text", "SDMMC Card/Books/readme", "SDMMC Card/Books/[x].txt",
         "SDMMC Card/Books/zeta/one.txt", "SDMMC Card/Books/Alpha/one.txt", "SDMMC Card/Books/windows/one.txt",
         "SDMMC Card/Books/Temp/one.txt", "SDMMC Card/Books/my documents/one.txt", "SDMMC Card/Books/네트워크/one.txt",
         "SDMMC Card/Books/Program Files/one.txt", "SDMMC Card/Books/RECYCLED/one.txt"});
    Open(DirSelectConfig::ForText(), "\\SDMMC Card\\Books\\");

    const Shown shown = State();
    Rows expected{"[..]"};
    // Of the laid-out folders only zeta and Alpha are expected. The others, named like system
    // folders, must not appear.
    for (const auto& folder : FoundFolders("\\SDMMC Card\\Books"))
        if (folder == "[zeta]" || folder == "[Alpha]") expected.push_back(folder);
    for (const char* file : {"A.txt", "[x].txt", "a.txt", "b.TXT", "가.txt"}) expected.push_back(file);
    EXPECT_EQ(shown.rows, expected);
    // The selection opens on the parent row.
    EXPECT_EQ(shown.sel, 0);
    // The shown folder loses the trailing backslash that the start path carried.
    EXPECT_EQ(shown.folder, "\\SDMMC Card\\Books");
}

TEST_F(ChooserTest, RootHasNoParentRowAndHidesTheSystemFolders)
{
    // System-named folders sit at the root next to the card, so the listing has something to hide.
    Lay({"SDMMC Card/a.txt", "WINDOWS/x.txt", "Temp/x.txt", "Documents and Settings/x.txt",
         "응용 프로그램 데이터/x.txt"});
    // An empty start path opens the root, shown as a single backslash.
    Open(DirSelectConfig::ForText(), "");
    const Shown shown = State();
    EXPECT_EQ(shown.folder, "\\");
    ASSERT_FALSE(shown.rows.empty());
    // The root has no parent, so its first row is never "[..]".
    EXPECT_NE(shown.rows[0], "[..]");
    for (const auto& row : shown.rows)
        for (const char* hidden :
             {"[NAND Flash]", "[WINDOWS]", "[Temp]", "[Documents and Settings]", "[응용 프로그램 데이터]"})
            EXPECT_NE(row, hidden);
    // The card itself stays listed among the root's rows.
    EXPECT_NE(std::find(shown.rows.begin(), shown.rows.end(), "[SDMMC Card]"), shown.rows.end());
}

TEST_F(ChooserTest, ParentRowLeadsUpToTheCardAndThenToTheRoot)
{
    Lay({"SDMMC Card/Books/a.txt"});
    Open(DirSelectConfig::ForText(), "\\SDMMC Card\\Books\\");  // as the reader hands its folder over
    Key(OZKEY_OK);                                              // row 0 is "[..]"
    // OK on the parent row climbs one level. The card then lists its own parent row and Books, its
    // only folder.
    EXPECT_EQ(State().folder, "\\SDMMC Card");
    EXPECT_EQ(State().rows, (Rows{"[..]", "[Books]"}));
    // The selection is again on row 0, the parent row, so a second OK reaches the root.
    Key(OZKEY_OK);
    EXPECT_EQ(State().folder, "\\");
    // Climbing a level never ends the dialog.
    EXPECT_FALSE(Ended());
}

TEST_F(ChooserTest, DeletedStartFolderFallsBackToItsNearestListableParent)
{
    Lay({"SDMMC Card/Books/a.txt"});
    // The card holds Books and an empty folder, and the start folder "gone" does not exist.
    MakeFolder("SDMMC Card/empty");
    Open(DirSelectConfig::ForText(), "\\SDMMC Card\\gone\\");
    // The missing start folder falls back to the card that contains it.
    EXPECT_EQ(State().folder, "\\SDMMC Card");
}

TEST_F(ChooserTest, AFileNamedLikeAFolderRowIsStillAFile)
{
    Lay({"SDMMC Card/Books/[x].txt"});
    Open(DirSelectConfig::ForText(), "\\SDMMC Card\\Books");
    // Row 0 is the parent row, so one step down reaches the file whose name is bracketed like a
    // folder row.
    Key(OZKEY_DOWN);
    EXPECT_EQ(State().rows.at(1), "[x].txt");
    Key(OZKEY_OK);
    // OK returns IDOK with the full path, brackets kept as part of the file name, and enters no
    // folder.
    EXPECT_EQ(Result(), std::make_pair(INT_PTR{IDOK}, std::string("\\SDMMC Card\\Books\\[x].txt")));
}

TEST_F(ChooserTest, FirstTapSelectsAndASecondTapOnTheSameRowOpens)
{
    Lay({"SDMMC Card/a.txt", "SDMMC Card/b.txt", "SDMMC Card/c.txt", "SDMMC Card/d.txt", "SDMMC Card/e.txt"});
    Open(DirSelectConfig::ForText(), "\\SDMMC Card");  // [..], a, b, c, d, e
    // A tap on row 3 and then on row 5 only moves the selection each time, because each tap lands
    // on a different row.
    TapRow(3);
    TapRow(5);
    EXPECT_EQ(State().sel, 5);
    EXPECT_FALSE(Ended());
    Advance(1000);  // no double tap
    // A second later the already selected row is tapped again, and this opens it and returns its
    // path.
    TapRow(5);
    EXPECT_EQ(Result(), std::make_pair(INT_PTR{IDOK}, std::string("\\SDMMC Card\\e.txt")));
}

TEST_F(ChooserTest, AQuickDoubleTapOpensTheRow)
{
    Lay({"SDMMC Card/a.txt", "SDMMC Card/b.txt", "SDMMC Card/c.txt", "SDMMC Card/d.txt", "SDMMC Card/e.txt"});
    Open(DirSelectConfig::ForText(), "\\SDMMC Card");
    // The lowest row too, where the list box's own rows (without the skin's margin) end.
    TapRow(5);
    // Two taps on row 5 with no time between them count as a double tap and open e.txt.
    TapRow(5);
    EXPECT_EQ(Result(), std::make_pair(INT_PTR{IDOK}, std::string("\\SDMMC Card\\e.txt")));
}

TEST_F(ChooserTest, ATapOnAnotherRowOnlySelectsIt)
{
    Lay({"SDMMC Card/a.txt", "SDMMC Card/b.txt", "SDMMC Card/c.txt", "SDMMC Card/d.txt", "SDMMC Card/e.txt"});
    Open(DirSelectConfig::ForText(), "\\SDMMC Card");  // [..], a, b, c, d, e
    // Row 0 comes last, so a tap on the parent row after another row also only selects it and does
    // not climb.
    for (const int row : {1, 2, 3, 4, 5, 0}) {
        SCOPED_TRACE(row);
        TapRow(row);
        // ASSERT stops the loop at the first tap that would end the dialog.
        ASSERT_FALSE(Ended());
        EXPECT_EQ(State().sel, row);
        EXPECT_EQ(State().folder, "\\SDMMC Card");
        Advance(1000);  // no double tap
    }
}

TEST_F(ChooserTest, TapAndButtonsMoveTheSliderByTheirOwnArithmetic)
{
    Lay({"SDMMC Card/Books/a.txt", "SDMMC Card/Books/b.txt", "SDMMC Card/Books/c.txt", "SDMMC Card/Books/d.txt"});
    Open(DirSelectConfig::ForText(), "\\SDMMC Card\\Books");  // 5 rows
    // A tap on row 4 of 5 rows puts the slider at 80, which matches 4 × 100 / 5.
    TapRow(4);
    EXPECT_EQ(State().slider, 80);
    Key(OZKEY_UP);
    EXPECT_EQ(State().sel, 3);
    // UP to row 3 gives 75, which matches 3 × 100 / 4: the key divides by rows minus one where the
    // tap divided by the row count.
    EXPECT_EQ(State().slider, 75);
}

TEST_F(ChooserTest, DraggingTheSliderToItsEndSelectsTheRowBeforeTheLast)
{
    std::vector<std::string> files;
    // 49 files, 100.txt to 148.txt, plus the parent row make 50 rows.
    for (int i = 0; i < 49; ++i) files.push_back("SDMMC Card/Many/" + std::to_string(100 + i) + ".txt");
    Lay(files);
    Open(DirSelectConfig::ForText(), "\\SDMMC Card\\Many");  // 50 rows
    // The slider at its right end, as a drag leaves it, and its drag notice.
    OnChooser([](DirSelectDlg& chooser) {
        CSkinSlider* slider = chooser.m_pSkin->GetSlider(IDC_DIRSELECT_SLIDER);
        // The position is set directly, and the move notice is then sent as WM_COMMAND from the
        // slider's own window, as a drag would send it.
        slider->SetPos(100);
        chooser.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DIRSELECT_SLIDER, SKN_SLIDER_MOVE),
                            reinterpret_cast<LPARAM>(slider->GetSafeHwnd()));
    });
    // Position 100 selects row 48, not row 49, which is the last.
    EXPECT_EQ(State().sel, 48);
}

TEST_F(ChooserTest, EnteringAFolderPutsTheSliderBackAtItsFirstRow)
{
    Lay({"SDMMC Card/Books/a.txt", "SDMMC Card/Books/b.txt", "SDMMC Card/Books/Sub/c.txt"});
    struct Case {
        const char* what;
        DirSelectConfig config;
        int downs;  // to the row "[Sub]"
    };
    // The photo chooser needs two downs because its list has an extra first row before "[..]", as
    // the folder-chooser test below shows.
    const Case cases[] = {{"text", DirSelectConfig::ForText(), 1},
                          {"photo", DirSelectConfig::ForPhoto([] { return CString(u"\\SDMMC Card\\Books"); }), 2},
                          {"drawing", DirSelectConfig::ForDraw(), 1}};
    // Each case is copied so that its template can be overwritten.
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        c.config.strTemplate = u"\\NAND Flash\\skin\\OzText\\fileselect.TPL";
        Open(c.config, "\\SDMMC Card\\Books");
        for (int i = 0; i < c.downs; ++i) Key(OZKEY_DOWN);
        // The slider must have left 0 on the way down, or the reset checked below would prove
        // nothing.
        ASSERT_GT(State().slider, 0);
        // OK on a folder row enters that folder.
        Key(OZKEY_OK);
        const Shown shown = State();
        EXPECT_EQ(shown.folder, "\\SDMMC Card\\Books\\Sub");
        EXPECT_EQ(shown.sel, 0);
        // Entering a folder resets both the selection and the slider to the first row.
        EXPECT_EQ(shown.slider, 0);
        // Each case closes its chooser before the next one opens.
        Close();
    }
}

TEST_F(ChooserTest, TheSliderFollowsARealDragAndDrawsItsThumbWhereItStands)
{
    std::vector<std::string> files;
    for (int i = 0; i < 49; ++i) files.push_back("SDMMC Card/Many/" + std::to_string(100 + i) + ".txt");
    Lay(files);
    Open(DirSelectConfig::ForText(), "\\SDMMC Card\\Many");  // 50 rows
    // The slider of fileselect.TPL on the screen, and its thumb's rows at a position.
    constexpr int kLeft = 451 + 292, kTop = 42 + 110, kWidth = 46, kLength = 182, kThumb = 26;
    const auto thumbAt = [&](int position) {
        return Region(kLeft, kTop + (kLength - kThumb) * position / 100, kWidth, kThumb);
    };
    // The screen area at position 0 is kept as the picture the thumb should show wherever it
    // stands.
    const auto thumb = thumbAt(0);
    // The area at mid-length must differ at the start, or the later comparisons could pass with no
    // thumb drawn at all.
    EXPECT_NE(thumb, Region(kLeft, kTop + kLength / 2, kWidth, kThumb)) << "the thumb is drawn at the start";

    // The press lands 5 pixels into the slider, on the thumb at position 0.
    Control().Press(kLeft + kWidth / 2, kTop + 5);
    Settle();
    Control().Move(kLeft + kWidth / 2, kTop + kLength / 2);  // position 50
    Settle();
    // Position 50 over 50 rows selects row 24.
    EXPECT_EQ(State().sel, 24);
    EXPECT_EQ(State().slider, 50);
    EXPECT_EQ(thumbAt(50), thumb) << "the thumb follows the finger";
    // The thumb's picture has moved away from its starting place.
    EXPECT_NE(thumbAt(0), thumb);
    Control().Move(kLeft + kWidth / 2, kTop + kLength + 40);  // past the end
    Settle();
    // Released past the end, the slider stays at 100, which selects row 48 as in the dragging test
    // above.
    Control().Release(kLeft + kWidth / 2, kTop + kLength + 40);
    Settle();
    EXPECT_EQ(State().sel, 48);
    EXPECT_EQ(thumbAt(100), thumb);
    // A drag never ends the dialog.
    EXPECT_FALSE(Ended());
}

TEST_F(ChooserTest, StorageKeysListAgainAfterTheirTimers)
{
    Lay({"SDMMC Card/a/x.txt", "이동식디스크/a/y.txt", "SDMMC Card/Books/z.txt"});
    // The chooser starts on the second medium, not on the card.
    Open(DirSelectConfig::ForText(), "\\이동식디스크\\a");
    Key(OZKEY_SD_OUT);  // not the medium shown
    // Even after 5000 ms, the card's removal leaves this folder shown.
    Advance(5000);
    EXPECT_EQ(State().folder, "\\이동식디스크\\a");
    Key(OZKEY_USB_OUT);
    // USB removal goes to the root after exactly 2000 ms. At 1999 ms nothing has changed yet.
    Advance(1999);
    EXPECT_EQ(State().folder, "\\이동식디스크\\a");
    Advance(1);
    EXPECT_EQ(State().folder, "\\");

    // A card that comes in brings back the folder of the last file read.
    ASSERT_TRUE(Control().SetString(u"OZTEXT", u"fileName", u"\\SDMMC Card\\Books\\z.txt"));
    Key(OZKEY_SD_IN);
    // SD_IN waits 1000 ms before listing again.
    Advance(999);
    EXPECT_EQ(State().folder, "\\");
    Advance(1);
    EXPECT_EQ(State().folder, "\\SDMMC Card\\Books");

    Key(OZKEY_SD_OUT);
    // Removal of the card that is shown takes 5000 ms, longer than the USB timer.
    Advance(4999);
    EXPECT_EQ(State().folder, "\\SDMMC Card\\Books");
    Advance(1);
    EXPECT_EQ(State().folder, "\\");
}

TEST_F(ChooserTest, BackKeyCancels)
{
    Lay({"SDMMC Card/a.txt"});
    Open(DirSelectConfig::ForText(), "\\SDMMC Card");
    // BACK ends the dialog with IDCANCEL.
    Key(OZKEY_BACK);
    EXPECT_EQ(Result().first, IDCANCEL);
}

TEST_F(ChooserTest, ShowsAsTheReference)
{
    Lay({"SDMMC Card/Books/b.TXT", "SDMMC Card/Books/A.txt", "SDMMC Card/Books/가나다 이야기.txt",
         "SDMMC Card/Books/Poems/x.txt"});
    Open(DirSelectConfig::ForText(), "\\SDMMC Card\\Books");
    // The screen is compared against the stored reference named "chooser".
    EXPECT_TRUE(ScreenMatches("chooser"));
}

// ---- The other programs' configurations --------------------------------------------------------

TEST_F(ChooserTest, FolderChooserListsFoldersOnlyAndChoosesTheFolderShown)
{
    // The loose jpg must not be listed, because this chooser shows folders only.
    Lay({"SDMMC Card/PHOTO/a.jpg", "SDMMC Card/PHOTO/2008/b.jpg"});
    auto config = DirSelectConfig::ForPhoto([] { return CString(u"\\SDMMC Card\\PHOTO"); });
    config.strTemplate = u"\\NAND Flash\\skin\\OzText\\fileselect.TPL";
    Open(config, "\\SDMMC Card\\PHOTO");
    // An extra first row chooses the folder shown, followed by the parent row and the one
    // subfolder.
    EXPECT_EQ(State().rows, (Rows{"현재 디렉토리 선택", "[..]", "[2008]"}));
    // OK on that first row returns the shown folder itself with IDOK.
    Key(OZKEY_OK);
    EXPECT_EQ(Result(), std::make_pair(INT_PTR{IDOK}, std::string("\\SDMMC Card\\PHOTO")));
}

TEST_F(ChooserTest, VideoChooserReturnsTheRememberedPath)
{
    // notes.txt is expected to be left out, while both .avi and .MPG are listed.
    Lay({"SDMMC Card/V/clip.avi", "SDMMC Card/V/Clip.MPG", "SDMMC Card/V/notes.txt", "SDMMC Card/V/Movies/m.wmv"});
    auto config = DirSelectConfig::ForVideo();
    config.strTemplate = u"\\NAND Flash\\skin\\OzText\\fileselect.TPL";
    Open(config, "\\SDMMC Card\\V");
    // Code-unit order puts 'C' before 'c', so Clip.MPG comes before clip.avi.
    EXPECT_EQ(State().rows, (Rows{"[..]", "[Movies]", "Clip.MPG", "clip.avi"}));
    Key(OZKEY_DOWN);
    Key(OZKEY_DOWN);
    Key(OZKEY_DOWN);
    // Three downs reach clip.avi on row 3.
    Key(OZKEY_OK);
    EXPECT_EQ(Result(), std::make_pair(INT_PTR{IDOK}, std::string("\\SDMMC Card\\V\\clip.avi")));
}

TEST_F(ChooserTest, DrawingChooserOpensAtTheCardAndTellsFilesByTheFolderRows)
{
    // A memo whose name begins with a bracket, like a folder row.
    Lay({"SDMMC Card/[note].emf", "SDMMC Card/memo.EMF"});
    auto config = DirSelectConfig::ForDraw();
    config.strTemplate = u"\\NAND Flash\\skin\\OzText\\fileselect.TPL";
    // With an empty start path this chooser opens at the card rather than at the root.
    Open(config, "");
    const Shown shown = State();
    EXPECT_EQ(shown.folder, "\\SDMMC Card");
    // .emf is listed in either case.
    EXPECT_EQ(shown.rows, (Rows{"[..]", "[note].emf", "memo.EMF"}));
    Key(OZKEY_DOWN);
    Key(OZKEY_OK);  // "[note].emf" lies past the folder rows: a memo, not a folder
    EXPECT_EQ(Result(), std::make_pair(INT_PTR{IDOK}, std::string("\\SDMMC Card\\[note].emf")));
}

TEST_F(ChooserTest, DrawingChooserWithoutACardShowsOnlyTheParentRowWhichLeadsToTheRoot)
{
    auto config = DirSelectConfig::ForDraw();
    config.strTemplate = u"\\NAND Flash\\skin\\OzText\\fileselect.TPL";
    Open(config, "");
    const Shown shown = State();
    EXPECT_EQ(shown.folder, "\\SDMMC Card") << "no fall back to a parent";
    // With no card laid out, only the parent row is shown.
    EXPECT_EQ(shown.rows, (Rows{"[..]"}));
    Key(OZKEY_OK);
    // That row climbs to the root.
    EXPECT_EQ(State().folder, "\\");
    Key(OZKEY_BACK);
    // BACK at the root cancels.
    EXPECT_EQ(Result().first, INT_PTR{IDCANCEL});
}
