// OzFile's screen against references at zero tolerance (files/OzFile/tests/golden; OZ_UPDATE_GOLDEN=1
// writes them): the start picture, the two panes on the fixture's sample disk, and its question
// box over them.
#include "ozfile_unit.h"
#include "standin_unit.h"

namespace {

using namespace ozfile::test;

// The skin comes on the first tick of the unit clock: with the clock held, the start picture
// stays, and the shell has heard the program run.
TEST_F(OzFileUnit, TheStartPictureStaysUntilTheClockMovesAndMatchesItsReference)
{
    m_file = m_shell->StartDirect("OzFile");
    ASSERT_NE(File(), nullptr);
    ASSERT_TRUE(m_shell->Control().Idle());
    EXPECT_TRUE(oz::test::ScreenMatches(m_shell->Control(), OZFILE_GOLDEN_DIR, "start_picture"));
    EXPECT_EQ(m_shell->AppState(), u"0;8;");
    EXPECT_EQ(Caption(5000), u"?") << "no captions before the skin";
    ASSERT_TRUE(m_shell->WaitUntil([&] { return Caption(5000) == u"\\" && Caption(5001) == u"\\"; }, 1));
}

TEST_F(OzFileUnit, TheMainScreenAndABoxOverItMatchTheirReferences)
{
    StartFile();
    // Left: the disk, "[backup]" selected (a folder: no date in the detail caption); right: the
    // storage list.
    Tap(kOpenLeft);
    Down(kLeftDown, 1);
    ASSERT_EQ(Caption(5002), u"Folder");
    ASSERT_TRUE(m_shell->Control().Idle());
    EXPECT_TRUE(oz::test::ScreenMatches(m_shell->Control(), OZFILE_GOLDEN_DIR, "main"));

    m_shell->Control().ClockAdvance(600);
    m_shell->Control().Tap(kDeleteLeft.x, kDeleteLeft.y);
    ASSERT_TRUE(m_shell->WaitWindow(u"OzMessage", false, 20));
    ASSERT_TRUE(m_shell->Control().Idle());
    EXPECT_TRUE(oz::test::ScreenMatches(m_shell->Control(), OZFILE_GOLDEN_DIR, "delete_question"));
    AnswerBox(OZKEY_BACK);
    EXPECT_TRUE(fs::is_directory(Disk() / "backup"));
}

}  // namespace
