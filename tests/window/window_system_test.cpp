// Windows and messages between real processes of the unit.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "oz/base/utf.h"
#include "window_fixture.h"

namespace oz::test {
namespace {

using Messages = WindowTest;

std::string Hex(const void* data, size_t size)
{
    std::string out;
    char byte[4];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(byte, sizeof byte, "%02x", static_cast<const uint8_t*>(data)[i]);
        out += byte;
    }
    return out;
}

// A handle as window_peer logs it.
std::string Logged(HWND window)
{
    char text[32];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
    return text;
}

TEST_F(Messages, FindWindowSeesAnotherProcessesHiddenWindow)
{
    auto& peer = Start("hidden", {"--title", "TPEGSHELL", "--hidden"});
    const HWND window = Await(peer, "TPEGSHELL");
    EXPECT_EQ(FindWindow(nullptr, u"TPEGSHELL"), window);
    EXPECT_EQ(FindWindow(u"ozpeer", nullptr), window) << "classes compare without regard to case";
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(FindWindow(nullptr, u"TPEGSHEL"), nullptr) << "titles compare exactly";
}

// Several titles in one question find what FindWindow and IsWindowVisible find one by one: hidden
// and shown windows of any process, the first made of two with one title, none for a title that
// only begins like one.
TEST_F(Messages, WindowsFoundByTitlesAreThoseFindWindowFindsWithTheirVisibility)
{
    auto& peer = Start("hidden", {"--title", "TPEGSHELL", "--hidden"});
    const HWND hidden = Await(peer, "TPEGSHELL");
    const HWND shown = OwnWindow(u"Shown", WS_POPUP | WS_VISIBLE);
    const HWND first = OwnWindow(u"Twice");
    OwnWindow(u"Twice", WS_POPUP | WS_VISIBLE);
    const std::u16string_view titles[] = {u"TPEGSHELL", u"Shown", u"Twice", u"TPEGSHEL"};
    const auto found = oz::user::FindWindowsByTitle(titles);
    ASSERT_EQ(found.size(), std::size(titles));
    const HWND expected[] = {hidden, shown, first, nullptr};
    for (size_t i = 0; i < std::size(titles); ++i) {
        const std::u16string title(titles[i]);
        SCOPED_TRACE(oz::ToUtf8(title));
        EXPECT_EQ(found[i].window, expected[i]);
        EXPECT_EQ(found[i].window, FindWindow(nullptr, title.c_str()));
        EXPECT_EQ(found[i].visible, found[i].window && IsWindowVisible(found[i].window));
    }
    EXPECT_FALSE(found[0].visible);
    EXPECT_TRUE(found[1].visible);
}

TEST_F(Messages, SendToAnotherProcessReturnsItsResult)
{
    auto& peer = Start("receiver", {"--title", "Receiver", "--hidden"});
    const HWND window = Await(peer, "Receiver");
    EXPECT_EQ(SendMessage(window, kMsgSum, 40, 2), 42);
    EXPECT_EQ(SendMessage(window, kMsgSum, 0, -7), -7) << "negative lParam values travel";
    DWORD_PTR result = 0;
    EXPECT_TRUE(SendMessageTimeout(window, kMsgSum, 1, 2, SMTO_NORMAL, 5000, &result));
    EXPECT_EQ(result, 3u);
}

TEST_F(Messages, SendBackToTheSenderWhileItWaits)
{
    // A sends to B, whose handler sends to A: A handles that while it waits.
    auto& peer = Start("b", {"--title", "PeerB", "--hidden", "--next", "TestA"});
    const HWND b = Await(peer, "PeerB");
    OwnWindow(u"TestA");
    Next() = b;
    // A(2) -> B(1) -> A(0): each hop adds one to the innermost 1.
    EXPECT_EQ(SendMessage(b, kMsgCycle, 0, 2), 3);
    EXPECT_EQ(std::count_if(Log().begin(), Log().end(), [](const Received& r) { return r.message == kMsgCycle; }), 1);
}

TEST_F(Messages, ThreeProcessCycleOfSendsCompletes)
{
    // A -> B -> C -> A -> B -> C: every process is waiting in a send when it is sent to again.
    auto& b = Start("b", {"--title", "CycleB", "--hidden", "--next", "CycleC"});
    auto& c = Start("c", {"--title", "CycleC", "--hidden", "--next", "CycleA"});
    const HWND bWindow = Await(b, "CycleB");
    Await(c, "CycleC");
    OwnWindow(u"CycleA");
    Next() = bWindow;
    EXPECT_EQ(SendMessage(bWindow, kMsgCycle, 0, 5), 6);
    EXPECT_EQ(b.Lines().size(), c.Lines().size());
}

TEST_F(Messages, SendToAReceiverKilledMeanwhileReturnsZero)
{
    auto& peer = Start("stuck", {"--title", "Stuck", "--hidden"});
    const HWND window = Await(peer, "Stuck");
    std::thread killer([&] {
        if (peer.WaitForPrefix("blocked").empty()) ADD_FAILURE() << "the receiver never got the message";
        peer.Kill();
    });
    SetLastError(0);
    const LRESULT result = SendMessage(window, kMsgBlock, 0, 0);
    killer.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(Messages, PostedMessagesArriveInTheirOrder)
{
    auto& peer = Start("queue", {"--title", "Queue", "--hidden"});
    const HWND window = Await(peer, "Queue");
    constexpr int kCount = 300;
    for (int i = 0; i < kCount; ++i) ASSERT_TRUE(PostMessage(window, kMsgPosted, static_cast<WPARAM>(i), 0));
    ASSERT_TRUE(Control().Idle());
    std::vector<std::string> posted;
    for (const auto& line : peer.Lines())
        if (line.rfind("posted ", 0) == 0) posted.push_back(line);
    ASSERT_EQ(posted.size(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(posted[static_cast<size_t>(i)], "posted " + std::to_string(i));
}

TEST_F(Messages, PostingFailsForDeadWindowsAndPointerMessages)
{
    auto& peer = Start("gone", {"--title", "Gone", "--hidden"});
    const HWND window = Await(peer, "Gone");
    COPYDATASTRUCT copy{1, 0, nullptr};
    EXPECT_FALSE(PostMessage(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MESSAGE_SYNC_ONLY));
    peer.Kill();
    Control().WaitWindow("Gone", true);
    EXPECT_FALSE(PostMessage(window, kMsgPosted, 0, 0));
    EXPECT_EQ(SendMessage(window, kMsgSum, 1, 1), 0);
}

TEST_F(Messages, CopyDataBlockArrivesIntact)
{
    auto& peer = Start("shell", {"--title", "OzMain", "--hidden"});
    const HWND window = Await(peer, "OzMain");
    // The file manager's open request: a 520-byte path and the target program.
    uint8_t block[524] = {};
    const char16_t path[] = u"\\SDMMC Card\\음악\\곡.mp3";
    std::memcpy(block, path, sizeof path);
    const int32_t target = 3;
    std::memcpy(block + 520, &target, sizeof target);
    for (size_t i = sizeof path; i < 520; ++i) block[i] = static_cast<uint8_t>(i * 7);  // no zero padding hides a cut
    COPYDATASTRUCT copy{0, sizeof block, block};
    const HWND sender = OwnWindow(u"OzFile");
    const auto from = reinterpret_cast<WPARAM>(sender);
    EXPECT_EQ(SendMessage(window, WM_COPYDATA, from, reinterpret_cast<LPARAM>(&copy)), 524);
    EXPECT_EQ(peer.WaitForPrefix("copydata"), "copydata 0 524 " + Hex(block, sizeof block) + " from " + Logged(sender));
}

TEST_F(Messages, BroadcastReachesEveryTopLevelWindowAndTheSenders)
{
    auto& shown = Start("shown", {"--title", "Shown", "--rect", "0,0,100,100"});
    auto& hidden = Start("hidden", {"--title", "Hidden", "--hidden"});
    Await(shown, "Shown");
    Await(hidden, "Hidden");
    const HWND mine = OwnWindow(u"Sender");
    const HWND mineHidden = OwnWindow(u"SenderHidden");

    const auto count = [](HWND window, WPARAM wParam) {
        return std::count_if(Log().begin(), Log().end(), [&](const Received& r) {
            return r.window == window && r.message == kNaviMessage && r.wParam == wParam;
        });
    };
    // Sent: every window has handled it when the call returns.
    SendMessage(HWND_BROADCAST, kNaviMessage, 1013, 0);
    EXPECT_EQ(shown.WaitForPrefix("navi 1013"), "navi 1013 0");
    EXPECT_EQ(hidden.WaitForPrefix("navi 1013"), "navi 1013 0");
    EXPECT_EQ(count(mine, 1013), 1);
    EXPECT_EQ(count(mineHidden, 1013), 1);

    // Posted: it arrives in every queue, this thread's too.
    ASSERT_TRUE(PostMessage(HWND_BROADCAST, kNaviMessage, 10, 0));
    EXPECT_EQ(shown.WaitForPrefix("navi 10 "), "navi 10 0");
    EXPECT_EQ(hidden.WaitForPrefix("navi 10 "), "navi 10 0");
    EXPECT_TRUE(PumpUntil([&] { return count(mine, 10) == 1 && count(mineHidden, 10) == 1; }));
}

TEST_F(Messages, RegisteredIdsAreEqualWhateverTheStartOrder)
{
    // First a program that registers before its main, then this process.
    auto& early = Start("early", {}, {{"OZ_PEER_STATIC_MESSAGE", "OZ:MSG:APP_EXECUTE"}});
    const std::string line = early.WaitForPrefix("static");
    ASSERT_NE(line, "");
    unsigned id = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "static OZ:MSG:APP_EXECUTE %x", &id), 1);
    EXPECT_GE(id, 0xC000u);
    EXPECT_EQ(RegisterWindowMessage(u"oz:msg:app_execute"), id) << "names compare without regard to case";

    // Then the other way round.
    const UINT first = RegisterWindowMessage(u"OZ:MSG:M_LOAD_COMPLETE");
    auto& late = Start("late", {}, {{"OZ_PEER_STATIC_MESSAGE", "OZ:MSG:M_LOAD_COMPLETE"}});
    char expected[64];
    std::snprintf(expected, sizeof expected, "static OZ:MSG:M_LOAD_COMPLETE %x", first);
    EXPECT_EQ(late.WaitForPrefix("static"), expected);
    EXPECT_NE(first, id);
}

TEST_F(Messages, AProgramTakesTheNamesOthersRegisteredWithOneQuestion)
{
    // This process comes first and registers name by name, as the shell does at boot.
    const std::vector<std::string> names = {"OZ:MSG:APP_EXECUTE", "OZ:MSG:APP_EXIT", "OZ:MSG:ACTIVE", "OZ:MSG:KEYDOWN"};
    std::vector<UINT> ids;
    for (const auto& name : names) ids.push_back(RegisterWindowMessage(ToUtf16(name).c_str()));

    // A program started after it: the same names in small letters, then one of its own.
    std::vector<std::string> args;
    for (const auto& name : names) {
        std::string small = name;
        std::transform(small.begin(), small.end(), small.begin(), [](char c) { return std::tolower(c); });
        args.insert(args.end(), {"--register", small});
    }
    args.insert(args.end(), {"--register", "OZ:MSG:PEER_OWN"});
    auto& peer = Start("later", args, {{"OZ_UNIT_TRACE", "1"}});
    for (size_t i = 0; i < names.size(); ++i) {
        char expected[96];
        std::snprintf(expected, sizeof expected, "%s %x", args[2 * i + 1].c_str(), ids[i]);
        EXPECT_EQ(peer.WaitForPrefix("registered " + args[2 * i + 1] + " "), std::string("registered ") + expected);
    }
    unsigned own = 0;
    ASSERT_EQ(
        std::sscanf(peer.WaitForPrefix("registered OZ:MSG:PEER_OWN ").c_str(), "registered OZ:MSG:PEER_OWN %x", &own),
        1);
    EXPECT_GE(own, 0xC000u);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), own), 0);
    EXPECT_EQ(RegisterWindowMessage(u"oz:msg:peer_own"), own) << "learnt after this process's first question";

    // Its questions, from its side of the protocol trace: the first name brought the others.
    std::ifstream trace(Unit().Scratch() / "later.out");
    int questions = 0;
    for (std::string line; std::getline(trace, line);)
        if (line.find("-> MessageRegister") != std::string::npos) ++questions;
    EXPECT_EQ(questions, 2);
}

