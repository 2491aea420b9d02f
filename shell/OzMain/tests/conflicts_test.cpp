// Close-then-run over every pair of programs: the program running gets its close request
// exactly when the conflict row of the one to start names it, in row order, each after the
// previous one's completion, and the new one starts once. And the sequence survives programs
// that close by themselves, die mid-close or never close.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "AppVocabulary.h"
#include "ShellRules.h"
#include "oz/base/utf.h"
#include "oz/unit/board_protocol.h"
#include "shell_screens.h"

namespace oz::test {
namespace {

using ozmain::ConflictRow;

const std::map<int, std::string> kProgramOf = {{1, "Rivor"},   {2, "OzDMB"},   {3, "OzAudio"},   {4, "OzVideo"},
                                               {5, "OzPhoto"}, {6, "OzSetup"}, {7, "OzVideoIn"}, {8, "OzFile"},
                                               {9, "OzText"},  {10, "OzDraw"}, {11, "OzCalc"}};

std::string WindowOf(int id) { return id == 2 ? "VOVI" : kProgramOf.at(id); }
std::u16string Window16(int id) { return oz::ToUtf16(WindowOf(id)); }
std::u16string State(std::initializer_list<int> ids)
{
    std::u16string text = u"0;";
    for (const int id : ids) {
        const std::string number = std::to_string(id);
        text += std::u16string(number.begin(), number.end()) + u";";
    }
    return text;
}

bool InRow(int start, int other)
{
    const auto row = ConflictRow(start);
    return std::find(row.begin(), row.end(), other) != row.end();
}

// Closes the navigation stand-in (it reports its own exit) and every other program. The clock
// moves meanwhile, for the shell's arrangements that wait on it.
void ResetAll(ShellUnit& shell)
{
    if (const HWND rivor = ::FindWindow(nullptr, u"Rivor")) ::PostMessage(rivor, WM_CLOSE, 0, 0);
    ASSERT_TRUE(shell.WaitWindow(u"Rivor", true, 100));
    shell.Reset();
}

bool VoviTopmost(ShellUnit& shell)
{
    const auto windows = shell.Control().Windows();
    return std::any_of(windows.begin(), windows.end(), [](const auto& w) { return w.title == "VOVI" && w.topmost; });
}

// What a program of the pair test did since the marks: the navigation stand-in logs its own
// lines, the others the stand-in's.
struct Marks {
    size_t standIn;
    size_t rivor;
};
size_t Starts(const ShellUnit& shell, int id, const Marks& from)
{
    if (id == 1) return shell.RivorCount("loading", from.rivor);
    EXPECT_EQ(shell.Count(WindowOf(id), "second start \"\"", from.standIn), 0u);
    return shell.Count(WindowOf(id), "start \"\"", from.standIn);
}
size_t CloseRequests(const ShellUnit& shell, int id, const Marks& from)
{
    if (id == 1) return shell.RivorCount("key up 0xC7", from.rivor);
    return shell.Count(WindowOf(id), "msg WM_CLOSE 0 0", from.standIn);
}

class EveryPair : public ::testing::TestWithParam<int> {};

// Each pair once, and the pairs with OzDMB beneath once in and once out of multi mode: in it the
// DMB picture stays shown under a program that covers it, so that it is there at once when the
// program goes.
TEST_P(EveryPair, ClosesTheRunningProgramExactlyWhenTheRowNamesIt)
{
    const int start = GetParam();
    ShellUnit shell;
    LayRivor(shell);
    shell.StartShell();
    for (const auto& entry : kProgramOf) {
        // Named, not bound: the waits' lambdas capture it.
        const int other = entry.first;
        if (other == start) continue;
        for (const int multiMode :
             other == 2 ? std::vector<int>{MULTIMODE_SHOW_TOP, MULTIMODE_PUT_AWAY} : std::vector<int>{0}) {
            SCOPED_TRACE("start " + std::to_string(start) + " beside " + std::to_string(other) + " multi mode " +
                         std::to_string(multiMode));
            ResetAll(shell);
            if (other == 1) {
                shell.Send(u"OZ:MSG:M_RUN_EXECUTE", 1);
                ASSERT_TRUE(shell.WaitWindow(u"Rivor"));
            } else {
                shell.StartDirect(entry.second);
            }
            ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == State({other}); }));
            if (multiMode) ::SendMessage(shell.Shell(), NAVI_MESSAGE, MULTIMODE_MSG, multiMode);
            ASSERT_TRUE(shell.Control().Idle());
            const Marks mark{shell.LogSize(), shell.RivorLog().size()};

