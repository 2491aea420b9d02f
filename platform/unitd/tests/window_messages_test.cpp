// Messages through unitd: posts in order, broadcasts, sends with their pending table (replies,
// nested sends, time-outs on the unit clock, receivers that go away), registered ids, and a
// client cut off for garbage taking its state with it.
#include <map>

#include "raw_window_fixture.h"

namespace oz::test {
namespace {

using namespace oz::unit;

MessageSend SendTo(uint32_t hwnd, uint32_t msg, uint64_t wParam = 0, int64_t lParam = 0, Bytes payload = {},
                   uint32_t timeoutMs = kNoTimeout)
{
    return {hwnd, msg, wParam, lParam, std::move(payload), 0, timeoutMs};
}

TEST_F(RawWindowTest, PostsKeepTheirOrderAndBroadcastsReachEveryTopLevelWindow)
{
    auto shell = Client(100);
    auto nav = Client(200);
    const uint32_t main = Create(shell, TopLevel("OzMain", 0, 0, 800, 480));
    const uint32_t tpeg = Create(shell, TopLevel("TPEGSHELL", 0, 0, 0, 0, 0));  // hidden
    const uint32_t rivor = Create(nav, TopLevel("Rivor", 0, 0, 800, 480));
    Create(nav, ChildOf(rivor, 1, 0, 0, 10, 10));

    for (uint64_t i = 0; i < 50; ++i)
        ASSERT_EQ(shell.Call<MessagePostReply>(MessagePost{rivor, 0, 0x400, i, 0}).error, 0u);
    const auto posted = nav.Drain<MessagePosted>();
    ASSERT_EQ(posted.size(), 50u);
    for (uint64_t i = 0; i < 50; ++i) EXPECT_EQ(posted[i].wParam, i);

    // 8590 is no system or registered message, and still goes to everybody, the sender too.
    ASSERT_EQ(nav.Call<MessagePostReply>(MessagePost{kBroadcast, 0, 8590, 1013, 0}).error, 0u);
    std::vector<uint32_t> reached;
    for (const auto& m : shell.Drain<MessagePosted>()) reached.push_back(m.hwnd);
    for (const auto& m : nav.Drain<MessagePosted>()) reached.push_back(m.hwnd);
    std::sort(reached.begin(), reached.end());
    std::vector<uint32_t> expected = {main, tpeg, rivor};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(reached, expected);

    // The thread's own queue, a dead window, a block that lives only as long as a send.
    ASSERT_EQ(shell.Call<MessagePostReply>(MessagePost{0, 200, 0x401, 5, 6}).error, 0u);
    const auto queued = nav.Drain<MessagePosted>();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].hwnd, 0u);
    EXPECT_EQ(shell.Call<MessagePostReply>(MessagePost{0, 999, 0x401, 0, 0}).error, kErrorInvalidThreadId);
    const uint32_t neverMade = (rivor & 0xFFFF) | (0x7FFFu << 16);
    EXPECT_EQ(shell.Call<MessagePostReply>(MessagePost{neverMade, 0, 0x401, 0, 0}).error, kErrorInvalidWindowHandle);
    EXPECT_EQ(shell.Call<MessagePostReply>(MessagePost{rivor, 0, kWmCopyData, 0, 0}).error, kErrorMessageSyncOnly);
}

TEST_F(RawWindowTest, ASendReachesTheReceiverAndItsReplyTheSenderWithTheirBlocks)
{
    auto file = Client(100);
    auto shell = ClientOfAnotherProcess(200);
    const uint32_t sender = Create(file, TopLevel("OzFile", 0, 0, 800, 480));
    const uint32_t tpeg = Create(shell, TopLevel("TPEGSHELL", 0, 0, 0, 0, 0));
    Bytes block(524);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7);

    MessageSend send = SendTo(tpeg, kWmCopyData, sender, 0, block);
    send.flags = kSendMarshalled;
    file.Send(send);
    const auto incoming = shell.Take<MessageIncoming>();
    ASSERT_TRUE(incoming);
    EXPECT_EQ(incoming->hwnd, tpeg);
    EXPECT_EQ(incoming->msg, kWmCopyData);
    EXPECT_EQ(incoming->wParam, sender);
    EXPECT_EQ(incoming->payload, block);
    EXPECT_EQ(incoming->flags, kSendMarshalled);
    EXPECT_EQ(incoming->senderPid, static_cast<uint32_t>(::getpid()));
    EXPECT_EQ(incoming->senderTid, 100u);
    shell.Send(MessageReply{incoming->sendId, -42, {9, 8, 7}});
    const auto result = file.Take<MessageSendResult>();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error, 0u);
    EXPECT_EQ(result->result, -42);
    EXPECT_EQ(result->payload, (Bytes{9, 8, 7}));
    // A second answer to the same send goes nowhere.
    shell.Send(MessageReply{incoming->sendId, 1, {}});
    EXPECT_TRUE(file.Drain<MessageSendResult>().empty());
}

