// Dialogs: the results of EndDialog with the owner disabled, a quit met inside the modal loop,
// WM_CLOSE as Cancel, data exchange (the loop keeping timers running is in realtime/), and the
// program's icon.
#include "dialog_template.h"
#include "framework_fixture.h"

namespace oz::test {
namespace {

// A private message, so that the dialog acts from inside its own message loop.
constexpr UINT kAct = WM_USER + 1;

enum class Action { Ok, Cancel, Close, EndMinusOne, EndValue, Quit };

// Acts once its first messages are handled.
class CActingDialog : public CDialog {
public:
    CActingDialog(Action action, CWnd* parent) : CDialog(kTemplate, parent), m_action(action) {}
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // The action is posted, so it runs once DoModal's loop is pumping, not inside
        // OnInitDialog.
        PostMessage(kAct);
        return TRUE;
    }
    bool m_ownerDisabledInside = false;

protected:
    LRESULT OnAct(WPARAM, LPARAM)
    {
        // Taken while the dialog runs, to show that DoModal disabled the owner.
        m_ownerDisabledInside = m_pParentWnd && !m_pParentWnd->IsWindowEnabled();
        switch (m_action) {
        // OK arrives as a posted command and Cancel as a sent one, so both paths reach EndDialog.
        case Action::Ok: PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED)); break;
        case Action::Cancel: SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED)); break;
        case Action::Close: PostMessage(WM_CLOSE); break;
        case Action::EndMinusOne: EndDialog(-1); break;
        case Action::EndValue: EndDialog(42); break;
        // The exit code 5 has to survive the modal loop.
        case Action::Quit: PostQuitMessage(5); break;
        }
        return 0;
    }
    Action m_action;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CActingDialog, CDialog)
    ON_MESSAGE(kAct, OnAct)
END_MESSAGE_MAP()

class Dialogs : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        // An 800×480 visible popup serves as every dialog's owner, and is destroyed in TearDown.
        ASSERT_TRUE(m_owner.CreateEx(0, nullptr, u"Owner", WS_POPUP | WS_VISIBLE, 0, 0, 800, 480, nullptr, nullptr));
    }
    void TearDown() override
    {
        m_owner.DestroyWindow();
        FrameworkWindowTest::TearDown();
    }
    CWnd m_owner;
};

TEST_F(Dialogs, EndDialogResults)
{
    struct Case {
        Action action;
        INT_PTR result;
    };
    // WM_CLOSE ends the dialog as IDCANCEL. EndDialog's own value is returned as given, including
    // -1.
    const Case cases[] = {{Action::Ok, IDOK},
                          {Action::Cancel, IDCANCEL},
                          {Action::Close, IDCANCEL},
                          {Action::EndMinusOne, -1},
                          {Action::EndValue, 42}};
    for (const Case& c : cases) {
        CActingDialog dialog(c.action, &m_owner);
        EXPECT_EQ(dialog.DoModal(), c.result) << static_cast<int>(c.action);
        EXPECT_TRUE(dialog.m_ownerDisabledInside) << "the owner is disabled while the dialog runs";
        EXPECT_TRUE(m_owner.IsWindowEnabled()) << "and enabled again after it";
        // After DoModal the object no longer holds a window handle.
        EXPECT_EQ(dialog.m_hWnd, nullptr);
        EXPECT_EQ(FindWindow(nullptr, u"TestDialog"), nullptr) << "the dialog window is gone";
    }
}

TEST_F(Dialogs, AQuitInsideTheModalLoopEndsItAndIsPostedAgain)
{
    CActingDialog dialog(Action::Quit, &m_owner);
    // A quit inside the modal loop makes DoModal return -1.
    EXPECT_EQ(dialog.DoModal(), -1);
    MSG msg{};
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    // Drains the queue until the reposted WM_QUIT appears, skipping any other messages still
    // waiting.
    while (msg.message != WM_QUIT && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {}
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 5u);
}

class CExchangeDialog : public CDialog {
public:
    CExchangeDialog() : CDialog(kTemplate, nullptr) {}
    int m_value = 0;
    void DoDataExchange(CDataExchange* dx) override
    {
        // The edit is exchanged as an int, and values outside 0–20 fail validation.
        DDX_Text(dx, kEditId, m_value);
        DDV_MinMaxInt(dx, m_value, 0, 20);
    }
};

TEST_F(Dialogs, DataExchangeWritesAndReadsTheEditAsANumber)
{
    CExchangeDialog dialog;
    dialog.m_value = 7;
    ASSERT_TRUE(dialog.Create(kTemplate, nullptr));
    CString text;
    dialog.GetDlgItemText(kEditId, text);
    EXPECT_EQ(text, u"7") << "OnInitDialog's base call writes the members";
    // Leading and trailing spaces are accepted, so text padded like '%3d' output reads back. The
    // last entry leaves 0.
    for (const char16_t* typed : {u" 12", u"12 ", u"  0"}) {
        dialog.SetDlgItemText(kEditId, typed);
        EXPECT_TRUE(dialog.UpdateData(TRUE)) << "'%3d' output reads back";
    }
    EXPECT_EQ(dialog.m_value, 0);
    dialog.SetDlgItemText(kEditId, u"19");
    EXPECT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(dialog.m_value, 19);
    dialog.DestroyWindow();
}

TEST_F(Dialogs, ATemplateWithoutATableEntryIsAFullScreenPopup)
{
    // 9999 has no entry in g_templates.
    CDialog dialog(9999, nullptr);
    ASSERT_TRUE(dialog.Create(9999, nullptr));
    CRect rect;
    dialog.GetWindowRect(&rect);
    EXPECT_EQ(rect, CRect(0, 0, 800, 480));
    EXPECT_TRUE(dialog.GetStyle() & WS_POPUP);
    dialog.DestroyWindow();
}

// Registers resource 128 as the program's only icon, so 129 finds nothing.
const AfxIcons g_icons{128};

// A program's icon is one handle for its life, which its windows keep as big and small icon.
TEST_F(Dialogs, AnIconResourceLoadsAsOneHandleThatTheWindowKeeps)
{
    CWinApp app;
    const HICON icon = app.LoadIcon(128);
    ASSERT_NE(icon, nullptr);
    // Loading the same resource again gives the same handle.
    EXPECT_EQ(app.LoadIcon(128), icon);
    EXPECT_EQ(app.LoadIcon(129), nullptr) << "no such resource";
    m_owner.SetIcon(icon, TRUE);
    m_owner.SetIcon(icon, FALSE);
    // WM_GETICON returns the handle given to each size.
    EXPECT_EQ(reinterpret_cast<HICON>(m_owner.SendMessage(WM_GETICON, ICON_BIG)), icon);
    EXPECT_EQ(reinterpret_cast<HICON>(m_owner.SendMessage(WM_GETICON, ICON_SMALL)), icon);
}

}  // namespace
}  // namespace oz::test