            EXPECT_EQ(shell.Send(u"OZ:MSG:M_RUN_EXECUTE", static_cast<WPARAM>(start)), 1);
            const bool conflict = InRow(start, other);
            const std::u16string want = conflict ? State({start}) : State({other, start});
            ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == want; }));
            ASSERT_TRUE(shell.WaitWindow(Window16(start).c_str()));
            ASSERT_TRUE(shell.Control().Idle());

            EXPECT_EQ(CloseRequests(shell, other, mark), conflict ? 1u : 0u);
            EXPECT_EQ(Starts(shell, start, mark), 1u);
            EXPECT_TRUE(shell.Visible(Window16(start).c_str()));
            EXPECT_FALSE(shell.Visible(u"OzMain"));
            if (conflict) continue;
            const bool shownBeneath = multiMode == MULTIMODE_SHOW_TOP && start != 1;
            EXPECT_EQ(shell.Visible(Window16(other).c_str()), shownBeneath);
            if (shownBeneath) {
                EXPECT_EQ(::GetForegroundWindow(), ::FindWindow(nullptr, Window16(start).c_str()));
                EXPECT_FALSE(VoviTopmost(shell));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shell, EveryPair, ::testing::Values(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11));

// OzDMB in a picture mode beside the navigation program: it stays above it in the stack and both
// stay shown; mode 5 in multi mode keeps the picture topmost, mode 5 out of it puts the
// navigation screen in front, mode 2 keeps the picture in front without topmost. Bringing the
// navigation program forward then changes nothing.
TEST(PictureInPicture, TheDmbPictureStaysBesideTheNavigationProgram)
{
    struct Case {
        int pipMode;
        int multiMode;
        bool topmost;
        const char16_t* foreground;
    };
    const Case cases[] = {{2, MULTIMODE_PUT_AWAY, false, u"VOVI"},
                          {2, MULTIMODE_SHOW_TOP, false, u"VOVI"},
                          {5, MULTIMODE_PUT_AWAY, false, u"Rivor"},
                          {5, MULTIMODE_SHOW_TOP, true, u"VOVI"}};
    ShellUnit shell;
    LayRivor(shell);
    shell.StartShell();
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.pipMode) + " multi mode " + std::to_string(c.multiMode));
        ResetAll(shell);
        shell.Control().SetNumber(u"OZDMB", u"PIPMODE", static_cast<uint32_t>(c.pipMode));
        ::SendMessage(shell.Shell(), NAVI_MESSAGE, MULTIMODE_MSG, c.multiMode);
        shell.Send(u"OZ:MSG:M_RUN_EXECUTE", 1);
        ASSERT_TRUE(shell.WaitWindow(u"Rivor"));
        shell.StartDirect("OzDMB");
        ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;1;2;"; }));
        // The picture steps in front 300 ms of unit time after the navigation program.
        ASSERT_TRUE(shell.Control().Idle());
        shell.Control().ClockAdvance(300);
        ASSERT_TRUE(shell.Control().Idle());
        const auto check = [&] {
            EXPECT_EQ(shell.AppState(), u"0;1;2;");
            EXPECT_TRUE(shell.Visible(u"Rivor"));
            EXPECT_TRUE(shell.Visible(u"VOVI"));
            EXPECT_FALSE(shell.Visible(u"OzMain"));
            EXPECT_EQ(::GetForegroundWindow(), ::FindWindow(nullptr, c.foreground));
            EXPECT_EQ(VoviTopmost(shell), c.topmost);
            EXPECT_EQ(shell.Control().BoardValue("layer 3 display 1"), 1u);
            EXPECT_EQ(shell.Control().BoardValue("layer 0 display 1"), 0u);
        };
        check();
        EXPECT_EQ(shell.Send(u"OZ:MSG:M_RUN_EXECUTE", 1), 1);
        ASSERT_TRUE(shell.Control().Idle());
        check();
    }
    ResetAll(shell);
}

