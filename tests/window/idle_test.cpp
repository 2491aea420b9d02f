// The idle barrier after a message sent from one thread to another and a touch that follows it
// at once: the receiver's notice that it is about to block may reach unitd after the touch.
#include <string>

#include "oz/unit/window_protocol.h"
#include "window_fixture.h"

namespace oz::test {
namespace {

using IdleBarrier = WindowTest;
using oz::test::RawClient;

TEST_F(IdleBarrier, ATouchRightAfterASentMessageIsHandledWhenTheUnitIsIdle)
{
    // The target answers the sum at once and goes on working a moment; a press takes it a
    // moment too.
    auto& target = Start("target", {"--title", "Target", "--rect", "0,0,200,100", "--slow", "1"});
    const HWND window = Await(target, "Target");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Control().Idle());
    for (int round = 0; round < 100; ++round) {
        // This thread sends (it has no windows and never waits for messages, so the barrier does
        // not wait for it) and touches the target's window the moment the answer is there.
        ASSERT_EQ(SendMessage(window, kMsgSum, static_cast<WPARAM>(round), 1), round + 1);
        const int x = round;
        Control().Press(x, 50);
        ASSERT_TRUE(Control().Idle());
        ASSERT_TRUE(target.Has("down " + std::to_string(x) + " 50")) << "round " << round;
        Control().Release(x, 50);
        ASSERT_TRUE(Control().Idle());
    }
}

TEST_F(IdleBarrier, ANoticeWrittenBeforeATouchWasReadDoesNotEndTheWait)
{
    // The receiving thread is played by a raw client, so that its notice can be held back until
    // unitd has taken the touch: the order a busy unit produces now and then, every time.
    RawClient target(Unit().Socket(), 100);
    RawClient sender(Unit().Socket(), 200);  // no windows, never waits: not the barrier's concern
    RawClient control(Unit().Socket(), 1, unit::ClientKind::Control);
    const auto created = target.Call<unit::WindowCreateReply>(
        unit::WindowCreate{"Target", "Target", unit::kStyleVisible, 0, 0, 0, 0, 0, 0, 200, 100});
    ASSERT_EQ(created.error, 0u);
    const uint32_t hwnd = created.state.hwnd;
    const auto touch = [&](uint32_t phase, int x) {
        ASSERT_EQ(control.Call<unit::TouchInjectReply>(unit::TouchInject{phase, x, 50}).error, 0u);
    };
    // The first press activates the window; from then on a touch changes nothing on the screen.
    touch(unit::kTouchDown, 0);
    touch(unit::kTouchUp, 0);
    target.Rest();
    ASSERT_TRUE(Control().Idle());

    for (int round = 1; round <= 20; ++round) {
        sender.Send(unit::MessageSend{hwnd, kMsgSum, static_cast<uint64_t>(round), 1, {}, 0, unit::kNoTimeout});
        const auto incoming = target.Take<unit::MessageIncoming>();
        ASSERT_TRUE(incoming);
        target.Send(unit::MessageReply{incoming->sendId, round + 1, {}});
        const unit::ThreadIdle late = target.IdleNotice();
        ASSERT_TRUE(sender.Take<unit::MessageSendResult>());
        touch(unit::kTouchDown, round);
        target.Send(late);
        control.Send(unit::IdleWait{unit::kNoTimeout});

        // The target has read the touch but not handled it: whatever unitd looks at from now on,
        // the wait goes on.
        const auto down = target.Take<unit::InputEvent>();
        ASSERT_TRUE(down);
        EXPECT_EQ(down->msg, static_cast<uint32_t>(WM_LBUTTONDOWN));
        // (Two round trips of the control connection after the target's: an answer unitd gave
        // once the target had read everything has arrived by then.)
        target.Sync();
        control.Sync();
        ASSERT_TRUE(control.Drain<unit::IdleWaitReply>().empty())
            << "idle before the press was handled, round " << round;

        // Handled now; the notice it writes before it blocks ends the wait.
        target.Rest();
        const auto answered = control.Take<unit::IdleWaitReply>();
        ASSERT_TRUE(answered);
        EXPECT_EQ(answered->error, 0u);

        touch(unit::kTouchUp, round);
        ASSERT_TRUE(target.Take<unit::InputEvent>());
        target.Rest();
        ASSERT_TRUE(Control().Idle());
    }
}

}  // namespace
}  // namespace oz::test