TEST_F(Messages, ForegroundChangesActivateAcrossProcesses)
{
    auto& peer = Start("program", {"--title", "OzAudio", "--rect", "0,0,100,100"});
    const HWND program = Await(peer, "OzAudio");
    const HWND mine = OwnWindow(u"OzMain", WS_POPUP | WS_VISIBLE);  // shown: it takes the foreground
    const std::string gained = "activate 1 " + Logged(mine);
    const std::string lost = "activate 0 " + Logged(mine);
    const auto count = [&](const std::string& line) {
        const auto lines = peer.Lines();
        return std::count(lines.begin(), lines.end(), line);
    };
    EXPECT_NE(peer.WaitFor([&](const std::string& l) { return l == lost; }), "");

    // lParam is the other window of the change, on both sides.
    ASSERT_TRUE(SetForegroundWindow(program));
    EXPECT_EQ(GetForegroundWindow(), program);
    EXPECT_NE(peer.WaitFor([&](const std::string& l) { return l == gained; }), "");
    ASSERT_TRUE(SetForegroundWindow(mine));
    EXPECT_NE(peer.WaitFor([&](const std::string&) { return count(lost) == 2; }), "");
    const auto activated = [&] {
        return std::any_of(Log().begin(), Log().end(), [&](const Received& r) {
            return r.window == mine && r.message == WM_ACTIVATE && LOWORD(r.wParam) == WA_ACTIVE &&
                   r.lParam == reinterpret_cast<LPARAM>(program);
        });
    };
    EXPECT_TRUE(PumpUntil(activated));
    EXPECT_EQ(GetActiveWindow(), mine);
}