TEST_F(RawWindowTest, PointersReachOnlyTheirOwnProcessAndOnlyCopiesOfTextAndBlocksTravel)
{
    struct Case {
        const char* name;
        uint32_t msg;
        bool pointer;
        bool copied;        // its data travels as a copy to another process; no other message has one
        bool life = false;  // the window system's alone, taken from no program at all
    };
    const Case cases[] = {
        {"WM_CREATE", 0x0001, true, false, true},     {"WM_SETTEXT", 0x000C, true, true},
        {"WM_GETTEXT", 0x000D, true, true},           {"WM_SETTINGCHANGE", 0x001A, true, false},
        {"WM_GETMINMAXINFO", 0x0024, true, false},    {"WM_DRAWITEM", 0x002B, true, false},
        {"WM_MEASUREITEM", 0x002C, true, false},      {"WM_DELETEITEM", 0x002D, true, false},
        {"WM_COMPAREITEM", 0x0039, true, false},      {"WM_WINDOWPOSCHANGING", 0x0046, true, false},
        {"WM_WINDOWPOSCHANGED", 0x0047, true, false}, {"WM_COPYDATA", 0x004A, true, true},
        {"WM_NOTIFY", 0x004E, true, false},           {"WM_HELP", 0x0053, true, false},
        {"WM_STYLECHANGING", 0x007C, true, false},    {"WM_STYLECHANGED", 0x007D, true, false},
        {"WM_NCCREATE", 0x0081, true, false, true},   {"WM_NCCALCSIZE", 0x0083, true, false},
        {"WM_GETDLGCODE", 0x0087, true, false},       {"EM_GETSEL", 0x00B0, true, false},
        {"EM_REPLACESEL", 0x00C2, true, false},       {"LB_ADDSTRING", 0x0180, true, false},
        {"LB_INSERTSTRING", 0x0181, true, false},     {"LB_GETTEXT", 0x0189, true, false},
        {"LB_SELECTSTRING", 0x018C, true, false},     {"LB_FINDSTRING", 0x018F, true, false},
        {"LB_GETITEMRECT", 0x0198, true, false},      {"LB_FINDSTRINGEXACT", 0x01A2, true, false},
        {"WM_CLOSE", 0x0010, false, false},           {"a program's own", 0x8001, false, false},
    };
    auto receiver = Client(100);
    auto sameProcess = Client(101);
    auto otherProcess = ClientOfAnotherProcess(200);
    const uint32_t w = Create(receiver, TopLevel("OzMain", 0, 0, 1, 1));
    constexpr int64_t kMadeUp = 0x10;
    // Either the receiver gets the send and the sender its answer, or the sender an error and
    // the receiver nothing.
    const auto delivered = [&](RawClient& sender, MessageSend send) {
        sender.Send(send);
        // A refusal comes at once, before the answer to the round trip that Drain makes.
        const auto refused = sender.Drain<MessageSendResult>();
        if (!refused.empty()) {
            EXPECT_NE(refused.front().error, 0u);
            EXPECT_TRUE(receiver.Drain<MessageIncoming>().empty());
            return false;
        }
        const auto incoming = receiver.Take<MessageIncoming>();
        if (!incoming) return false;
        receiver.Send(MessageReply{incoming->sendId, 1, {}});
        const auto answer = sender.Take<MessageSendResult>();
        return answer && answer->error == 0;
    };
    for (const Case& c : cases) {
        for (const bool other : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (other ? " from another process" : " from the same process"));
            RawClient& sender = other ? otherProcess : sameProcess;
            const auto posted = sender.Call<MessagePostReply>(MessagePost{w, 0, c.msg, 0, kMadeUp}).error;
            EXPECT_EQ(posted, c.life ? kErrorAccessDenied : c.pointer ? kErrorMessageSyncOnly : 0u);
            EXPECT_EQ(receiver.Drain<MessagePosted>().size(), c.pointer ? 0u : 1u);
            EXPECT_EQ(delivered(sender, SendTo(w, c.msg, 0, kMadeUp)), !c.life && (!c.pointer || !other));
            MessageSend copy = SendTo(w, c.msg, 0, 0, {'o', 0, 'k', 0});
            copy.flags = kSendMarshalled;
            EXPECT_EQ(delivered(sender, copy), c.copied);
        }
    }
    // A broadcast of a pointer passes over other processes' windows only.
    Create(otherProcess, TopLevel("Rivor", 0, 0, 1, 1));
    sameProcess.Send(SendTo(kBroadcast, 0x000C, 0, kMadeUp));
    const auto incoming = receiver.Take<MessageIncoming>();
    ASSERT_TRUE(incoming);
    receiver.Send(MessageReply{incoming->sendId, 1, {}});
    EXPECT_EQ(sameProcess.Take<MessageSendResult>()->error, 0u);
    EXPECT_TRUE(otherProcess.Drain<MessageIncoming>().empty());
}

