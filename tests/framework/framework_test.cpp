// The framework end to end: the sample program on a headless unit, driven by taps and keys
// through unitctl and by messages from this process.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "ozafx.h"
#include "oztestunit.h"
#include "peer_process.h"
#include "reference_screen.h"

namespace oz::test {
namespace {

// The sample program as the test's peer. Its one argument is its log and, after a space, the
// title of its window when not its own.
class SamplePeer : public oz::test::PeerProcess {
public:
    explicit SamplePeer(const std::filesystem::path& log, const std::string& title = {})
        : PeerProcess(OZ_FRAMEWORK_SAMPLE, {.args = {log.string() + (title.empty() ? "" : " " + title)}, .log = log})
    {}
};

class Framework : public ::testing::Test {
protected:
    void SetUp() override
    {
        oz::test::TestUnitOptions options;  // the manual clock: double taps are timed on the unit clock
        m_unit = std::make_unique<oz::test::TestUnit>(options);
        m_unit->UseInThisProcess();
    }
    unitctl::UnitControl& Control() { return m_unit->Control(); }
    std::filesystem::path Log(const std::string& name) const { return m_unit->Scratch() / (name + ".log"); }

    // The centre of the sample's list item, from the height the list itself reports.
    POINT ListItem(int index)
    {
        const HWND list = GetDlgItem(FindWindow(nullptr, u"OzSample"), 1000);
        const auto height = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
        POINT centre{10, height * index + height / 2};
        ClientToScreen(list, &centre);
        return centre;
    }

    std::unique_ptr<oz::test::TestUnit> m_unit;
};

TEST_F(Framework, ListTellsATapAsSelChangeAndADoubleTapAsDblClk)
{
    SamplePeer sample(Log("list"));
    ASSERT_TRUE(sample.WaitForLine("ready"));
    Control().WaitWindow("OzSample");
    ASSERT_TRUE(Control().Idle());
    const POINT beta = ListItem(1);
    Control().Tap(beta.x, beta.y);
    EXPECT_TRUE(sample.WaitForLine("list 1 1"));
    Control().ClockAdvance(2000);  // the next tap is a new one
    const POINT gamma = ListItem(2);
    Control().Tap(gamma.x, gamma.y);
    Control().Tap(gamma.x, gamma.y);
    EXPECT_TRUE(sample.WaitForLine("list 2 2"));
    ASSERT_TRUE(Control().Idle());
    const auto lines = sample.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "list 2 2"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "list 1 2"), 1) << "the first tap of the pair selects";
}

TEST_F(Framework, EditTellsTheParentOfEveryTypedDigit)
{
    SamplePeer sample(Log("edit"));
    ASSERT_TRUE(sample.WaitForLine("ready"));
    ASSERT_TRUE(Control().Idle());
    Control().Tap(520, 140);  // focus the number field
    ASSERT_TRUE(Control().Idle()) << "the focus has moved before the key comes";
    Control().Key('4');
    EXPECT_TRUE(sample.WaitForLine("edit 4"));
    Control().Key('2');
    EXPECT_TRUE(sample.WaitForLine("edit 42"));
}

TEST_F(Framework, RegisteredMessagesReachTwoProgramsThroughTheirOwnIds)
{
    SamplePeer first(Log("first"));
    ASSERT_TRUE(first.WaitForLine("ready"));
    SamplePeer second(Log("second"), "OzSampleTwo");
    ASSERT_TRUE(second.WaitForLine("ready"));
    // Registered here only now, after both programs registered theirs before their windows.
    const UINT keyDown = RegisterWindowMessage(u"OZ:MSG:KEYDOWN");
    EXPECT_EQ(SendMessage(FindWindow(nullptr, u"OzSample"), keyDown, 5, 0), 6);
    EXPECT_EQ(SendMessage(FindWindow(nullptr, u"OzSampleTwo"), keyDown, 9, 0), 10);
    EXPECT_TRUE(first.WaitForLine("keydown 5"));
    EXPECT_TRUE(second.WaitForLine("keydown 9"));
}

TEST_F(Framework, ASecondInstanceFindsTheFirstByTitleAndHandsOver)
{
    SamplePeer first(Log("first"));
    ASSERT_TRUE(first.WaitForLine("ready"));
    SamplePeer again(Log("again"));
    EXPECT_EQ(again.Wait(), 0);
    EXPECT_TRUE(again.WaitForLine("handed over 1"));
    EXPECT_TRUE(first.WaitForLine("active 1"));
    for (const auto& line : again.Lines()) EXPECT_NE(line, "ready") << "the second one never made a window";
}

TEST_F(Framework, PostQuitMessageInsideTheModalMainDialogEndsTheProgram)
{
    SamplePeer sample(Log("quit"));
    ASSERT_TRUE(sample.WaitForLine("ready"));
    ASSERT_TRUE(Control().Idle());
    Control().Tap(520, 50);  // "Quit"
    EXPECT_TRUE(sample.WaitForLine("quit"));
    EXPECT_EQ(sample.Wait(), 0);
    EXPECT_TRUE(sample.WaitForLine("ended -1"));
    EXPECT_EQ(Control().WaitWindow("OzSample", true), 0u);
}

TEST_F(Framework, SampleDialogLooksAsItsReference)
{
    SamplePeer sample(Log("screen"));
    ASSERT_TRUE(sample.WaitForLine("ready"));
    ASSERT_TRUE(Control().Idle());
    const auto shown = Control().Screenshot();
    EXPECT_TRUE(oz::test::MatchesReference(shown.pixels, shown.width,
                                           std::filesystem::path(OZ_FRAMEWORK_GOLDEN_DIR) / "sample_dialog.png",
                                           OZ_FRAMEWORK_FAILURE_DIR));
}

}  // namespace
}  // namespace oz::test