TEST_F(Messages, PaintRequestsReachAnotherProcessesWindow)
{
    auto& peer = Start("navigation", {"--title", "Rivor", "--rect", "0,0,100,100"});
    const HWND window = Await(peer, "Rivor");
    ASSERT_TRUE(Control().Idle());
    const auto paints = [&] {
        const auto lines = peer.Lines();
        return std::count(lines.begin(), lines.end(), "paint");
    };
    const auto before = paints();
    EXPECT_TRUE(RedrawWindow(window, nullptr, nullptr, 0));
    ASSERT_TRUE(Control().Idle());
    EXPECT_EQ(paints(), before + 1);
    EXPECT_TRUE(InvalidateRect(window, nullptr, TRUE));
    EXPECT_TRUE(UpdateWindow(window));  // paints before it returns
    EXPECT_EQ(paints(), before + 2);
}

TEST_F(Messages, DestroyingAnotherProcessesWindowRunsItsHandlers)
{
    auto& peer = Start("old", {"--title", "OzPhoto", "--hidden"});
    const HWND window = Await(peer, "OzPhoto");
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(FindWindow(nullptr, u"OzPhoto"), nullptr);
    EXPECT_NE(peer.WaitForPrefix("destroy"), "");
    EXPECT_EQ(peer.Wait(), 0) << "its WM_DESTROY quit its message loop";
}

