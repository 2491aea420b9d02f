// unitd's window registry through the protocol: handles, lookups, relations, z-order rules and
// what owners hear when others change their windows.
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

#include "raw_window_fixture.h"
#include "wait_until.h"
#include "window_system.h"

namespace oz::test {
namespace {

using namespace oz::unit;

TEST_F(RawWindowTest, HandlesAreNeverZeroAndADestroyedOneStaysDead)
{
    auto a = Client(100);
    const uint32_t first = Create(a, TopLevel("First", 0, 0, 10, 10));
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, kBroadcast);
    ASSERT_EQ(a.Call<WindowDestroyedReply>(WindowDestroyed{first}).error, 0u);
    const uint32_t second = Create(a, TopLevel("Second", 0, 0, 10, 10));
    EXPECT_NE(second, first);
    EXPECT_EQ(Info(a, first).error, kErrorInvalidWindowHandle);
    EXPECT_EQ(a.Call<MessagePostReply>(MessagePost{first, 0, 0x400, 0, 0}).error, kErrorInvalidWindowHandle);
    EXPECT_EQ(Info(a, second).title, "Second");
}

TEST_F(RawWindowTest, FindWindowSeesEveryThreadsTopLevelWindowsHiddenOnesTooButNoChildren)
{
    auto a = Client(100);
    auto b = Client(200);
    const uint32_t hidden = Create(a, TopLevel("TPEGSHELL", 0, 0, 0, 0, 0));
    const uint32_t main = Create(b, {"OzMainClass", "OzMain", kStyleVisible, 0, 0, 0, 0, 0, 0, 800, 480});
    Create(b, {"STATIC", "Child title", kStyleChild, 0, 0, 7, main, 0, 0, 5, 5});
    Create(b, TopLevel("TPEGSHELL", 0, 0, 0, 0, 0));  // a younger duplicate: the oldest wins

    const struct {
        bool hasClass;
        std::string className;
        bool hasTitle;
        std::string title;
        uint32_t expected;
    } cases[] = {
        {false, "", true, "TPEGSHELL", hidden},
        {false, "", true, "OzMain", main},
        {false, "", true, "ozmain", 0},          // titles compare exactly
        {true, "ozmainclass", false, "", main},  // classes without regard to case
        {true, "OzMainClass", true, "OzMain", main},
        {true, "Dialog", true, "OzMain", 0},
        {false, "", true, "Child title", 0},  // children are not top-level windows
    };
    for (const auto& c : cases) {
        EXPECT_EQ(a.Call<WindowFindReply>(WindowFind{c.hasClass, c.className, c.hasTitle, c.title}).hwnd, c.expected)
            << c.className << "/" << c.title;
    }
}

TEST_F(RawWindowTest, ANameIsNeitherTakenFromItsWindowNorTakenOverByARename)
{
    // A program whose window is older than the shell's (the shell was started again).
    auto hostile = ClientOfAnotherProcess(300);
    const uint32_t early = Create(hostile, TopLevel("Early", 0, 0, 10, 10));
    auto shell = Client(100);
    auto shellWorker = Client(101);
    // The shell's dialog takes its name once it is created, as a dialog does.
    const uint32_t main = Create(shell, TopLevel("", 0, 0, 800, 480));
    ASSERT_EQ(shell.Call<WindowSetTextReply>(WindowSetText{main, "OzMain"}).error, 0u);
    const uint32_t dmsys = shell.Call<MessageRegisterReply>(MessageRegister{"DMSYS:MSG:EVENT"}).id;
    const auto found = [&](RawClient& c) { return c.Call<WindowFindReply>(WindowFind{0, "", 1, "OzMain"}).hwnd; };

    // Another process retitles neither the shell's window nor its children.
    const uint32_t child = Create(shell, ChildOf(main, 5, 0, 0, 10, 10));
    EXPECT_EQ(hostile.Call<WindowSetTextReply>(WindowSetText{main, "Gone"}).error, kErrorAccessDenied);
    EXPECT_EQ(hostile.Call<WindowSetTextReply>(WindowSetText{child, "OzMain"}).error, kErrorAccessDenied);
    EXPECT_EQ(Info(shell, main).title, "OzMain");
    // Its own window it may call what it likes, but a name already borne stays with its bearer,
    // for every lookup and for the key component's events.
    ASSERT_EQ(hostile.Call<WindowSetTextReply>(WindowSetText{early, "OzMain"}).error, 0u);
    EXPECT_EQ(found(hostile), main);
    EXPECT_EQ(hostile.Call<WindowFindTitlesReply>(WindowFindTitles{{{"OzMain"}}}).found.at(0).hwnd, main);
    RawClient control(m_unit.Socket(), 1, ClientKind::Control);
    ASSERT_EQ(control.Call<KeyComponentEventReply>(KeyComponentEvent{0x2000, 0x790000}).error, 0u);
    const auto event = shell.Take<MessagePosted>([&](const MessagePosted& p) { return p.msg == dmsys; }, 5000);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->hwnd, main);
    EXPECT_TRUE(hostile.Drain<MessagePosted>().empty());