// The messages of a window's life come only from the window system, in the window's own thread
// (WM_CREATE and WM_NCCREATE, which carry a pointer besides, are in the table above): no
// program's post or send of one is taken, to a window, a thread or everybody, and the window's
// process and the hostile one are served as before.
TEST_F(RawWindowTest, TheMessagesOfAWindowsLifeAreTakenFromNoProgram)
{
    auto shell = Client(100);
    auto sameProcess = Client(101);
    auto hostile = ClientOfAnotherProcess(200);
    const uint32_t main = Create(shell, TopLevel("OzMain", 0, 0, 800, 480));
    const uint32_t run = Create(shell, TopLevel("OzRun", 0, 0, 0, 0, 0));
    const std::pair<const char*, uint32_t> lifeMessages[] = {
        {"WM_DESTROY", 0x0002}, {"WM_NCDESTROY", 0x0082}, {"WM_INITDIALOG", 0x0110}};
    for (const auto& [name, msg] : lifeMessages) {
        for (RawClient* sender : {&sameProcess, &hostile}) {
            SCOPED_TRACE(std::string(name) + (sender == &hostile ? " from another process" : " from the same process"));
            for (const auto& [hwnd, tid] : {std::pair{main, 0u}, {kBroadcast, 0u}, {0u, 100u}}) {
                EXPECT_EQ(sender->Call<MessagePostReply>(MessagePost{hwnd, tid, msg, 0, 0}).error, kErrorAccessDenied);
            }
            for (const uint32_t target : {main, kBroadcast}) {
                sender->Send(SendTo(target, msg));
                const auto refused = sender->Drain<MessageSendResult>();
                ASSERT_EQ(refused.size(), 1u);
                EXPECT_EQ(refused.front().error, kErrorAccessDenied);
            }
            EXPECT_TRUE(shell.Drain<MessagePosted>().empty());
            EXPECT_TRUE(shell.Drain<MessageIncoming>().empty());
        }
    }
    ASSERT_EQ(hostile.Call<MessagePostReply>(MessagePost{main, 0, 0x8001, 1, 2}).error, 0u);
    EXPECT_EQ(shell.Drain<MessagePosted>().size(), 1u);
    hostile.Send(SendTo(run, 0x8002));
    const auto incoming = shell.Take<MessageIncoming>();
    ASSERT_TRUE(incoming);
    shell.Send(MessageReply{incoming->sendId, 7, {}});
    EXPECT_EQ(hostile.Take<MessageSendResult>()->result, 7);
}

