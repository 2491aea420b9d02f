// OzAudio's play list over a fixture tree on a private unit: the root list and what it hides,
// folders before files, the audio filter, stored paths (with a file, ending in "\", missing),
// the history and "[..]", the selection's second tap and the slider's percent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AudioExplorer.h"
#include "BrowsingFixture.h"
#include "PlayerDisplays.h"

namespace fs = std::filesystem;

namespace {

class ExplorerTest : public ::testing::Test {
protected:
    // The fixture takes the skin's list and slider description, then the folders and files to
    // create under the unit's root.
    ExplorerTest()
        : m_on(
              {_T("OzAudio"), _T("\\NAND Flash\\skin\\OzAudio"), CRect(100, 50, 500, 400), 2012,
               CRect(510, 50, 530, 400), 2013},
              {"NAND Flash", "Windows", "temp", "Recycled", "이동식디스크/음악", "SDMMC Card/AUDIO/A1",
               "SDMMC Card/AUDIO/B2", "SDMMC Card/AUDIO/C3", "SDMMC Card/Two", "SDMMC Card/One"},
              {"SDMMC Card/AUDIO/a.mp3", "SDMMC Card/AUDIO/b.Mp3", "SDMMC Card/AUDIO/c.mp3", "SDMMC Card/AUDIO/d.wma",
               "SDMMC Card/AUDIO/노래.mp3", "SDMMC Card/AUDIO/song.mp3.txt", "SDMMC Card/AUDIO/OzAudio.lst",
               "SDMMC Card/AUDIO/cover.jpg", "SDMMC Card/Two/x.mp3", "SDMMC Card/Two/y.mp3", "SDMMC Card/One/only.wma"})
    {
        // The label is a child of the fixture's host window, and the explorer is bound to the
        // fixture's list and slider before any test runs.
        EXPECT_TRUE(m_label.Create(nullptr, _T(""), WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), &m_on.host, 2104));
        m_explorer.SetListBox(&m_list);
        m_explorer.SetScrollSlider(&m_slider);
        m_explorer.SetFolderLabel(&m_label);
    }
    ~ExplorerTest() override { m_label.DestroyWindow(); }

    std::vector<std::u16string> Rows() { return m_on.Rows(); }
    std::vector<std::u16string> History()
    {
        std::vector<std::u16string> history;
        for (int i = 0; i < m_explorer.GetHistory().GetSize(); ++i) history.emplace_back(m_explorer.GetHistory()[i]);
        return history;
    }
    std::u16string Selected() { return std::u16string(m_explorer.GetSelectedPath()); }

    oz::test::BrowsingFixture m_on;
    oz::test::TestUnit& m_unit = m_on.unit;
    CSkinListBox& m_list = m_on.list;
    CSkinSlider& m_slider = m_on.slider;
    CScrollLabel m_label;
    CAudioExplorer m_explorer;
};

// The test expects the hidden system folders to vanish case-blind ("temp", "Windows" and the
// rest), leaving the two media with no "[..]" row.
TEST_F(ExplorerTest, TheRootHidesSystemFoldersAndHasNoUpRow)
{
    EXPECT_TRUE(m_explorer.ShowRoot());
    const auto rows = Rows();
    EXPECT_EQ(rows, (std::vector<std::u16string>{u"[SDMMC Card]", u"[이동식디스크]"}));
    EXPECT_EQ(m_explorer.GetFolderCount(), 2);
    EXPECT_EQ(std::u16string(m_label.GetText()), u"\\");
    EXPECT_EQ(History(), (std::vector<std::u16string>{u""}));
    EXPECT_TRUE(m_explorer.IsOnSDCard()) << "the root list counts for both media";
    EXPECT_TRUE(m_explorer.IsOnRemovableDisk());
    EXPECT_TRUE(m_explorer.IsExcludedFolder(_T("Program Files")));
    EXPECT_TRUE(m_explorer.IsExcludedFile(_T("ozvideo.lst")));
    EXPECT_FALSE(m_explorer.IsExcludedFile(_T("ozvideo.lst.mp3")));
}