    // Every thread of the shell's process may rename its windows; a name given up is free.
    ASSERT_EQ(shellWorker.Call<WindowSetTextReply>(WindowSetText{main, "Resting"}).error, 0u);
    EXPECT_EQ(found(shell), early);
    ASSERT_EQ(shellWorker.Call<WindowSetTextReply>(WindowSetText{main, "OzMain"}).error, 0u);
    EXPECT_EQ(found(shell), early) << "the name is the one that bore it first";
}

TEST_F(RawWindowTest, RelationsAndLookupsFollowTheTreeAndTheZOrder)
{
    auto a = Client(100);
    const uint32_t dialog = Create(a, TopLevel("Dialog", 0, 0, 300, 200));
    const uint32_t ok = Create(a, ChildOf(dialog, 1, 10, 10, 50, 20));
    const uint32_t cancel = Create(a, ChildOf(dialog, 2, 70, 10, 50, 20));
    const uint32_t popup = Create(a, TopLevel("Popup", 0, 0, 10, 10, kStyleVisible, 0, ok));

    // Children join at the bottom: the first created stays first.
    EXPECT_EQ(ZOrder(a, dialog), (std::vector<uint32_t>{ok, cancel}));
    const struct {
        uint32_t hwnd;
        uint32_t command;
        uint32_t expected;
    } cases[] = {
        {dialog, kRelationChild, ok},    {ok, kRelationNext, cancel}, {cancel, kRelationPrevious, ok},
        {ok, kRelationPrevious, 0},      {ok, kRelationLast, cancel}, {cancel, kRelationFirst, ok},
        {popup, kRelationOwner, dialog},  // a child given as owner stands for its top-level window
        {0, kRelationChild, popup},       // the newest top-level window is on top
        {popup, kRelationNext, dialog},
    };
    for (const auto& c : cases) {
        const auto reply = a.Call<WindowRelationReply>(WindowRelation{c.hwnd, c.command});
        EXPECT_EQ(reply.error, 0u);
        EXPECT_EQ(reply.hwnd, c.expected) << c.hwnd << " command " << c.command;
    }
    EXPECT_EQ(a.Call<WindowChildByIdReply>(WindowChildById{dialog, 2}).hwnd, cancel);
    EXPECT_EQ(a.Call<WindowChildByIdReply>(WindowChildById{dialog, 3}).hwnd, 0u);
    const auto info = Info(a, cancel);
    EXPECT_EQ(info.state.parent, dialog);
    EXPECT_EQ(info.state.x, 70);
    EXPECT_EQ(info.state.screenX, 70);
    EXPECT_EQ(info.pid, static_cast<uint32_t>(::getpid()));
    EXPECT_EQ(info.tid, 100u);
}

TEST_F(RawWindowTest, TheTopmostBandStaysAboveTheOthers)
{
    auto a = Client(100);
    auto b = Client(200);
    const uint32_t bar = Create(a, TopLevel("OzRun", 0, 0, 800, 60, kStyleVisible, kExStyleTopmost));
    const uint32_t main = Create(b, TopLevel("OzMain", 0, 0, 800, 480));
    const uint32_t other = Create(b, TopLevel("OzAudio", 0, 0, 800, 480));
    EXPECT_EQ(ZOrder(a), (std::vector<uint32_t>{bar, other, main}));

    // Raised by another process: to the top of the normal band only.
    ASSERT_EQ(SetPos(a, main, kInsertTop, kSwpNoMove | kSwpNoSize | kSwpNoActivate), 0u);
    EXPECT_EQ(ZOrder(a), (std::vector<uint32_t>{bar, main, other}));
    // Into the topmost band, then out of it again.
    ASSERT_EQ(SetPos(a, other, kInsertTopmost, kSwpNoMove | kSwpNoSize | kSwpNoActivate), 0u);
    EXPECT_EQ(ZOrder(a), (std::vector<uint32_t>{other, bar, main}));
    ASSERT_EQ(SetPos(a, other, kInsertNoTopmost, kSwpNoMove | kSwpNoSize | kSwpNoActivate), 0u);
    EXPECT_EQ(ZOrder(a), (std::vector<uint32_t>{bar, other, main}));
    // The bottom is no place for a topmost window: it leaves the band.
    ASSERT_EQ(SetPos(a, bar, kInsertBottom, kSwpNoMove | kSwpNoSize | kSwpNoActivate), 0u);
    EXPECT_EQ(ZOrder(a), (std::vector<uint32_t>{other, main, bar}));
    EXPECT_EQ(Info(a, bar).state.exStyle & kExStyleTopmost, 0u);
    // Below a given window.
    ASSERT_EQ(SetPos(a, bar, other, kSwpNoMove | kSwpNoSize | kSwpNoActivate), 0u);
    EXPECT_EQ(ZOrder(a), (std::vector<uint32_t>{other, bar, main}));
}