TEST_F(RawWindowTest, SendsThatCallBackAcrossThreeProcessesAllComeHome)
{
    auto a = Client(100);
    auto b = ClientOfAnotherProcess(200);
    auto c = ClientOfAnotherProcess(300);
    const uint32_t wa = Create(a, TopLevel("A", 0, 0, 1, 1));
    const uint32_t wb = Create(b, TopLevel("B", 0, 0, 1, 1));
    const uint32_t wc = Create(c, TopLevel("C", 0, 0, 1, 1));
    // A waits for B, B for C, C for A: each waiter still takes the send meant for it.
    a.Send(SendTo(wb, 0x8001, 1));
    const auto atB = b.Take<MessageIncoming>();
    ASSERT_TRUE(atB);
    b.Send(SendTo(wc, 0x8002, 2));
    const auto atC = c.Take<MessageIncoming>();
    ASSERT_TRUE(atC);
    c.Send(SendTo(wa, 0x8003, 3));
    const auto atA = a.Take<MessageIncoming>();
    ASSERT_TRUE(atA);
    EXPECT_EQ(atA->wParam, 3u);
    a.Send(MessageReply{atA->sendId, 30, {}});
    EXPECT_EQ(c.Take<MessageSendResult>()->result, 30);
    c.Send(MessageReply{atC->sendId, 20, {}});
    EXPECT_EQ(b.Take<MessageSendResult>()->result, 20);
    b.Send(MessageReply{atB->sendId, 10, {}});
    EXPECT_EQ(a.Take<MessageSendResult>()->result, 10);
}

TEST_F(RawWindowTest, AReceiverThatGoesAwayFailsTheSendsWaitingForItAtOnce)
{
    auto sender = Client(100);
    auto receiver = std::make_unique<RawClient>(ClientOfAnotherProcess(200));
    const uint32_t w = Create(*receiver, TopLevel("OzDMB", 0, 0, 1, 1));
    sender.Send(SendTo(w, 0x8001));
    ASSERT_TRUE(receiver->Take<MessageIncoming>());
    receiver.reset();  // killed in the middle of the send
    const auto result = sender.Take<MessageSendResult>();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->result, 0);
    EXPECT_EQ(result->error, kErrorInvalidWindowHandle);
    // And a send to its window now fails without waiting.
    sender.Send(SendTo(w, 0x8001));
    EXPECT_EQ(sender.Take<MessageSendResult>()->error, kErrorInvalidWindowHandle);
}

TEST_F(RawWindowTest, AProcessThatEndsWithAHiddenPopupItOwnsLeavesNothingToWaitFor)
{
    // The shell's main window and its hidden service window, owned by it, in one thread that is
    // killed: both go with the connection, and no request to destroy the popup is left pending
    // for a thread that no longer answers, so the unit goes idle.
    auto shell = std::make_unique<RawClient>(Client(100));
    const uint32_t main = Create(*shell, TopLevel("OzMain", 0, 0, 800, 480));
    const uint32_t tpeg = Create(*shell, TopLevel("TPEGSHELL", 0, 0, 0, 0, 0, 0, main));
    ASSERT_EQ(Info(*shell, tpeg).state.owner, main);
    shell->Send(shell->IdleNotice());
    ASSERT_TRUE(m_unit.Control().Idle());
    shell.reset();
    ASSERT_EQ(m_unit.Control().WaitWindow("OzMain", true), 0u);
    ASSERT_EQ(m_unit.Control().WaitWindow("TPEGSHELL", true), 0u);
    EXPECT_TRUE(m_unit.Control().Idle());
}

TEST_F(RawWindowTest, ABoundedSendFailsWhenTheUnitClockPassesItsTimeOut)
{
    auto sender = Client(100);
    auto receiver = Client(200);
    RawClient control(m_unit.Socket(), 1, ClientKind::Control);
    const uint32_t w = Create(receiver, TopLevel("Busy", 0, 0, 1, 1));
    sender.Send(SendTo(w, 0x8001, 0, 0, {}, 1000));
    const auto incoming = receiver.Take<MessageIncoming>();
    ASSERT_TRUE(incoming);
    ASSERT_EQ(control.Call<ClockAdvanceReply>(ClockAdvance{999}).error, 0u);
    EXPECT_TRUE(sender.Drain<MessageSendResult>().empty());
    ASSERT_EQ(control.Call<ClockAdvanceReply>(ClockAdvance{1}).error, 0u);
    const auto result = sender.Take<MessageSendResult>();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error, kErrorTimeout);
    EXPECT_EQ(result->result, 0);
    receiver.Send(MessageReply{incoming->sendId, 5, {}});  // too late: dropped
    EXPECT_TRUE(sender.Drain<MessageSendResult>().empty());
}

