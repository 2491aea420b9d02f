// Message maps: commands by id and range, notifications by code, reflection to the control that
// sent them, registered messages bound at run time, and creation hooks.
#include <string>
#include <vector>

#include "framework_fixture.h"

namespace oz::test {
namespace {

// The two list ids differ so that the host map can route notifications from the two lists
// separately.
constexpr UINT kSliderId = 200;
constexpr UINT kSkinListId = 300;
constexpr UINT kPlainListId = 301;
// A private message in the WM_USER range, bound at compile time by ON_MESSAGE.
constexpr UINT kUserMessage = WM_USER + 5;
// Filled once the unit runs: the map reads it at each lookup, not when the map was built.
UINT g_keyDown = 0;

// A function-local static, so the log exists at first use. The fixture and the cases clear it
// before each check.
std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}
void Record(std::string event) { Events().push_back(std::move(event)); }

// A slider as the skins make it: a "STATIC" that tells its host code 1 while dragged.
class CTestSlider : public CStatic {
public:
    // Sends WM_COMMAND with the slider id in the low word, code 1 in the high word and its own
    // window as lParam. CHost's ON_CONTROL(1, kSliderId) entry matches it.
    void Drag() { GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(kSliderId, 1), reinterpret_cast<LPARAM>(m_hWnd)); }
};

// A skinned list: it takes its own code-1 notifications by reflection.
class CSkinList : public CListBox {
protected:
    // Bound by ON_CONTROL_REFLECT. The test shows the reflected entry consumes the notification,
    // so the host's LBN_SELCHANGE entry for kSkinListId never runs.
    void OnReflectSelChange() { Record("list reflects 1"); }
    // Logs the press, then calls the base handler so the list still changes its selection.
    void OnLButtonDown(UINT flags, CPoint point)
    {
        Record("list down");
        CListBox::OnLButtonDown(flags, point);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSkinList, CListBox)
    ON_CONTROL_REFLECT(LBN_SELCHANGE, OnReflectSelChange)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

class CHost : public CWnd {
public:
    // Counts OnCreate calls. SetUp's CreateEx should leave it at exactly 1.
    int m_created = 0;

protected:
    int OnCreate(LPCREATESTRUCT cs)
    {
        ++m_created;
        return CWnd::OnCreate(cs);
    }
    // ON_COMMAND_RANGE passes the command id, so one handler covers 100 through 109 inclusive.
    void OnRange(UINT id) { Record("range " + std::to_string(id)); }
    void OnSliderDrag() { Record("slider 1"); }
    void OnSkinListSel() { Record("host skin 1"); }
    void OnSkinListDbl() { Record("host skin 2"); }
    void OnPlainListSel() { Record("host plain 1"); }
    // The handler's result becomes SendMessage's return value: 21 gives 42, and 7 gives 7 + 1000 =
    // 1007.
    LRESULT OnUser(WPARAM wParam, LPARAM) { return static_cast<LRESULT>(wParam) * 2; }
    LRESULT OnKeyDown(WPARAM wParam, LPARAM) { return static_cast<LRESULT>(wParam) + 1000; }
    DECLARE_MESSAGE_MAP()
};
// Entries match on both id and code. A code of 0 for kSliderId, or a code of 1 for 105, finds
// nothing here.
BEGIN_MESSAGE_MAP(CHost, CWnd)
    ON_WM_CREATE()
    ON_COMMAND_RANGE(100, 109, OnRange)
    ON_CONTROL(1, kSliderId, OnSliderDrag)
    ON_LBN_SELCHANGE(kSkinListId, OnSkinListSel)
    ON_LBN_DBLCLK(kSkinListId, OnSkinListDbl)
    ON_LBN_SELCHANGE(kPlainListId, OnPlainListSel)
    ON_MESSAGE(kUserMessage, OnUser)
    ON_REGISTERED_MESSAGE(g_keyDown, OnKeyDown)
END_MESSAGE_MAP()

// A window that turns itself from a child into an owned pop-up before it exists.
class CPopupByHook : public CWnd {
protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override
    {
        // Clears WS_CHILD and sets WS_POPUP before the base call, so the parent given to CreateEx
        // becomes the owner instead.
        cs.style = static_cast<LONG>((static_cast<DWORD>(cs.style) & ~WS_CHILD) | WS_POPUP);
        return CWnd::PreCreateWindow(cs);
    }
};

class MessageMap : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so the test unit exists before any window is made.
        FrameworkWindowTest::SetUp();
        Events().clear();
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 480, nullptr, nullptr));
        ASSERT_TRUE(m_slider.Create(u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &m_host, kSliderId));
        // LBS_NOTIFY makes both lists send selection-change and double-click notifications.
        ASSERT_TRUE(m_skinList.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_HASSTRINGS, CRect(0, 100, 200, 300),
                                      &m_host, kSkinListId));
        ASSERT_TRUE(
            m_plainList.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY, CRect(300, 100, 500, 300), &m_host, kPlainListId));
        // Each list gets two items, so a tap on the second row can select index 1.
        for (auto* list : {static_cast<CListBox*>(&m_skinList), &m_plainList}) {
            list->AddString(u"one");
            list->AddString(u"two");
        }
    }
    void TearDown() override
    {
        // Destroying the host also destroys its child controls, before the base TearDown drops the
        // unit.
        m_host.DestroyWindow();
        FrameworkWindowTest::TearDown();
    }
    // Sends press and release straight to the control, with client coordinates packed as 16-bit
    // words.
    static void Tap(CWnd& window, int x, int y)
    {
        window.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
        window.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    }

    CHost m_host;
    CTestSlider m_slider;
    CSkinList m_skinList;
    CListBox m_plainList;
};