TEST_F(ExplorerTest, FoldersComeFirstThenTheAudioFiles)
{
    // The trace is "SDMMC Card\", then "SDMMC Card\AUDIO\", leaving "c.mp3" to select. The .txt,
    // .lst and .jpg files are dropped, so nine rows remain.
    ASSERT_TRUE(m_explorer.OpenPath(_T("SDMMC Card\\AUDIO\\c.mp3")));
    EXPECT_EQ(History(), (std::vector<std::u16string>{u"", u"SDMMC Card\\", u"SDMMC Card\\AUDIO\\"}));
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"[..]", u"[A1]", u"[B2]", u"[C3]", u"a.mp3", u"b.Mp3", u"c.mp3",
                                                   u"d.wma", u"노래.mp3"}));
    EXPECT_EQ(m_explorer.GetFolderCount(), 4);
    EXPECT_EQ(m_explorer.GetCurSel(), 6) << "the stored file is selected";
    EXPECT_EQ(Selected(), u"SDMMC Card\\AUDIO\\c.mp3");
    EXPECT_EQ(m_explorer.GetSelectedFileType(), 3);
    // c.mp3 is row 6 of 9, so the percent is 6 * 100 / (9 - 1) = 75.
    EXPECT_EQ(m_slider.GetPos(), 6 * 100 / 8);
    EXPECT_EQ(std::u16string(m_label.GetText()), u"SDMMC Card\\AUDIO\\");
    EXPECT_TRUE(m_explorer.IsOnSDCard());
    EXPECT_FALSE(m_explorer.IsOnRemovableDisk());

    // Row 0 is "[..]"; the first file after it is a.mp3, at row 4.
    m_explorer.SetCurSel(0);
    EXPECT_EQ(m_explorer.FindNextFileRow(), 4);
    EXPECT_TRUE(m_explorer.IsSelectedFolder());
    EXPECT_EQ(m_explorer.GetSelectedFileType(), -1);
    EXPECT_EQ(Selected(), u"SDMMC Card\\AUDIO\\") << "[..] holds the folder being listed";
    m_explorer.SetCurSel(8);
    EXPECT_EQ(m_explorer.FindNextFileRow(), 0) << "no file after the last";
    // A row past the items has no item, so the path is empty and it is not a folder.
    m_explorer.SetCurSel(20);
    EXPECT_EQ(Selected(), u"");
    EXPECT_FALSE(m_explorer.IsSelectedFolder());
}

TEST_F(ExplorerTest, StoredPathsAndTheHistory)
{
    struct Case {
        const char16_t* path;
        std::vector<std::u16string> history;
        std::u16string selected;
    };
    // Each case gives the history and the path of the selected row. An unmatched or leftover name
    // selects row 0, which is "[..]" in a folder or "[SDMMC Card]" at the root.
    const Case cases[] = {
        // A folder stored with its "\" is entered once: "[..]" leads to its parent.
        {u"SDMMC Card\\AUDIO\\", {u"", u"SDMMC Card\\", u"SDMMC Card\\AUDIO\\"}, u"SDMMC Card\\AUDIO\\"},
        {u"SDMMC Card\\AUDIO", {u"", u"SDMMC Card\\", u"SDMMC Card\\AUDIO"}, u"SDMMC Card\\AUDIO"},
        // A file not in the folder: row 0.
        {u"SDMMC Card\\Two\\gone.mp3", {u"", u"SDMMC Card\\", u"SDMMC Card\\Two\\"}, u"SDMMC Card\\Two\\"},
        // The deepest folder that exists.
        {u"SDMMC Card\\Gone\\x\\y.mp3", {u"", u"SDMMC Card\\"}, u"SDMMC Card\\"},
        {u"Nowhere\\y.mp3", {u""}, u"\\SDMMC Card"},
        {u"\\SDMMC Card\\Two\\y.mp3", {u"", u"SDMMC Card\\", u"SDMMC Card\\Two\\"}, u"SDMMC Card\\Two\\y.mp3"},
    };
    // Init before each case so no recorded row or earlier history carries over.
    for (const Case& c : cases) {
        m_explorer.Init();
        m_explorer.OpenPath(c.path);
        EXPECT_EQ(History(), c.history) << oz::ToUtf8(c.path);
        EXPECT_EQ(Selected(), c.selected) << oz::ToUtf8(c.path);
    }

    // "[..]" goes up to "SDMMC Card\"; row 3 is then "[Two]". Three GoUps then pop Two, then
    // "SDMMC Card\", and then the root, and ShowRoot restarts the history as "".
    m_explorer.Init();
    m_explorer.OpenPath(_T("SDMMC Card\\AUDIO\\"));
    m_explorer.SetCurSel(0);
    EXPECT_FALSE(m_explorer.OpenSelected()) << "[..] goes up";
    EXPECT_EQ(m_explorer.GetCurrentFolder(), CString(_T("SDMMC Card\\")));
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"[..]", u"[AUDIO]", u"[One]", u"[Two]"}));
    m_explorer.SetCurSel(3);
    EXPECT_FALSE(m_explorer.OpenSelected()) << "a folder is entered";
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"[..]", u"x.mp3", u"y.mp3"}));
    m_explorer.SetCurSel(2);
    EXPECT_TRUE(m_explorer.OpenSelected()) << "a file is for playing";
    m_explorer.GoUp();
    m_explorer.GoUp();
    m_explorer.GoUp();
    EXPECT_EQ(History(), (std::vector<std::u16string>{u""}));
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"[SDMMC Card]", u"[이동식디스크]"}));

    // A folder that cannot be listed: only "[..]", and the history keeps it.
    m_explorer.Init();
    // The folder is removed after it was opened, so the reload finds nothing, keeps only "[..]"
    // and returns FALSE.
    m_explorer.OpenPath(_T("SDMMC Card\\One\\"));
    fs::remove_all(m_unit.Root() / "SDMMC Card" / "One");
    EXPECT_FALSE(m_explorer.LoadExplorer(_T("SDMMC Card\\One\\"), _T("")));
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"[..]"}));
    EXPECT_EQ(m_explorer.GetCurSel(), 0);
}