TEST_F(RawWindowTest, ABroadcastSendVisitsEveryTopLevelWindowInTurnAndSkipsThoseThatWent)
{
    auto shell = Client(100);
    auto one = Client(200);
    auto two = std::make_unique<RawClient>(Client(300));
    auto three = Client(400);
    const uint32_t main = Create(shell, TopLevel("OzMain", 0, 0, 1, 1));
    Create(one, TopLevel("One", 0, 0, 1, 1));
    Create(*two, TopLevel("Two", 0, 0, 1, 1));
    Create(three, TopLevel("Three", 0, 0, 1, 1));
    shell.Send(SendTo(kBroadcast, 8590, 10));
    // The z-order, top first: Three, Two, One, OzMain (the sender's own too).
    const auto first = three.Take<MessageIncoming>();
    ASSERT_TRUE(first);
    EXPECT_TRUE(two->Drain<MessageIncoming>().empty()) << "the next waits for the first's answer";
    three.Send(MessageReply{first->sendId, 1, {}});
    ASSERT_TRUE(two->Take<MessageIncoming>());
    two.reset();  // dies before answering: the broadcast goes on
    const auto third = one.Take<MessageIncoming>();
    ASSERT_TRUE(third);
    one.Send(MessageReply{third->sendId, 1, {}});
    const auto own = shell.Take<MessageIncoming>();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->hwnd, main);
    shell.Send(MessageReply{own->sendId, 1, {}});
    const auto result = shell.Take<MessageSendResult>();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error, 0u);
}

// Posts `count` messages to `hwnd` a batch at a time, as a program posting in a loop would, and
// returns how many were taken before the first refusal, with the refusal's error.
std::pair<uint64_t, uint32_t> PostFlood(RawClient& flood, uint32_t hwnd, uint64_t count)
{
    constexpr uint64_t kBatch = 512;
    static uint32_t id = 1u << 30;  // far from the ids of the client's own calls
    for (uint64_t taken = 0; taken < count;) {
        const uint32_t first = id;
        for (uint64_t i = 0; i < kBatch; ++i) flood.Post(Encode(MessagePost{hwnd, 0, 0x8002, taken + i, 0}, id++));
        Packet reply;
        for (uint64_t i = 0; i < kBatch; ++i) {
            if (ReceivePacket(flood.Fd(), reply, true, 30000) != IoResult::Ok) return {taken, ~0u};
            const auto header = ReadHeader(reply.bytes);
            const auto answer = Decode<MessagePostReply>(reply.bytes);
            if (!header || header->id != first + i || !answer) return {taken, ~0u};
            // The rest of the batch is read too, so that the next call finds its own answer.
            if (answer->error) {
                for (++i; i < kBatch; ++i) ReceivePacket(flood.Fd(), reply, true, 30000);
                return {taken, answer->error};
            }
            ++taken;
        }
    }
    return {count, 0};
}

TEST_F(RawWindowTest, AFloodOfPostsIsRefusedToItsSenderWhileTheBusyReceiverStays)
{
    auto vol = ClientOfAnotherProcess(200);
    auto flood = ClientOfAnotherProcess(300);
    auto shell = ClientOfAnotherProcess(100);
    const uint32_t overlay = Create(vol, TopLevel("OzVol", 0, 0, 100, 100));
    // The volume overlay is busy and reads nothing meanwhile; far more posts than a queue holds.
    const auto [taken, error] = PostFlood(flood, overlay, 200000);
    EXPECT_EQ(error, kErrorNotEnoughQuota) << "after " << taken << " posts";
    EXPECT_GE(taken, 10000u) << "a program's ordinary bursts are taken";
    flood.Send(SendTo(overlay, 0x8003, 0, 0, Bytes(1000)));
    const auto sent = flood.Take<MessageSendResult>();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->error, kErrorNotEnoughQuota);
    shell.Sync();

    // Once it reads again, it has every post that was taken, in order, and is still served.
    ASSERT_FALSE(vol.Closed(0)) << "the receiver was cut off";
    const auto posted = vol.Drain<MessagePosted>();
    ASSERT_EQ(posted.size(), taken);
    for (uint64_t i = 0; i < taken; ++i) ASSERT_EQ(posted[i].wParam, i);
    EXPECT_TRUE(vol.Drain<MessageIncoming>().empty());
    EXPECT_EQ(Info(vol, overlay).error, 0u);
    EXPECT_EQ(flood.Call<MessagePostReply>(MessagePost{overlay, 0, 0x8002, 0, 0}).error, 0u);
}