TEST_F(RawWindowTest, OwnedPopupsStayAboveTheirOwnerAcrossProcessesAndShowWhenItHides)
{
    auto video = Client(100);
    auto player = ClientOfAnotherProcess(200);
    auto shell = Client(300);
    const uint32_t owner = Create(video, TopLevel("OzVideo", 0, 0, 800, 480));
    const uint32_t popup = Create(player, TopLevel("VUDARU", 0, 0, 800, 480, kStyleVisible, 0, owner));
    const uint32_t main = Create(shell, TopLevel("OzMain", 0, 0, 800, 480));
    EXPECT_EQ(ZOrder(shell), (std::vector<uint32_t>{main, popup, owner}));

    // Raising the owner raises what it owns with it.
    ASSERT_EQ(SetPos(shell, owner, kInsertTop, kSwpNoMove | kSwpNoSize | kSwpNoActivate), 0u);
    EXPECT_EQ(ZOrder(shell), (std::vector<uint32_t>{popup, owner, main}));
    // The popup's own thread hears that it moved.
    const auto changed = player.Take<WindowChanged>([&](const WindowChanged& m) { return m.state.hwnd == popup; });
    ASSERT_TRUE(changed);
    EXPECT_TRUE(changed->changes & kChangedZOrder);
    EXPECT_EQ(changed->state.zAbove, 0u);

    // Hidden owner, popup still shown and still hit.
    ASSERT_EQ(Show(shell, owner, kSwHide), 0u);
    EXPECT_FALSE(Info(shell, owner).reallyVisible);
    EXPECT_TRUE(Info(shell, popup).reallyVisible);
    EXPECT_EQ(At(shell, 400, 240), popup);
    // Sending the owner to the bottom leaves the popup where it was, above it.
    ASSERT_EQ(SetPos(shell, owner, kInsertBottom, kSwpNoMove | kSwpNoSize | kSwpNoActivate), 0u);
    EXPECT_EQ(ZOrder(shell), (std::vector<uint32_t>{popup, main, owner}));
    // An owner made topmost takes its popups into the band.
    ASSERT_EQ(SetPos(shell, owner, kInsertTopmost, kSwpNoMove | kSwpNoSize | kSwpNoActivate), 0u);
    EXPECT_EQ(ZOrder(shell), (std::vector<uint32_t>{popup, owner, main}));
    EXPECT_TRUE(Info(shell, popup).state.exStyle & kExStyleTopmost);
}

TEST_F(RawWindowTest, AChildRaisedWithTopmostGoesAboveItsSiblingsAndTakesThePoint)
{
    auto a = Client(100);
    const uint32_t dialog = Create(a, TopLevel("OzVideoIn", 0, 0, 800, 480));
    const uint32_t renderer = Create(a, ChildOf(dialog, 1, -3, -4, 806, 488));
    const uint32_t status = Create(a, ChildOf(dialog, 2, 100, 100, 200, 50));
    EXPECT_EQ(At(a, 150, 120), renderer);  // the first child is on top
    ASSERT_EQ(SetPos(a, status, kInsertTopmost, kSwpNoMove | kSwpNoSize), 0u);
    EXPECT_EQ(ZOrder(a, dialog), (std::vector<uint32_t>{status, renderer}));
    EXPECT_EQ(At(a, 150, 120), status);
    EXPECT_EQ(At(a, 50, 50), renderer);
    EXPECT_EQ(Info(a, status).state.exStyle & kExStyleTopmost, 0u) << "children have no band";
    ASSERT_EQ(SetPos(a, status, kInsertBottom, kSwpNoMove | kSwpNoSize), 0u);
    EXPECT_EQ(At(a, 150, 120), renderer);
}

