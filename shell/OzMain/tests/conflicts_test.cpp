// Close-then-run over every pair of programs: the program running gets its close request
// exactly when the conflict row of the one to start names it, in row order, each after the
// previous one's completion, and the new one starts once. And the sequence survives programs
// that close by themselves, die mid-close or never close.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "ShellRules.h"
#include "shell_unit.h"

namespace ozmain::test {
namespace {

const std::map<int, std::string> kProgramOf = {{2, "OzDMB"},   {3, "OzAudio"}, {4, "OzVideo"}, {5, "OzPhoto"},
                                               {6, "OzSetup"}, {7, "OzVideoIn"}, {8, "OzFile"}, {9, "OzText"},
                                               {10, "OzDraw"}, {11, "OzCalc"}};

std::string WindowOf(int id) { return id == 2 ? "VOVI" : kProgramOf.at(id); }
std::u16string Window16(int id) { return id == 2 ? u"VOVI" : std::u16string(kProgramOf.at(id).begin(), kProgramOf.at(id).end()); }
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

class EveryPair : public ::testing::TestWithParam<int> {};

TEST_P(EveryPair, ClosesTheRunningProgramExactlyWhenTheRowNamesIt)
{
    const int start = GetParam();
    ShellUnit shell;
    shell.StartShell();
    for (const auto& entry : kProgramOf) {
        // Named, not bound: the waits' lambdas capture it.
        const int other = entry.first;
        const std::string& program = entry.second;
        if (other == start) continue;
        SCOPED_TRACE("start " + std::to_string(start) + " beside " + std::to_string(other));
        shell.Reset();
        shell.StartDirect(program);
        ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == State({other}); }));
        const size_t mark = shell.LogSize();

        EXPECT_EQ(shell.Send(u"OZ:MSG:M_RUN_EXECUTE", static_cast<WPARAM>(start)), 1);
        const bool conflict = InRow(start, other);
        const std::u16string want = conflict ? State({start}) : State({other, start});
        ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == want; }));
        ASSERT_TRUE(shell.Control().Idle());

        EXPECT_EQ(shell.Count(WindowOf(other), "msg WM_CLOSE 0 0", mark), conflict ? 1u : 0u);
        EXPECT_EQ(shell.Count(WindowOf(start), "start \"\"", mark), 1u);
        EXPECT_EQ(shell.Count(WindowOf(start), "second start \"\"", mark), 0u);
        EXPECT_TRUE(shell.Visible(Window16(start).c_str()));
        EXPECT_FALSE(shell.Visible(u"OzMain"));
        if (!conflict) {
            EXPECT_FALSE(shell.Visible(Window16(other).c_str())) << "the program beneath is hidden";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shell, EveryPair, ::testing::Values(2, 3, 4, 5, 6, 7, 8, 9, 10, 11));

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
    shell.StartDirect("OzVideo");
    const HANDLE dmb = shell.StartDirect("OzDMB");
    shell.StartDirect("OzSetup");
    shell.StartDirect("OzVideoIn");
    // OzAudio's row: OzVideo, OzDMB, OzSetup, OzVideoIn.
    ASSERT_TRUE(shell.WaitUntil([&] { return shell.AppState() == u"0;4;2;6;7;"; }));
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
    shell.Control().ClockAdvance(1000);  // OzVideoIn completes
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

}  // namespace
}  // namespace ozmain::test