TEST_F(RawWindowTest, RegisteredIdsAreOnePerNameWithoutRegardToCase)
{
    auto a = Client(100);
    auto b = Client(200);
    const auto id = [](RawClient& c, const std::string& name) {
        return c.Call<MessageRegisterReply>(MessageRegister{name}).id;
    };
    const uint32_t keydown = id(b, "OZ:MSG:KEYDOWN");
    EXPECT_GE(keydown, kFirstRegisteredMessage);
    EXPECT_LE(keydown, kLastRegisteredMessage);
    EXPECT_EQ(id(a, "oz:msg:keydown"), keydown);
    EXPECT_EQ(id(a, "OZ:MSG:KEYDOWN"), keydown);
    const uint32_t audio = id(a, "OZ:MSG:AUDIOUPDATE");
    EXPECT_NE(audio, keydown);
    EXPECT_EQ(id(b, "OZ:MSG:AUDIOUPDATE"), audio);
    EXPECT_EQ(id(a, ""), 0u);
    EXPECT_EQ(id(a, std::string(256, 'x')), 0u);
}

TEST_F(RawWindowTest, ARegistrationThatLearnsBringsTheUnitsNamesWithTheirIds)
{
    auto a = Client(100);
    auto b = Client(200);
    std::map<std::string, uint32_t> byOne;
    for (const std::string name : {"OZ:MSG:KEYDOWN", "OZ:MSG:AUDIOUPDATE"})
        byOne[name] = a.Call<MessageRegisterReply>(MessageRegister{name}).id;
    const auto learnt = b.Call<MessageRegisterLearnReply>(MessageRegisterLearn{"oz:msg:mute"});
    EXPECT_GE(learnt.id, kFirstRegisteredMessage);
    byOne["OZ:MSG:MUTE"] = learnt.id;
    std::map<std::string, uint32_t> known;
    for (const auto& entry : learnt.known) known[entry.name] = entry.id;
    EXPECT_EQ(known, byOne);
    EXPECT_EQ(a.Call<MessageRegisterReply>(MessageRegister{"OZ:MSG:Mute"}).id, learnt.id);

    // A name that cannot be registered still brings the others.
    const auto refused = b.Call<MessageRegisterLearnReply>(MessageRegisterLearn{""});
    EXPECT_EQ(refused.id, 0u);
    EXPECT_EQ(refused.known.size(), 3u);

    // More names than one reply holds: as many as fit, each with its id.
    for (int i = 0; i < 600; ++i) {
        const std::string name = std::to_string(i) + std::string(250, 'X');
        byOne[name] = a.Call<MessageRegisterReply>(MessageRegister{name}).id;
    }
    const auto many = b.Call<MessageRegisterLearnReply>(MessageRegisterLearn{"OZ:MSG:KEYDOWN"});
    EXPECT_EQ(many.id, byOne["OZ:MSG:KEYDOWN"]);
    EXPECT_GT(many.known.size(), 400u);
    EXPECT_LT(many.known.size(), byOne.size());
    for (const auto& entry : many.known) EXPECT_EQ(entry.id, byOne.at(entry.name)) << entry.name;
}

TEST_F(RawWindowTest, AClientCutOffForGarbageTakesItsStateWithItAndOthersGoOn)
{
    auto good = Client(100);
    auto bad = Client(200);
    const uint32_t badWindow = Create(bad, TopLevel("OzVol", 0, 0, 100, 100));
    ASSERT_EQ(bad.Call<HotKeyRegisterReply>(HotKeyRegister{badWindow, 1, 0, 0x72}).error, 0u);
    const uint32_t goodWindow = Create(good, TopLevel("OzMain", 0, 0, 800, 480));
    good.Send(SendTo(badWindow, 0x8001));
    ASSERT_TRUE(bad.Take<MessageIncoming>());

    std::vector<uint8_t> garbage = Encode(Ping{}, 9);
    garbage.resize(garbage.size() + 3);  // a size that is not the packet's
    bad.Post(garbage);
    ASSERT_TRUE(bad.Closed());

    EXPECT_EQ(good.Take<MessageSendResult>()->error, kErrorInvalidWindowHandle);
    EXPECT_EQ(good.Call<WindowFindReply>(WindowFind{0, {}, 1, "OzVol"}).hwnd, 0u);
    EXPECT_EQ(good.Call<HotKeyRegisterReply>(HotKeyRegister{goodWindow, 1, 0, 0x72}).error, 0u);
    EXPECT_NE(m_unit.LogText().find("a malformed"), std::string::npos);
}

}  // namespace
}  // namespace oz::test
