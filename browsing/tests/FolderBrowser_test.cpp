// The browsing core through a bare face over a fixture tree on a private unit: what a folder lists
// and hides, the paths its rows stand for, a folder the finder cannot list, the selection, its
// moves at both ends, the root and the history, and the pure helpers with the scroll labels' rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BrowsingFixture.h"
#include "FolderBrowser.h"
#include "ScrollStep.h"

namespace {

// Shows every file but MP3s; counts the moves it hears of and the folders it was
// asked to load.
class BareBrowser : public CFolderBrowser {
public:
    BareBrowser() : CFolderBrowser(RGB(255, 255, 0), std::nullopt) {}

    BOOL Load(const CString& path)
    {
        ClearRows();
        return ListFolder(path);
    }
    void Forget() { Reset(); }
    std::vector<std::u16string> Paths() const
    {
        std::vector<std::u16string> paths;
        for (int row = 0; row < RowCount(); ++row) paths.emplace_back(Row(row).GetFullPath());
        return paths;
    }

    int moves = 0;
    std::vector<std::u16string> loaded;

protected:
    BOOL LoadFolder(const CString& path) override
    {
        loaded.emplace_back(path);
        return Load(path);
    }
    BOOL ShowsFile(const CString& name) const override { return name.Right(4) != _T(".mp3"); }
    void SelectionMoved() override { ++moves; }
};

class FolderBrowserTest : public ::testing::Test {
protected:
    FolderBrowserTest()
        : m_on({_T("Browser"), _T("\\NAND Flash\\skin\\OzFile"), CRect(18, 90, 330, 356), 1004,
                CRect(340, 90, 360, 356), 1006},
               {"NAND Flash", "Windows", "Program Files", "이동식디스크", "SDMMC Card/Docs/Zeta",
                "SDMMC Card/Docs/Alpha", "SDMMC Card/Docs/temp", "SDMMC Card/Empty"},
               {"SDMMC Card/Docs/b.txt", "SDMMC Card/Docs/a.txt", "SDMMC Card/Docs/song.mp3",
                "SDMMC Card/Docs/OzPhoto.lst", "SDMMC Card/Docs/큰 글.txt"})
    {
        m_browser.SetListBox(&m_on.list);
        m_browser.SetScrollSlider(&m_on.slider);
    }

    std::vector<std::u16string> Rows() { return m_on.Rows(); }

    oz::test::BrowsingFixture m_on;
    BareBrowser m_browser;
};

TEST_F(FolderBrowserTest, AFolderListsUpFoldersThenTheFilesItsFaceShows)
{
    struct Case {
        const char16_t* path;
        std::vector<std::u16string> rows;
        std::vector<std::u16string> paths;
        int folders;
    };
    const Case cases[] = {
        // The root: no "[..]", system folders hidden at any level; list files hidden with the
        // face's own filter passing them.
        {u"", {u"[SDMMC Card]", u"[이동식디스크]"}, {u"\\SDMMC Card", u"\\이동식디스크"}, 2},
        {u"SDMMC Card\\Docs",
         {u"[..]", u"[Alpha]", u"[Zeta]", u"a.txt", u"b.txt", u"큰 글.txt"},
         {u"SDMMC Card\\Docs", u"SDMMC Card\\Docs\\Alpha", u"SDMMC Card\\Docs\\Zeta", u"SDMMC Card\\Docs\\a.txt",
          u"SDMMC Card\\Docs\\b.txt", u"SDMMC Card\\Docs\\큰 글.txt"},
         3},
        // One "\" before each name, however many the folder ended in; "[..]" keeps the folder as given.
        {u"SDMMC Card\\Docs\\\\",
         {u"[..]", u"[Alpha]", u"[Zeta]", u"a.txt", u"b.txt", u"큰 글.txt"},
         {u"SDMMC Card\\Docs\\\\", u"SDMMC Card\\Docs\\Alpha", u"SDMMC Card\\Docs\\Zeta", u"SDMMC Card\\Docs\\a.txt",
          u"SDMMC Card\\Docs\\b.txt", u"SDMMC Card\\Docs\\큰 글.txt"},
         3},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(m_browser.Load(c.path)) << oz::ToUtf8(c.path);
        EXPECT_EQ(Rows(), c.rows) << oz::ToUtf8(c.path);
        EXPECT_EQ(m_browser.Paths(), c.paths) << oz::ToUtf8(c.path);
        EXPECT_EQ(m_browser.GetFolderCount(), c.folders) << oz::ToUtf8(c.path);
    }
}

TEST_F(FolderBrowserTest, AFolderTheFinderFindsNothingInLeavesTheUpRowAlone)
{
    // Gone, or empty: the finder hands out no entry for either.
    for (LPCTSTR path : {_T("SDMMC Card\\Gone"), _T("SDMMC Card\\Empty")}) {
        EXPECT_FALSE(m_browser.Load(path)) << oz::ToUtf8(path);
        EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"[..]"})) << oz::ToUtf8(path);
        EXPECT_EQ(m_browser.Paths(), (std::vector<std::u16string>{path})) << oz::ToUtf8(path);
        EXPECT_EQ(m_browser.GetFolderCount(), 1) << oz::ToUtf8(path);
    }
}