TEST_F(RawWindowTest, OwnersHearOfChangesOthersMakeButNotOfTheirOwn)
{
    auto owner = Client(100);
    auto other = Client(200);
    const uint32_t w = Create(owner, TopLevel("Rivor", 0, 0, 800, 480, 0));
    // Its own change: the reply tells it, nothing else does.
    const auto own =
        owner.Call<WindowSetPosReply>(WindowSetPos{w, 0, 10, 20, 0, 0, kSwpNoSize | kSwpNoZOrder | kSwpNoActivate});
    EXPECT_EQ(own.state.x, 10);
    EXPECT_TRUE(owner.Drain<WindowChanged>().empty());

    const struct {
        const char* what;
        std::function<void()> change;
        uint32_t bits;
        // clang-format off
    } cases[] = {
        {"shown", [&] { Show(other, w, kSwShowNa); }, kChangedShown},
        {"moved", [&] { SetPos(other, w, 0, kSwpNoSize | kSwpNoZOrder | kSwpNoActivate, 5, 6); }, kChangedMoved},
        {"hidden", [&] { Show(other, w, kSwHide); }, kChangedHidden},
        {"titled", [&] { other.Call<WindowSetTextReply>(WindowSetText{w, "Renamed"}); }, kChangedText},
        {"disabled", [&] { other.Call<WindowEnableReply>(WindowEnable{w, 0}); }, kChangedEnabled},
        {"shaped", [&] { other.Call<WindowSetRegionReply>(WindowSetRegion{w, 1, {{0, 0, 5, 5}}}); }, kChangedRegion},
        {"restyled", [&] { other.Call<WindowSetLongReply>(WindowSetLong{w, kFieldExStyle, 0x80000000}); }, kChangedStyle},
    };
    // clang-format on
    for (const auto& c : cases) {
        c.change();
        const auto changes = owner.Drain<WindowChanged>();
        ASSERT_EQ(changes.size(), 1u) << c.what;
        EXPECT_EQ(changes[0].changes & c.bits, c.bits) << c.what;
        EXPECT_EQ(changes[0].state.hwnd, w);
    }
    const auto info = Info(other, w);
    EXPECT_EQ(info.title, "Renamed");
    EXPECT_EQ(info.state.x, 5);
    EXPECT_EQ(info.state.enabled, 0);
    EXPECT_EQ(info.state.region.size(), 1u);
}

TEST_F(RawWindowTest, DestroyingAWindowTakesItsThreadsChildrenAndAsksTheOthersToGo)
{
    auto nav = Client(100);
    auto shell = ClientOfAnotherProcess(200);
    const uint32_t rivor = Create(nav, TopLevel("Rivor", 0, 0, 800, 480));
    const uint32_t own = Create(nav, ChildOf(rivor, 1, 0, 0, 10, 10));
    const uint32_t mode = Create(shell, ChildOf(rivor, 2, 700, 400, 100, 80));  // the shell's button in it
    const uint32_t owned = Create(shell, TopLevel("Owned", 0, 0, 10, 10, kStyleVisible, 0, rivor));

    // Only the owner thread reports a window's end; others ask it (kInternalDestroy).
    EXPECT_EQ(shell.Call<WindowDestroyedReply>(WindowDestroyed{rivor}).error, kErrorAccessDenied);
    ASSERT_EQ(nav.Call<WindowDestroyedReply>(WindowDestroyed{rivor}).error, 0u);
    EXPECT_EQ(Info(nav, rivor).error, kErrorInvalidWindowHandle);
    EXPECT_EQ(Info(nav, own).error, kErrorInvalidWindowHandle);
    for (const uint32_t asked : {mode, owned}) {
        const auto request = shell.Take<MessageIncoming>([&](const MessageIncoming& m) { return m.hwnd == asked; });
        ASSERT_TRUE(request) << asked;
        EXPECT_EQ(request->msg, kInternalDestroy);
        EXPECT_EQ(request->senderPid, 0u);
        EXPECT_EQ(Info(nav, asked).error, 0u) << "it lives until its thread has destroyed it";
        shell.Send(MessageReply{request->sendId, 1, {}});
        ASSERT_EQ(shell.Call<WindowDestroyedReply>(WindowDestroyed{asked}).error, 0u);
    }
    EXPECT_TRUE(ZOrder(nav).empty());
}

