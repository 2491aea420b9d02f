// The stand-in application against a fake shell: the life protocol as each kind of program
// speaks it, its log, and the late, missing and fatal behaviours its settings ask for.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_shell.h"
#include "oz/base/utf.h"
#include "oz/kernel/handles.h"
#include "oz/kernel/process.h"
#include "oztestunit.h"
#include "standin_support.h"

namespace oz::test {
namespace {

using Names_ = std::vector<std::string>;

class StandInTest : public ::testing::Test {
protected:
    // Creates the unit, points this process's own calls (CreateProcess, PostMessage, settings) at
    // it, and only then creates the fake shell that records what programs send to "OzMain".
    void Boot()
    {
        m_unit = std::make_unique<oz::test::TestUnit>();
        m_unit->UseInThisProcess();
        m_shell = std::make_unique<FakeShell>();
    }
    // Tears down in the reverse order of Boot, so the shell goes while the unit it was made in
    // still exists.
    void TearDown() override
    {
        m_shell.reset();
        m_unit.reset();
    }

    oz::test::TestUnit& Unit() { return *m_unit; }
    unitctl::UnitControl& Control() { return m_unit->Control(); }
    FakeShell& Shell() { return *m_shell; }

    // Starts the program file "\NAND Flash\<program>.exe" as the shell does.
    void Start(const std::string& program, const std::string& argument = {})
    {
        const std::u16string path = u"\\NAND Flash\\" + ToUtf16(program) + u".exe";
        // A mutable copy, because CreateProcess takes a writable command line.
        std::u16string parameters = ToUtf16(argument);
        PROCESS_INFORMATION info = {};
        ASSERT_TRUE(CreateProcess(path.c_str(), parameters.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                  nullptr, &info));
        // Both handles are closed at once: the tests follow the program through its windows and
        // its log, never through the process.
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    }
    HWND Window(const std::string& title)
    {
        // Waits until a window with this title exists and turns the number unitctl reports into a
        // handle.
        return reinterpret_cast<HWND>(static_cast<uintptr_t>(Control().WaitWindow(title)));
    }
    size_t Count(const std::string& title)
    {
        size_t n = 0;
        // Counting titles shows whether a second start made a second window.
        for (const auto& w : Control().Windows()) n += w.title == title;
        return n;
    }
    bool Logged(const std::string& window, const std::string& what)
    {
        // Matches the whole logged text after the window name and time, such as "msg WM_CLOSE 0
        // 0".
        for (const Entry& e : ReadLog(Unit().Root(), window))
            if (e.what == what) return true;
        return false;
    }
    uint64_t LoggedAt(const std::string& window, const std::string& what)
    {
        for (const Entry& e : ReadLog(Unit().Root(), window))
            if (e.what == what) return e.time;
        // Adds a failure and returns 0, so the caller's comparison of times fails too instead of
        // the test stopping.
        ADD_FAILURE() << window << " never logged " << what;
        return 0;
    }

private:
    std::unique_ptr<oz::test::TestUnit> m_unit;
    std::unique_ptr<FakeShell> m_shell;
};

// One program's expected life: appId is the number it must put in wParam of every message to the
// shell.
struct LifeCase {
    const char* program;
    const char* window;
    WPARAM appId;
    bool closeStart;  // M_CLOSE_START before APP_EXIT
    bool byBackKey;   // closed by OZKEY_BACK, else by WM_CLOSE
    const char* argument;
};

// gtest prints a parameter with this in failure output; only the program name is shown.
void PrintTo(const LifeCase& c, std::ostream* out) { *out << c.program; }

class StandInLifeTest : public StandInTest, public ::testing::WithParamInterface<LifeCase> {};

TEST_P(StandInLifeTest, SpeaksTheLifeProtocolFromStartToClose)
{
    const LifeCase c = GetParam();
    Boot();
    Lay(Unit().Root(), c.program);
    Start(c.program, c.argument);
    // With no STANDIN setting, the program posts M_LOAD_COMPLETE right after APP_EXECUTE, and its
    // window exists by then.
    ASSERT_TRUE(Shell().WaitForCount("M_LOAD_COMPLETE", 1));
    HWND window = Window(c.window);

    // The second process finds the running window, sends ACTIVE, brings that window forward and
    // ends, so the count stays 1.
    Start(c.program, "again");
    ASSERT_TRUE(Shell().WaitForCount("ACTIVE", 1));
    EXPECT_EQ(Count(c.window), 1u);

    // 128 is the back key's code in OZ:MSG:KEYDOWN.
    if (c.byBackKey)
        PostMessage(window, RegisterWindowMessage(u"OZ:MSG:KEYDOWN"), 128, 0);
    else
        PostMessage(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(Shell().WaitForCount("M_CLOSE_COMPLETE", 1));
    Control().WaitWindow(c.window, true);

    // For OzDMB this becomes APP_EXECUTE, M_LOAD_COMPLETE, ACTIVE, M_CLOSE_START, APP_EXIT,
    // M_CLOSE_COMPLETE; OzAudio has no M_CLOSE_START.
    Names_ expected = {"APP_EXECUTE", "M_LOAD_COMPLETE", "ACTIVE"};
    if (c.closeStart) expected.push_back("M_CLOSE_START");
    expected.insert(expected.end(), {"APP_EXIT", "M_CLOSE_COMPLETE"});
    const auto heard = Shell().Messages();
    EXPECT_EQ(Names(heard), expected);
    for (const Heard& h : heard) {
        EXPECT_EQ(h.wParam, c.appId) << h.name;
        EXPECT_EQ(h.lParam, 0) << h.name;
    }
    // The argument must come back exactly as passed, including spaces and non-ASCII characters.
    EXPECT_TRUE(Logged(c.window, "start \"" + std::string(c.argument) + "\""));
    EXPECT_TRUE(Logged(c.window, "second start \"again\""));
    EXPECT_TRUE(Logged(c.window, c.byBackKey ? "msg OZ:MSG:KEYDOWN 128 0" : "msg WM_CLOSE 0 0"));
}

// The cases mix programs with and without M_CLOSE_START and both ways of closing. The name
// generator names each instance after its program.
INSTANTIATE_TEST_SUITE_P(Programs, StandInLifeTest,
                         ::testing::Values(LifeCase{"OzDMB", "VOVI", 2, true, false, "RECOVERY"},
                                           LifeCase{"OzAudio", "OzAudio", 3, false, true, ""},
                                           LifeCase{"OzVideo", "OzVideo", 4, true, true,
                                                    "\\SDMMC Card\\내 영상\\a b.avi"},
                                           LifeCase{"OzVideoIn", "OzVideoIn", 7, true, false, "4"},
                                           LifeCase{"OzCalc", "OzCalc", 11, false, false, ""}),
                         [](const auto& test) { return std::string(test.param.program); });

TEST_F(StandInTest, ProgramsOutsideTheStackOnlyShowTheirWindow)
{
    Boot();
    for (const char* name : {"OzRun", "OzVol", "progress", "OzMessage"}) {
        SCOPED_TRACE(name);
        Lay(Unit().Root(), name);
        Start(name);
        PostMessage(Window(name), WM_CLOSE, 0, 0);
        Control().WaitWindow(name, true);
        EXPECT_TRUE(Logged(name, "msg WM_CLOSE 0 0"));
    }
    // Once the unit is idle, none of these programs has sent anything to the shell.
    ASSERT_TRUE(Control().Idle());
    EXPECT_TRUE(Shell().Messages().empty());
}

TEST_F(StandInTest, PaintsItsName)
{
    Boot();
    Lay(Unit().Root(), "OzDMB");
    Start("OzDMB");
    Window("VOVI");
    ASSERT_TRUE(Control().Idle());
    const auto screen = Control().Screenshot();
    // The background, and the white of the name's letters in the middle of the screen.
    EXPECT_EQ(screen.At(5, 5), 0x218C);  // RGB(0x20, 0x30, 0x60) in 5-6-5
    bool lettered = false;
    // Scans a box around the middle of the 800x480 screen for any white pixel of the centred name.
    for (int x = 360; x < 440 && !lettered; ++x)
        for (int y = 225; y < 255 && !lettered; ++y) lettered = screen.At(x, y) == 0xFFFF;
    EXPECT_TRUE(lettered);
}

// Late, missing and fatal behaviours wait on the unit clock, so each moment is exact.
TEST_F(StandInTest, LoadsLateOrNeverAsItsSettingSays)
{
    Boot();
    ASSERT_TRUE(Control().SetNumber(u"STANDIN", u"Delay", 2000));
    ASSERT_TRUE(Control().SetString(u"STANDIN", u"OzAudio", u"LoadLate"));
    ASSERT_TRUE(Control().SetString(u"STANDIN", u"OzPhoto", u"LoadNever"));
    for (const char* name : {"OzAudio", "OzPhoto"}) {
        Lay(Unit().Root(), name);
        Start(name);
    }
    ASSERT_TRUE(Shell().WaitForCount("APP_EXECUTE", 2));
    ASSERT_TRUE(Control().Idle());
    // At 1999 ms only the two APP_EXECUTE messages are heard; the next millisecond fires OzAudio's
    // 2000 ms timer.
    Control().ClockAdvance(1999);
    ASSERT_TRUE(Control().Idle());
    EXPECT_EQ(Names(Shell().Messages()), (Names_{"APP_EXECUTE", "APP_EXECUTE"}));
    Control().ClockAdvance(1);
    ASSERT_TRUE(Shell().WaitForCount("M_LOAD_COMPLETE", 1));
    EXPECT_EQ(Shell().Messages().back().wParam, 3u);
    // The gap is exactly 2000 because both times come from the unit clock, which moves only when
    // the test advances it.
    EXPECT_EQ(LoggedAt("OzAudio", "sent OZ:MSG:M_LOAD_COMPLETE 3 0"),
              LoggedAt("OzAudio", "sent OZ:MSG:APP_EXECUTE 3 0") + 2000);
    // Ten more minutes pass and OzPhoto still never loads, so the count stays 3.
    Control().ClockAdvance(600000);
    ASSERT_TRUE(Control().Idle());
    EXPECT_EQ(Shell().Messages().size(), 3u);
}

TEST_F(StandInTest, ClosesLateNeverOrDiesAsItsSettingSays)
{
    Boot();
    ASSERT_TRUE(Control().SetNumber(u"STANDIN", u"Delay", 2000));
    Lay(Unit().Root(), "OzDMB");
    Start("OzDMB");
    ASSERT_TRUE(Shell().WaitForCount("M_LOAD_COMPLETE", 1));
    HWND window = Window("VOVI");

    // The setting is read when the close request arrives, so changing it between steps changes how
    // the same window answers.
    ASSERT_TRUE(Control().SetString(u"STANDIN", u"VOVI", u"CloseNever"));
    PostMessage(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(Control().Idle());
    Control().ClockAdvance(600000);
    ASSERT_TRUE(Control().Idle());
    EXPECT_EQ(Count("VOVI"), 1u);
    EXPECT_TRUE(Logged("VOVI", "close refused"));

    // A refused close leaves the window free to close later, so this request is taken and runs on
    // a 2000 ms timer.
    ASSERT_TRUE(Control().SetString(u"STANDIN", u"VOVI", u"CloseLate"));
    PostMessage(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(Control().Idle());
    Control().ClockAdvance(1999);
    ASSERT_TRUE(Control().Idle());
    // These two are the first run's APP_EXECUTE and M_LOAD_COMPLETE.
    EXPECT_EQ(Shell().Messages().size(), 2u);
    Control().ClockAdvance(1);
    ASSERT_TRUE(Shell().WaitForCount("M_CLOSE_COMPLETE", 1));
    Control().WaitWindow("VOVI", true);

    // The new process sends M_CLOSE_START and APP_EXIT, then kills itself. The heard messages
    // therefore end at APP_EXIT with no M_CLOSE_COMPLETE, and the window goes with the process.
    ASSERT_TRUE(Control().SetString(u"STANDIN", u"VOVI", u"CloseDie"));
    Start("OzDMB");
    ASSERT_TRUE(Shell().WaitForCount("M_LOAD_COMPLETE", 2));
    PostMessage(Window("VOVI"), RegisterWindowMessage(u"OZ:MSG:KEYDOWN"), 128, 0);
    Control().WaitWindow("VOVI", true);
    ASSERT_TRUE(Control().Idle());
    const auto heard = Names(Shell().Messages());
    EXPECT_EQ(Names_(heard.end() - 4, heard.end()),
              (Names_{"APP_EXECUTE", "M_LOAD_COMPLETE", "M_CLOSE_START", "APP_EXIT"}));
    EXPECT_TRUE(Logged("VOVI", "dies"));
}

}  // namespace
}  // namespace oz::test