// The video layers along a sequence of starts and exits: the video picture's layer comes with
// the video programs and goes when the navigation program covers OzVideo; the full-screen layer
// follows OzVideo's own report and its picture mode once it is on top again.
TEST(PictureInPicture, TheVideoLayersFollowTheProgramOnTop)
{
    ShellUnit shell;
    LayRivor(shell);
    shell.StartShell();
    const auto layers = [&] {
        return std::pair{shell.Control().BoardValue("layer 0 display 1"),
                         shell.Control().BoardValue("layer 3 display 1")};
    };
    using Layers = std::pair<uint32_t, uint32_t>;
    for (const uint32_t videoPipMode : {1u, 0u}) {
        SCOPED_TRACE("OzVideo in picture mode " + std::to_string(videoPipMode));
        ResetAll(shell);
        shell.Control().SetNumber(u"OZVIDEO", u"PIPMODE", videoPipMode);
        shell.StartDirect("OzVideo");  // reports itself with mode 0
        ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;4;"; }));
        EXPECT_EQ(layers(), (Layers{0, 1}));
        shell.Send(u"OZ:MSG:APP_EXECUTE", 4, 1);  // full screen
        EXPECT_EQ(layers(), (Layers{1, 1}));
        shell.Send(u"OZ:MSG:M_RUN_EXECUTE", 1);
        ASSERT_TRUE(shell.WaitWindow(u"Rivor"));
        ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;4;1;"; }));
        EXPECT_EQ(layers(), (Layers{0, 0}));
        ::PostMessage(::FindWindow(nullptr, u"Rivor"), WM_CLOSE, 0, 0);
        ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;4;"; }));
        ASSERT_TRUE(shell.Control().Idle());
        EXPECT_EQ(layers(), (videoPipMode == 1 ? Layers{1, 0} : Layers{0, 1}));
    }
    ResetAll(shell);
}

// Every program of a row runs at once (started behind the shell's back); each close request
// waits for the completion of the one before, and the new program starts after the last.
TEST(Conflicts, ClosesARowInOrderEachAfterThePreviousCompletion)
{
    ShellUnit shell;
    shell.StartShell();
    for (const int start : {2, 3, 4, 5, 7}) {
        SCOPED_TRACE("start " + std::to_string(start));
        shell.Reset();
        const auto row = ConflictRow(start);
        for (const int other : row) shell.StartDirect(kProgramOf.at(other));
        ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState().size() == 2 + 2 * row.size() + 0u; }));
        const size_t mark = shell.LogSize();
        shell.Send(u"OZ:MSG:M_RUN_EXECUTE", static_cast<WPARAM>(start));
        ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == State({start}); }));
        ASSERT_TRUE(shell.Control().Idle());

        const auto log = shell.LogSince(mark);
        const auto at = [&](const std::string& window, const std::string& what) {
            const auto it = std::find_if(log.begin(), log.end(),
                                         [&](const auto& e) { return e.window == window && e.what == what; });
            return it == log.end() ? static_cast<ptrdiff_t>(-1) : it - log.begin();
        };
        ptrdiff_t previousComplete = -1;
        for (const int other : row) {
            const std::string complete = "sent OZ:MSG:M_CLOSE_COMPLETE " + std::to_string(other) + " 0";
            const ptrdiff_t close = at(WindowOf(other), "msg WM_CLOSE 0 0");
            ASSERT_GE(close, 0) << other;
            EXPECT_GT(close, previousComplete) << other << " was asked before the previous one completed";
            previousComplete = at(WindowOf(other), complete);
            ASSERT_GE(previousComplete, 0) << other;
        }
        EXPECT_GT(at(WindowOf(start), "start \"\""), previousComplete);
        EXPECT_EQ(shell.Count(WindowOf(start), "start \"\"", mark), 1u);
    }
}

// A conflicting program that is gone by its turn is passed over through the shell's own
// completion; each step returns after it, so the new program starts once.
TEST(Conflicts, AProgramGoneBeforeItsTurnIsPassedOverAndTheNewOneStartsOnce)
{
    ShellUnit shell;
    shell.StartShell();
    shell.Control().SetString(u"STANDIN", u"OzVideo", u"CloseLate");
    shell.Control().SetNumber(u"STANDIN", u"Delay", 1000);
    shell.StartDirect("OzVideo");
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;4;"; }));
    const HANDLE dmb = shell.StartDirect("OzDMB");
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;4;2;"; }));
    const size_t mark = shell.LogSize();
    shell.Send(u"OZ:MSG:M_RUN_EXECUTE", 3);
    ASSERT_TRUE(shell.WaitLogged("OzVideo", "msg WM_CLOSE 0 0", mark));
    ::TerminateProcess(dmb, 9);  // OzDMB goes while OzVideo is still closing
    ASSERT_TRUE(shell.WaitWindow(u"VOVI", true));
    ASSERT_TRUE(shell.WaitLogged("OzAudio", "start \"\"", mark, 100));
    ASSERT_TRUE(shell.Control().Idle());
    EXPECT_EQ(shell.Count("OzAudio", "start \"\"", mark), 1u);
    EXPECT_EQ(shell.Count("OzAudio", "second start \"\"", mark), 0u);
    EXPECT_EQ(shell.Count("VOVI", "msg WM_CLOSE 0 0", mark), 0u);
    EXPECT_EQ(shell.Count("OzVideo", "msg WM_CLOSE 0 0", mark), 1u) << "nothing is asked again, unwaited";
}

