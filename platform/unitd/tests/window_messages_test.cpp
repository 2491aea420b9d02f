// Messages through unitd: posts in order, broadcasts, sends with their pending table (replies,
// nested sends, time-outs on the unit clock, receivers that go away), registered ids, and a
// client cut off for garbage taking its state with it.
#include "window_fixture.h"

namespace oz::unitd {
namespace {

using namespace oz::unit;

MessageSend SendTo(uint32_t hwnd, uint32_t msg, uint64_t wParam = 0, int64_t lParam = 0, Bytes payload = {},
                   uint32_t timeoutMs = kNoTimeout)
{
    return {hwnd, msg, wParam, lParam, std::move(payload), 0, timeoutMs};
}

TEST_F(WindowTest, PostsKeepTheirOrderAndBroadcastsReachEveryTopLevelWindow)
{
    auto shell = Client(100);
    auto nav = Client(200);
    const uint32_t main = Create(shell, TopLevel("OzMain", 0, 0, 800, 480));
    const uint32_t tpeg = Create(shell, TopLevel("TPEGSHELL", 0, 0, 0, 0, 0));  // hidden
    const uint32_t rivor = Create(nav, TopLevel("Rivor", 0, 0, 800, 480));
    Create(nav, ChildOf(rivor, 1, 0, 0, 10, 10));

    for (uint64_t i = 0; i < 50; ++i) ASSERT_EQ(shell.Call<MessagePostReply>(MessagePost{rivor, 0, 0x400, i, 0}).error, 0u);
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

TEST_F(WindowTest, ASendReachesTheReceiverAndItsReplyTheSenderWithTheirBlocks)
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

TEST_F(WindowTest, SendsThatCallBackAcrossThreeProcessesAllComeHome)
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

TEST_F(WindowTest, AReceiverThatGoesAwayFailsTheSendsWaitingForItAtOnce)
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

TEST_F(WindowTest, AProcessThatEndsWithAHiddenPopupItOwnsLeavesNothingToWaitFor)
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

TEST_F(WindowTest, ABoundedSendFailsWhenTheUnitClockPassesItsTimeOut)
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

TEST_F(WindowTest, ABroadcastSendVisitsEveryTopLevelWindowInTurnAndSkipsThoseThatWent)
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

TEST_F(WindowTest, RegisteredIdsAreOnePerNameWithoutRegardToCase)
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

TEST_F(WindowTest, AClientCutOffForGarbageTakesItsStateWithItAndOthersGoOn)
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
}  // namespace oz::unitd