TEST_F(MessageMap, CreateReachesTheMapOfAWindowOnTheDefaultClass)
{
    EXPECT_EQ(m_host.m_created, 1);
    // FromHandlePermanent returns the object whose CreateEx made the handle.
    EXPECT_EQ(CWnd::FromHandlePermanent(m_host.m_hWnd), &m_host);
    WCHAR name[32] = {};
    GetClassName(m_skinList.m_hWnd, name, 32);
    EXPECT_EQ(std::u16string(name), u"LISTBOX") << "a subclassed system control keeps its class";
}

TEST_F(MessageMap, CommandsMatchTheirIdRangeAndCodeExactly)
{
    struct Case {
        WORD id;
        WORD code;
        const char* expected;  // null: nothing in the map takes it
    };
    // Ids 99 and 110 lie just outside 100..109. Code 1 on id 105 finds nothing because the range
    // entry only takes code 0.
    const Case cases[] = {
        {100, 0, "range 100"}, {105, 0, "range 105"}, {109, 0, "range 109"},      {110, 0, nullptr},
        {99, 0, nullptr},      {105, 1, nullptr},     {kSliderId, 1, "slider 1"}, {kSliderId, 0, nullptr},
    };
    for (const Case& c : cases) {
        Events().clear();
        m_host.SendMessage(WM_COMMAND, MAKEWPARAM(c.id, c.code), 0);
        if (c.expected)
            EXPECT_EQ(Events(), std::vector<std::string>{c.expected}) << c.id << "/" << c.code;
        else
            EXPECT_TRUE(Events().empty()) << c.id << "/" << c.code;
    }
}

TEST_F(MessageMap, ASlidersCodeOneReachesItsHost)
{
    m_slider.Drag();
    EXPECT_EQ(Events(), std::vector<std::string>{"slider 1"});
}

TEST_F(MessageMap, ReflectedNotificationStaysWithTheControlOthersReachTheParent)
{
    // Tapping row 0 of the skin list logs the list's own button handler first, and only then the
    // reflected selection change.
    Tap(m_skinList, 10, 5);
    EXPECT_EQ(Events(), (std::vector<std::string>{"list down", "list reflects 1"}))
        << "code 1 is consumed by the list's own map";
    EXPECT_EQ(m_skinList.GetCurSel(), 0) << "the base handler passed the press on to the list";

    Events().clear();
    m_skinList.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 5));
    EXPECT_EQ(Events(), std::vector<std::string>{"host skin 2"}) << "the double click (code 2) is not reflected";

    Events().clear();
    // A y one pixel past the first item's height falls in the second item, index 1.
    const int second = m_plainList.GetItemHeight(0) + 1;
    Tap(m_plainList, 10, second);
    EXPECT_EQ(Events(), std::vector<std::string>{"host plain 1"});
    EXPECT_EQ(m_plainList.GetCurSel(), 1);
}

TEST_F(MessageMap, RegisteredAndPlainMessagesReturnTheHandlersResult)
{
    // Before registration g_keyDown is 0, so the registered entry matches nothing and SendMessage
    // returns 0.
    EXPECT_EQ(m_host.SendMessage(g_keyDown, 7, 0), 0) << "an id of 0 (not registered) matches nothing";
    g_keyDown = RegisterWindowMessage(u"OZ:MSG:KEYDOWN");
    ASSERT_NE(g_keyDown, 0u);
    // Registration ignores case in the name, so both spellings return the same id.
    EXPECT_EQ(g_keyDown, RegisterWindowMessage(u"oz:msg:keydown")) << "one id per name";
    EXPECT_EQ(m_host.SendMessage(g_keyDown, 7, 0), 1007);
    EXPECT_EQ(m_host.SendMessage(kUserMessage, 21, 0), 42);
}

TEST_F(MessageMap, PreCreateWindowRewritesTheStyle)
{
    CPopupByHook popup;
    // CreateEx is given WS_CHILD and the host as parent. The hook turns the window into a pop-up
    // owned by the host.
    ASSERT_TRUE(popup.CreateEx(0, nullptr, u"Hooked", WS_CHILD, 0, 0, 10, 10, m_host.m_hWnd, nullptr));
    EXPECT_TRUE(popup.GetStyle() & WS_POPUP);
    EXPECT_FALSE(popup.GetStyle() & WS_CHILD);
    EXPECT_EQ(GetWindow(popup.m_hWnd, GW_OWNER), m_host.m_hWnd);
    EXPECT_NE(FindWindow(nullptr, u"Hooked"), nullptr) << "a pop-up is top-level";
}

TEST_F(MessageMap, FromHandleGivesATemporaryObjectForAWindowWithoutOne)
{
    // A window made directly through the API, so no framework object is attached to it.
    const HWND bare = CreateWindowEx(0, u"STATIC", u"bare", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(bare), nullptr);
    CWnd* temporary = CWnd::FromHandle(bare);
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(temporary->m_hWnd, bare);
    // FromHandle returns the same temporary object on repeated calls until AfxDeleteTempObjects
    // drops it.
    EXPECT_EQ(CWnd::FromHandle(bare), temporary) << "one object per handle until idle";
    CString title;
    temporary->GetWindowText(title);
    EXPECT_EQ(title, u"bare");
    AfxDeleteTempObjects();
    EXPECT_TRUE(IsWindow(bare)) << "dropping the temporary object leaves the window";
    // The window outlives its temporary object, so the test destroys it itself.
    DestroyWindow(bare);
}

}  // namespace
}  // namespace oz::test