// One process may hold only so many windows, whichever of its threads made them; the handles
// left stay for the others.
TEST_F(RawWindowTest, AProcessHasAtMostItsShareOfWindowsOverAllItsThreads)
{
    auto a = Client(100);
    auto b = Client(200);
    const uint32_t parent = Create(a, TopLevel("Many", 0, 0, 0, 0, 0));
    uint32_t last = 0;
    for (size_t created = 1; created < unitd::WindowSystem::kMaxWindowsPerProcess; ++created) {
        RawClient& thread = created % 2 ? b : a;
        const auto reply = thread.Call<WindowCreateReply>(ChildOf(parent, 1, 0, 0, 1, 1));
        ASSERT_EQ(reply.error, 0u) << created;
        last = reply.state.hwnd;
    }
    for (RawClient* thread : {&a, &b}) {
        EXPECT_EQ(thread->Call<WindowCreateReply>(TopLevel("One more", 0, 0, 0, 0, 0)).error, kErrorNotEnoughMemory);
    }
    auto other = ClientOfAnotherProcess(300);
    EXPECT_NE(Create(other, TopLevel("Another program", 0, 0, 10, 10)), 0u);

    ASSERT_EQ(a.Call<WindowDestroyedReply>(WindowDestroyed{last}).error, kErrorAccessDenied) << "b's window";
    ASSERT_EQ(b.Call<WindowDestroyedReply>(WindowDestroyed{last}).error, 0u);
    EXPECT_EQ(a.Call<WindowCreateReply>(TopLevel("In its place", 0, 0, 0, 0, 0)).error, 0u);
}

// True once unitd is stopped by a signal.
bool Stopped(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'T';
}

// Every title looks at every top-level window: a long list among many windows is looked up a
// slice at a time, and what others ask meanwhile is served between the slices.
TEST_F(RawWindowTest, ALongTitleLookupAmongManyWindowsLetsOthersInBetweenItsSlices)
{
    auto crowd = ClientOfAnotherProcess(300);
    uint32_t last = 0;
    for (int i = 0; i < 1000; ++i) last = Create(crowd, TopLevel("w" + std::to_string(i), 0, 0, 0, 0, 0));
    auto asker = Client(100);
    const uint32_t mine = Create(asker, TopLevel("Asker", 0, 0, 0, 0, 0));
    auto other = ClientOfAnotherProcess(200);
    WindowFindTitles lookup;
    for (int i = 0; i < 1000; ++i) lookup.titles.push_back({"nobody" + std::to_string(i)});
    lookup.titles.push_back({"w999"});
    lookup.titles.push_back({"Asker"});

    // Both questions wait for one round of unitd's loop, the lookup's first.
    ASSERT_EQ(::kill(m_unit.Pid(), SIGSTOP), 0);
    ASSERT_TRUE(oz::test::WaitUntil([&] { return Stopped(m_unit.Pid()); }));
    const uint32_t asked = asker.Send(lookup);
    other.Send(MessagePost{mine, 0, 0x8004, 7, 0});
    ASSERT_EQ(::kill(m_unit.Pid(), SIGCONT), 0);

    // The post, handled after the lookup's first slice, comes before the lookup's answer.
    std::vector<uint16_t> kinds;
    std::optional<WindowFindTitlesReply> answer;
    while (!answer) {
        Packet packet;
        ASSERT_EQ(ReceivePacket(asker.Fd(), packet, true, 30000), IoResult::Ok);
        const auto header = ReadHeader(packet.bytes);
        ASSERT_TRUE(header);
        kinds.push_back(header->kind);
        if (header->id == asked) answer = Decode<WindowFindTitlesReply>(packet.bytes);
    }
    const auto post = std::find(kinds.begin(), kinds.end(), static_cast<uint16_t>(MessageKind::MessagePosted));
    EXPECT_NE(post, kinds.end()) << "the post came after the lookup's answer";
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->found.size(), lookup.titles.size());
    EXPECT_EQ(answer->found[1000].hwnd, last);
    EXPECT_EQ(answer->found[1001].hwnd, mine);
    for (size_t i = 0; i < 1000; ++i) ASSERT_EQ(answer->found[i].hwnd, 0u) << i;
    EXPECT_EQ(other.Call<WindowInfoReply>(WindowInfo{mine}).error, 0u);
}

}  // namespace
}  // namespace oz::test