// The gone program's turn is the shell's own completion, sent to itself; the step that it runs
// asks the next program to close and must be the last thing that completion does. Were the frame
// that sent it to go on down the list, the program after the next one would be asked unwaited
// (or the new one started while the next one is still closing).
TEST(Conflicts, AfterAGoneProgramTheNextOneIsAskedOnceAndWaitedFor)
{
    ShellUnit shell;
    shell.StartShell();
    for (const char16_t* program : {u"OzVideo", u"OzSetup", u"OzVideoIn"})
        shell.Control().SetString(u"STANDIN", program, u"CloseLate");
    shell.Control().SetNumber(u"STANDIN", u"Delay", 1000);
    // A stand-in tells the shell after its window shows, so under load the next one could tell it
    // first: each start waits for its place on the stack. OzAudio's row: OzVideo, OzDMB, OzSetup,
    // OzVideoIn.
    const auto startInTurn = [&](const char* program, const std::u16string& stack) {
        const HANDLE process = shell.StartDirect(program);
        EXPECT_TRUE(shell.WaitUntil([&] { return shell.AppState() == stack; }))
            << program << ": " << oz::ToUtf8(shell.AppState());
        return process;
    };
    startInTurn("OzVideo", u"0;4;");
    const HANDLE dmb = startInTurn("OzDMB", u"0;4;2;");
    startInTurn("OzSetup", u"0;4;2;6;");
    startInTurn("OzVideoIn", u"0;4;2;6;7;");
    ASSERT_FALSE(HasFailure());
    const size_t mark = shell.LogSize();
    shell.Send(u"OZ:MSG:M_RUN_EXECUTE", 3);
    ASSERT_TRUE(shell.WaitLogged("OzVideo", "msg WM_CLOSE 0 0", mark));
    ::TerminateProcess(dmb, 9);
    ASSERT_TRUE(shell.WaitWindow(u"VOVI", true));
    ASSERT_TRUE(shell.Control().Idle());
    EXPECT_EQ(shell.Count("OzSetup", "msg WM_CLOSE 0 0", mark), 0u) << "asked before OzVideo completed";

    shell.Control().ClockAdvance(1000);  // OzVideo completes; OzDMB's turn passes; OzSetup is asked
    ASSERT_TRUE(shell.WaitLogged("OzSetup", "msg WM_CLOSE 0 0", mark));
    ASSERT_TRUE(shell.Control().Idle());
    EXPECT_EQ(shell.Count("OzVideoIn", "msg WM_CLOSE 0 0", mark), 0u) << "asked before OzSetup completed";
    EXPECT_EQ(shell.Count("OzAudio", "start \"\"", mark), 0u) << "started while OzSetup was still closing";

    shell.Control().ClockAdvance(1000);  // OzSetup completes; OzVideoIn is asked
    ASSERT_TRUE(shell.WaitLogged("OzVideoIn", "msg WM_CLOSE 0 0", mark));
    ASSERT_TRUE(shell.Control().Idle());  // its late close is timed from here
    shell.Control().ClockAdvance(1000);   // OzVideoIn completes
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;3;"; }));
    ASSERT_TRUE(shell.Control().Idle());
    const auto log = shell.LogSince(mark);
    const auto at = [&](const std::string& window, const std::string& what) {
        const auto it =
            std::find_if(log.begin(), log.end(), [&](const auto& e) { return e.window == window && e.what == what; });
        return it == log.end() ? UINT64_MAX : it->time;
    };
    EXPECT_GE(at("OzSetup", "msg WM_CLOSE 0 0"), at("OzVideo", "sent OZ:MSG:M_CLOSE_COMPLETE 4 0"));
    EXPECT_GE(at("OzVideoIn", "msg WM_CLOSE 0 0"), at("OzSetup", "sent OZ:MSG:M_CLOSE_COMPLETE 6 0"));
    EXPECT_GE(at("OzAudio", "start \"\""), at("OzVideoIn", "sent OZ:MSG:M_CLOSE_COMPLETE 7 0"));
    for (const char* window : {"OzVideo", "OzSetup", "OzVideoIn"})
        EXPECT_EQ(shell.Count(window, "msg WM_CLOSE 0 0", mark), 1u) << window;
    EXPECT_EQ(shell.Count("OzAudio", "start \"\"", mark), 1u);
}