// The messages of a window's life come from the window system alone: another process's post or
// send of one is refused, and the window lives on and is served until it is destroyed, which
// runs its handlers.
TEST_F(Messages, AnotherProcessCannotPostOrSendTheMessagesOfAWindowsLife)
{
    auto& peer = Start("kept", {"--title", "OzMain", "--hidden"});
    const HWND window = Await(peer, "OzMain");
    for (const UINT message : {WM_DESTROY, WM_NCDESTROY, WM_INITDIALOG}) {
        SCOPED_TRACE(message);
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(PostMessage(window, message, 0, 0));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(SendMessageTimeout(window, message, 0, 0, SMTO_NORMAL, 5000, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    EXPECT_EQ(SendMessage(window, kMsgSum, 40, 2), 42) << "the window is served";
    EXPECT_FALSE(peer.Has("destroy"));
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_NE(peer.WaitForPrefix("destroy"), "");
    EXPECT_EQ(peer.Wait(), 0);
}

TEST_F(Messages, PostedTimerMessageCallsOnlyAProcedureOfTheThreadsOwnTimers)
{
    // Another process posts a WM_TIMER whose lParam is no procedure at all: the receiver lives,
    // and its window procedure has the message.
    auto& peer = Start("timed", {"--title", "Timed", "--hidden"});
    const HWND window = Await(peer, "Timed");
    ASSERT_TRUE(PostMessage(window, WM_TIMER, 1, static_cast<LPARAM>(0x4141414141)));
    EXPECT_NE(peer.WaitForPrefix("timer 1 at"), "");
    EXPECT_EQ(SendMessage(window, kMsgSum, 40, 2), 42) << "the receiver lives";

    // In this process: the procedure is called for the window and id of the timer that has it.
    static int calls = 0;
    const TIMERPROC own = [](HWND, UINT, UINT_PTR, DWORD) { ++calls; };
    const TIMERPROC other = [](HWND, UINT, UINT_PTR, DWORD) { calls += 100; };
    const HWND timed = OwnWindow(u"Timer owner");
    const HWND untimed = OwnWindow(u"No timer");
    ASSERT_NE(SetTimer(timed, 7, 3600000, own), 0u);
    struct Case {
        const char* what;
        HWND window;
        UINT_PTR id;
        TIMERPROC procedure;
        bool called;
    };
    const Case cases[] = {
        {"the timer's own procedure", timed, 7, own, true},
        {"another id", timed, 8, own, false},
        {"another procedure", timed, 7, other, false},
        {"another window", untimed, 7, own, false},
    };
    for (const Case& c : cases) {
        calls = 0;
        Log().clear();
        ASSERT_TRUE(PostMessage(c.window, WM_TIMER, c.id, reinterpret_cast<LPARAM>(c.procedure)));
        const auto reachedProcedure = [&] {
            return std::any_of(Log().begin(), Log().end(), [&](const Received& r) {
                return r.window == c.window && r.message == WM_TIMER && r.wParam == c.id;
            });
        };
        ASSERT_TRUE(PumpUntil([&] { return calls != 0 || reachedProcedure(); })) << c.what;
        EXPECT_EQ(calls, c.called ? 1 : 0) << c.what;
        EXPECT_EQ(reachedProcedure(), !c.called) << c.what;
    }
    KillTimer(timed, 7);
    DestroyWindow(timed);
    DestroyWindow(untimed);
}

}  // namespace
}  // namespace oz::test
