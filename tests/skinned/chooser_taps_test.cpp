// The file choosers of the text reader, the photo viewer, the video player and the memo pad, each
// opened in its own program: a folder entered by two taps on its row shows the new folder with
// its first row selected, whatever row the finger lifted from, and the next single tap on a row
// of the new folder selects that row only; it neither opens a file nor enters a folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "oz/afx/control_defs.h"
#include "ozuser.h"
#include "skinned_program.h"

namespace fs = std::filesystem;

namespace {

struct Chooser : skinned_test::UnitProgram {
    std::vector<std::string> laid;  // files and folders (ending in "/") under the card
    POINT open;                     // the tap that opens the chooser
    POINT list;                     // the list's top left on the screen
    int rowHeight;
    int folderRow;  // the row of "[Sub]" in the folder the chooser opens at
    int rowsIn;     // the rows of Sub
    int tapRow;     // a row of Sub that a tap would open: a file, or a folder for the photo viewer
};

// The chooser's window lies at (451, 42), the memo pad's at (451, 47); the lists' rows are the
// template's font height (20) and the chooser's margin.
const Chooser kChoosers[] = {
    // At the folder of the file read: "[..]", "[Sub]", start.txt; in Sub "[..]" and three files.
    {{"OzText", OZ_TEXT_PROGRAM, 9, u"\\SDMMC Card\\T\\start.txt"},
     {"T/start.txt", "T/Sub/a.txt", "T/Sub/b.txt", "T/Sub/c.txt"},
     {68, 446},
     {465, 92},
     41,
     1,
     4,
     1},
    // At the photo folder: the row that chooses it, "[..]", "[Sub]"; in Sub two folders.
    {{"OzPhoto", OZ_PHOTO_PROGRAM, 5, u""}, {"PHOTO/Sub/X/", "PHOTO/Sub/Y/"}, {288, 21}, {465, 96}, 42, 2, 4, 2},
    // At the player's folder: "[..]", "[Sub]"; in Sub "[..]" and three films.
    {{"OzVideo", OZ_VIDEO_PROGRAM, 4, u""},
     {"VIDEO/Sub/a.avi", "VIDEO/Sub/b.avi", "VIDEO/Sub/c.avi"},
     {480, 453},
     {465, 92},
     42,
     1,
     4,
     1},
    // At the card: "[..]", "[Sub]"; in Sub "[..]" and three memos.
    {{"OzDraw", OZ_DRAW_PROGRAM, 10, u""}, {"Sub/a.emf", "Sub/b.emf", "Sub/c.emf"}, {200, 446}, {465, 97}, 42, 1, 4, 1},
};

void PrintTo(const Chooser& chooser, std::ostream* out) { *out << chooser.name; }

class ChooserTaps : public skinned_test::SkinnedUnit, public ::testing::WithParamInterface<Chooser> {
protected:
    void SetUp() override
    {
        const Chooser& c = GetParam();
        StartUnit({OZ_SKINS_DIR, {{c.UnitPath(), c.file}}, [&c](const fs::path& root) {
                       const fs::path card = root / "SDMMC Card";
                       for (const std::string& entry : c.laid) {
                           const fs::path path = card / fs::u8path(entry);
                           if (entry.back() == '/') {
                               fs::create_directories(path);
                           } else {
                               fs::create_directories(path.parent_path());
                               std::ofstream(path) << "x\n";
                           }
                       }
                   }});
    }

    HWND Dialog() { return ::FindWindow(nullptr, u"OzSelectDlg"); }
    int Rows() { return static_cast<int>(::SendMessage(::GetDlgItem(Dialog(), 1023), LB_GETCOUNT, 0, 0)); }
    POINT Row(int row) const
    {
        const auto& c = GetParam();
        return {c.list.x + 60, c.list.y + row * c.rowHeight + c.rowHeight / 2};
    }
    // The row drawn with the selection's bar (the colour row 0 has when the list is filled), or
    // -1.
    int Selected()
    {
        const auto screen = Control().Screenshot();
        int selected = -1;
        for (int row = 0; row < Rows(); ++row)
            if (screen.At(GetParam().list.x + 3, Row(row).y) == m_bar) selected = selected == -1 ? row : -2;
        return selected;
    }
    void Tap(POINT at)
    {
        Control().Tap(at.x, at.y);
        Settle();
    }

    uint16_t m_bar = 0;
};

TEST_P(ChooserTaps, AFolderEnteredByTwoTapsSelectsItsFirstRowAndTheNextTapSelectsOnly)
{
    const Chooser& c = GetParam();
    StartProgram(c);
    // Past the buttons' lock of a start.
    Advance(2100);
    Tap(c.open);
    Control().WaitWindow("OzSelectDlg");
    Settle();
    ASSERT_NE(Dialog(), nullptr);
    m_bar = Control().Screenshot().At(c.list.x + 3, Row(0).y);
    ASSERT_EQ(Selected(), 0) << "a filled list selects its first row";
    const int rowsAt = Rows();

    // Two taps a second apart (no double click) on "[Sub]": the first selects, the second enters.
    Tap(Row(c.folderRow));
    ASSERT_EQ(Selected(), c.folderRow);
    Advance(1000);
    Tap(Row(c.folderRow));
    ASSERT_EQ(Rows(), c.rowsIn) << "Sub entered (" << rowsAt << " rows before)";
    EXPECT_EQ(Selected(), 0) << "the lift of the entering tap selects nothing in the new folder";

    // One tap on a row that a second tap would open.
    Advance(1000);
    Tap(Row(c.tapRow));
    ASSERT_NE(Dialog(), nullptr) << "one tap opened a file";
    EXPECT_EQ(Rows(), c.rowsIn) << "one tap entered a folder";
    EXPECT_EQ(Selected(), c.tapRow);
}

INSTANTIATE_TEST_SUITE_P(Choosers, ChooserTaps, ::testing::ValuesIn(kChoosers),
                         [](const ::testing::TestParamInfo<Chooser>& c) { return std::string(c.param.name); });

}  // namespace