TEST_F(ExplorerTest, ASecondTapOnTheSameRowAndTheSliderPercent)
{
    // One holds only only.wma, so the rows are "[..]" and that file.
    m_explorer.OpenPath(_T("SDMMC Card\\One\\"));
    ASSERT_EQ(m_explorer.GetCount(), 2);
    // The reload already recorded row 0.
    EXPECT_TRUE(m_explorer.OnSelChangeLstExplorer(TRUE));
    m_explorer.LoadExplorer(_T("SDMMC Card\\One\\"), _T(""));
    EXPECT_EQ(m_explorer.GetLastSelection(), 0);
    // Row 1 of 2 is 100 percent; the test expects the slider to report 99.
    m_explorer.OnBtnDown();
    EXPECT_EQ(m_slider.GetPos(), 99) << "100 %: the slider reports at most 99";
    EXPECT_EQ(m_explorer.GetLastSelection(), 1);
    EXPECT_TRUE(m_explorer.OnSelChangeLstExplorer(TRUE)) << "the same row again";
    // Already at the last row, so the selection stays at 1.
    m_explorer.OnBtnDown();
    EXPECT_EQ(m_explorer.GetCurSel(), 1) << "no row below the last";
    m_explorer.OnBtnUp();
    EXPECT_EQ(m_slider.GetPos(), 0);
    m_explorer.OnBtnUp();
    EXPECT_EQ(m_explorer.GetCurSel(), 0);
    EXPECT_FALSE(m_explorer.OnSelChangeLstExplorer(FALSE));
    m_explorer.Clear();
    EXPECT_EQ(m_explorer.GetLastSelection(), -1);
    EXPECT_FALSE(m_explorer.OnSelChangeLstExplorer(TRUE)) << "an empty list";
    // With no list bound, LoadExplorer returns FALSE before touching any row.
    CAudioExplorer unbound;
    EXPECT_FALSE(unbound.OpenPath(_T("SDMMC Card\\One\\"))) << "no list: nothing to fill, no crash";
    EXPECT_EQ(unbound.GetCount(), 0);
    EXPECT_EQ(unbound.GetSelectedPath(), CString());
    // (0, 1) gives 0 for a single row; (1, 2) gives 100; (3, 7) gives 300 / 6 = 50.
    EXPECT_EQ(CAudioExplorer::GetScrollPercent(0, 1), 0);
    EXPECT_EQ(CAudioExplorer::GetScrollPercent(1, 2), 100);
    EXPECT_EQ(CAudioExplorer::GetScrollPercent(3, 7), 50);
}

}  // namespace