// A program killed mid-close (no completion ever comes) counts as closed once its window is
// gone; one that never closes is passed over after 10 s. Later starts work either way.
TEST(Conflicts, AProgramThatDiesOrHangsMidCloseDoesNotHoldLaterStarts)
{
    ShellUnit shell;
    shell.StartShell();
    struct Case {
        const char16_t* behaviour;
        uint32_t passOverMs;
    };
    for (const Case c : {Case{u"CloseDie", 500}, Case{u"CloseNever", 10000}}) {
        shell.Reset();
        shell.Control().SetString(u"STANDIN", u"OzVideo", c.behaviour);
        shell.StartDirect("OzVideo");
        ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;4;"; }));
        const size_t mark = shell.LogSize();
        shell.Send(u"OZ:MSG:M_RUN_EXECUTE", 3);
        ASSERT_TRUE(shell.WaitLogged("OzVideo", "msg WM_CLOSE 0 0", mark));
        ASSERT_TRUE(shell.Control().Idle());
        EXPECT_EQ(shell.Count("OzAudio", "start \"\"", mark), 0u) << "not before the close has had its time";
        shell.Control().ClockAdvance(c.passOverMs);
        EXPECT_TRUE(shell.WaitLogged("OzAudio", "start \"\"", mark, 100));
        shell.Control().SetString(u"STANDIN", u"OzVideo", u"");
        if (const HWND video = ::FindWindow(nullptr, u"OzVideo")) ::PostMessage(video, WM_CLOSE, 0, 0);
        // The next start is not held by anything left over.
        shell.Reset();
        const size_t next = shell.LogSize();
        shell.Send(u"OZ:MSG:M_RUN_EXECUTE", 5);
        EXPECT_TRUE(shell.WaitLogged("OzPhoto", "start \"\"", next));
    }
}

// A stacked program whose window vanished without its exit report leaves the stack within a
// second, and the menu comes back.
TEST(Conflicts, AProgramThatVanishedLeavesTheStackAndTheMenuReturns)
{
    ShellUnit shell;
    shell.StartShell();
    const HANDLE audio = shell.StartDirect("OzAudio");
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;3;"; }));
    EXPECT_FALSE(shell.Visible(u"OzMain"));
    ::TerminateProcess(audio, 9);
    ASSERT_TRUE(shell.WaitWindow(u"OzAudio", true));
    EXPECT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;"; }, 100));
    EXPECT_TRUE(shell.WaitUntil([&] { return shell.Visible(u"OzMain"); }, 100));
}

// While a progress dialog runs nothing starts, not even the pop-ups close.
TEST(Conflicts, NothingStartsWhileAProgressDialogRuns)
{
    ShellUnit shell;
    shell.Lay("progress");
    shell.StartShell();
    shell.StartDirect("progress");
    const size_t mark = shell.LogSize();
    shell.Send(u"OZ:MSG:M_RUN_EXECUTE", 3);
    ::PostMessage(::FindWindow(nullptr, u"progress"), WM_CLOSE, 0, 0);
    ASSERT_TRUE(shell.WaitWindow(u"progress", true));
    shell.Send(u"OZ:MSG:M_RUN_EXECUTE", 3);
    ASSERT_TRUE(shell.WaitLogged("OzAudio", "start \"\"", mark));
    ASSERT_TRUE(shell.Control().Idle());
    EXPECT_EQ(shell.Count("OzAudio", "start \"\"", mark), 1u);
}

TEST(Conflicts, AProgressBoxOfAProcessThatIsNoProgramOfTheUnitHoldsNothingUp)
{
    ShellUnit shell;
    shell.StartShell();
    const HWND box = ImpostorWindow(u"progress");
    ASSERT_NE(box, nullptr);
    const size_t mark = shell.LogSize();
    shell.Send(u"OZ:MSG:M_RUN_EXECUTE", 3);
    EXPECT_TRUE(shell.WaitLogged("OzAudio", "start \"\"", mark));
    ::DestroyWindow(box);
}

}  // namespace
}  // namespace oz::test
