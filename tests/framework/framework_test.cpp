// The framework end to end: the sample program on a headless unit, driven by taps and keys
// through unitctl and by messages from this process.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ozafx.h"
#include "oztestunit.h"
#include "reference_screen.h"
#include "wait_until.h"

extern char** environ;

namespace oz::afx::test {
namespace {

constexpr auto kPatience = std::chrono::seconds(30);

// A started sample program and its log.
class Sample {
public:
    Sample(const std::filesystem::path& log, const std::string& title = {}) : m_log(log)
    {
        std::string line = log.string();
        if (!title.empty()) line += " " + title;
        std::vector<std::string> args{OZ_FRAMEWORK_SAMPLE, line};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, OZ_FRAMEWORK_SAMPLE, nullptr, nullptr, argv.data(), environ) != 0) m_pid = 0;
    }
    ~Sample()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Sample(const Sample&) = delete;
    Sample& operator=(const Sample&) = delete;

    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_log);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Waits until the log holds the line (a condition, polled).
    bool WaitFor(const std::string& wanted) const
    {
        return oz::test::WaitUntil(
            [&] {
                const auto lines = Lines();
                return std::find(lines.begin(), lines.end(), wanted) != lines.end();
            },
            {.limit = kPatience, .pause = std::chrono::milliseconds(5)});
    }
    // The exit status once the program ends by itself; -1 when it does not.
    int Wait()
    {
        int status = 0;
        if (!oz::test::WaitUntil([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; },
                                 {.limit = kPatience, .pause = std::chrono::milliseconds(5)}))
            return -1;
        m_pid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    std::filesystem::path m_log;
    pid_t m_pid = 0;
};

class Framework : public ::testing::Test {
protected:
    void SetUp() override
    {
        unitctl::TestUnitOptions options;  // the manual clock: double taps are timed on the unit clock
        m_unit = std::make_unique<unitctl::TestUnit>(options);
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

    std::unique_ptr<unitctl::TestUnit> m_unit;
};

TEST_F(Framework, ListTellsATapAsSelChangeAndADoubleTapAsDblClk)
{
    Sample sample(Log("list"));
    ASSERT_TRUE(sample.WaitFor("ready"));
    Control().WaitWindow("OzSample");
    ASSERT_TRUE(Control().Idle());
    const POINT beta = ListItem(1);
    Control().Tap(beta.x, beta.y);
    EXPECT_TRUE(sample.WaitFor("list 1 1"));
    Control().ClockAdvance(2000);  // the next tap is a new one
    const POINT gamma = ListItem(2);
    Control().Tap(gamma.x, gamma.y);
    Control().Tap(gamma.x, gamma.y);
    EXPECT_TRUE(sample.WaitFor("list 2 2"));
    ASSERT_TRUE(Control().Idle());
    const auto lines = sample.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "list 2 2"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "list 1 2"), 1) << "the first tap of the pair selects";
}

TEST_F(Framework, EditTellsTheParentOfEveryTypedDigit)
{
    Sample sample(Log("edit"));
    ASSERT_TRUE(sample.WaitFor("ready"));
    ASSERT_TRUE(Control().Idle());
    Control().Tap(520, 140);  // focus the number field
    ASSERT_TRUE(Control().Idle()) << "the focus has moved before the key comes";
    Control().Key('4');
    EXPECT_TRUE(sample.WaitFor("edit 4"));
    Control().Key('2');
    EXPECT_TRUE(sample.WaitFor("edit 42"));
}

TEST_F(Framework, RegisteredMessagesReachTwoProgramsThroughTheirOwnIds)
{
    Sample first(Log("first"));
    ASSERT_TRUE(first.WaitFor("ready"));
    Sample second(Log("second"), "OzSampleTwo");
    ASSERT_TRUE(second.WaitFor("ready"));
    // Registered here only now, after both programs registered theirs before their windows.
    const UINT keyDown = RegisterWindowMessage(u"OZ:MSG:KEYDOWN");
    EXPECT_EQ(SendMessage(FindWindow(nullptr, u"OzSample"), keyDown, 5, 0), 6);
    EXPECT_EQ(SendMessage(FindWindow(nullptr, u"OzSampleTwo"), keyDown, 9, 0), 10);
    EXPECT_TRUE(first.WaitFor("keydown 5"));
    EXPECT_TRUE(second.WaitFor("keydown 9"));
}

TEST_F(Framework, ASecondInstanceFindsTheFirstByTitleAndHandsOver)
{
    Sample first(Log("first"));
    ASSERT_TRUE(first.WaitFor("ready"));
    Sample again(Log("again"));
    EXPECT_EQ(again.Wait(), 0);
    EXPECT_TRUE(again.WaitFor("handed over 1"));
    EXPECT_TRUE(first.WaitFor("active 1"));
    for (const auto& line : again.Lines()) EXPECT_NE(line, "ready") << "the second one never made a window";
}

TEST_F(Framework, PostQuitMessageInsideTheModalMainDialogEndsTheProgram)
{
    Sample sample(Log("quit"));
    ASSERT_TRUE(sample.WaitFor("ready"));
    ASSERT_TRUE(Control().Idle());
    Control().Tap(520, 50);  // "Quit"
    EXPECT_TRUE(sample.WaitFor("quit"));
    EXPECT_EQ(sample.Wait(), 0);
    EXPECT_TRUE(sample.WaitFor("ended -1"));
    EXPECT_EQ(Control().WaitWindow("OzSample", true), 0u);
}

TEST_F(Framework, SampleDialogLooksAsItsReference)
{
    Sample sample(Log("screen"));
    ASSERT_TRUE(sample.WaitFor("ready"));
    ASSERT_TRUE(Control().Idle());
    const auto shown = Control().Screenshot();
    EXPECT_TRUE(oz::test::MatchesReference(shown.pixels, shown.width,
                                           std::filesystem::path(OZ_FRAMEWORK_GOLDEN_DIR) / "sample_dialog.png",
                                           OZ_FRAMEWORK_FAILURE_DIR));
}

}  // namespace
}  // namespace oz::afx::test