TEST_F(FolderBrowserTest, TheSelectionAndItsMovesStopAtBothEnds)
{
    ASSERT_TRUE(m_browser.Load(_T("SDMMC Card\\Docs")));
    const int count = m_browser.GetCount();
    ASSERT_EQ(count, 6);
    m_browser.SetCurSel(0);
    EXPECT_TRUE(m_browser.IsSelectedFolder()) << "[..]";
    EXPECT_EQ(m_browser.GetSelectedName(), CString(CFolderBrowser::kUpRow));
    EXPECT_EQ(m_browser.GetSelectedPath(), CString(_T("SDMMC Card\\Docs")));

    m_browser.OnBtnUp();
    EXPECT_EQ(m_browser.GetCurSel(), 0);
    EXPECT_EQ(m_browser.moves, 0) << "no row above the first: no move to hear of";
    for (int row = 1; row < count; ++row) {
        m_browser.OnBtnDown();
        EXPECT_EQ(m_browser.GetCurSel(), row);
    }
    EXPECT_EQ(m_browser.moves, count - 1);
    m_browser.OnBtnDown();
    EXPECT_EQ(m_browser.GetCurSel(), count - 1) << "no row below the last";
    EXPECT_EQ(m_browser.moves, count - 1);
    const CBrowserItem* last = m_browser.GetSelectedItem();
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(last->IsFolder());
    EXPECT_EQ(last->GetSize(), 1u) << "the size the finder found";
    m_browser.OnBtnUp();
    EXPECT_EQ(m_browser.GetCurSel(), count - 2);
    EXPECT_EQ(m_browser.moves, count);

    m_browser.SetCurSel(40);
    EXPECT_EQ(m_browser.GetSelectedItem(), nullptr);
    EXPECT_EQ(m_browser.GetSelectedName(), CString());
    EXPECT_FALSE(m_browser.IsSelectedFolder());

    BareBrowser unbound;
    EXPECT_EQ(unbound.GetCurSel(), -1);
    EXPECT_EQ(unbound.GetCount(), 0);
    unbound.OnBtnDown();
    unbound.OnBtnUp();
    EXPECT_EQ(unbound.moves, 0) << "no list: nothing to move";
    EXPECT_EQ(unbound.GetSelectedPath(), CString());
}

TEST_F(FolderBrowserTest, TheRootStartsTheHistoryAgain)
{
    EXPECT_EQ(m_browser.GetCurrentFolder(), CString()) << "no history yet";
    ASSERT_TRUE(m_browser.ShowRoot());
    EXPECT_EQ(m_browser.loaded, (std::vector<std::u16string>{u""})) << "the face loads the root";
    ASSERT_EQ(m_browser.GetHistory().GetSize(), 1);
    EXPECT_EQ(m_browser.GetCurrentFolder(), CString());
    m_browser.SetCurSel(1);
    m_browser.OnBtnUp();
    m_browser.Forget();
    EXPECT_EQ(m_browser.GetHistory().GetSize(), 0);
    EXPECT_EQ(m_browser.GetFolderCount(), 0);
    EXPECT_EQ(m_browser.GetSelectedItem(), nullptr) << "the rows went with the history";
}

TEST(FolderBrowserRules, TheHelpersWithoutAUnit)
{
    struct Percent {
        int index, count, expect;
    };
    for (const Percent& p : {Percent{0, 0, 0}, Percent{0, 1, 0}, Percent{1, 2, 100}, Percent{3, 7, 50},
                             Percent{2, 5, 50}, Percent{4, 5, 100}}) {
        EXPECT_EQ(CFolderBrowser::GetScrollPercent(p.index, p.count), p.expect) << p.index << "/" << p.count;
    }
    struct Pattern {
        const char16_t* path;
        const char16_t* expect;
    };
    for (const Pattern& p : {Pattern{u"", u"\\*.*"}, Pattern{u"SDMMC Card", u"SDMMC Card\\*.*"},
                             Pattern{u"SDMMC Card\\", u"SDMMC Card\\*.*"}, Pattern{u"\\", u"\\*.*"}}) {
        EXPECT_EQ(std::u16string(CFolderBrowser::SearchPattern(p.path)), p.expect) << oz::ToUtf8(p.path);
    }
    struct Step {
        int offset, textWidth, labelWidth, expect;
    };
    // On by five until the text's whole width has gone past the left edge, then in from the right.
    for (const Step& c : {Step{0, 100, 50, 5}, Step{-50, 100, 50, -45}, Step{100, 100, 50, 105},
                          Step{101, 100, 50, -50}, Step{105, 100, 80, -80}}) {
        EXPECT_EQ(oz::browsing::NextScrollOffset(c.offset, c.textWidth, c.labelWidth), c.expect) << c.offset;
    }
}

}  // namespace
