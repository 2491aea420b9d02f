// The modal loop keeps the owner's timers and the sends of other threads running: the timers
// fire on the real clock, so the case runs alone.
#include <atomic>
#include <thread>

#include "dialog_template.h"
#include "framework_fixture.h"

namespace oz::test {
namespace {

constexpr UINT kPing = WM_USER + 2;

class Dialogs : public FrameworkWindowTest {
protected:
    bool ManualClock() const override { return false; }
};

// Ends once the owner's timer fired twice and another thread's send was answered.
class CWaitingDialog : public CDialog {
public:
    explicit CWaitingDialog(CWnd* parent) : CDialog(kTemplate, parent) {}
    std::atomic<int> m_pings{0};
    std::atomic<LRESULT> m_sendResult{0};
    int* m_ownerTicks = nullptr;

    BOOL OnInitDialog() override
    {
        m_sender = std::thread([this] { m_sendResult = ::SendMessage(m_hWnd, kPing, 0, 0); });
        SetTimer(1, 10);
        return TRUE;
    }
    void Join()
    {
        if (m_sender.joinable()) m_sender.join();
    }

protected:
    LRESULT OnPing(WPARAM, LPARAM)
    {
        ++m_pings;
        return 77;
    }
    void OnTimer(UINT_PTR)
    {
        if (*m_ownerTicks >= 2 && m_pings > 0) EndDialog(IDOK);
    }
    std::thread m_sender;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CWaitingDialog, CDialog)
    ON_MESSAGE(kPing, OnPing)
    ON_WM_TIMER()
END_MESSAGE_MAP()

class CTickingOwner : public CWnd {
public:
    int m_ticks = 0;

protected:
    void OnTimer(UINT_PTR) { ++m_ticks; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTickingOwner, CWnd)
    ON_WM_TIMER()
END_MESSAGE_MAP()

TEST_F(Dialogs, TheModalLoopKeepsTheOwnersTimersAndIncomingSendsRunning)
{
    CTickingOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"Ticking", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    owner.SetTimer(7, 5);
    CWaitingDialog dialog(&owner);
    dialog.m_ownerTicks = &owner.m_ticks;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    dialog.Join();
    EXPECT_GE(owner.m_ticks, 2);
    EXPECT_EQ(dialog.m_pings.load(), 1);
    EXPECT_EQ(dialog.m_sendResult.load(), 77);
    owner.DestroyWindow();
}

}  // namespace
}  // namespace oz::test
