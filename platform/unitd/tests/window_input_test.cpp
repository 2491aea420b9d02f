// Input through unitd: hit testing with regions, children, capture and disabled windows;
// touches, double clicks and coalesced moves; hot keys before the focus; the key component's
// events; activation and focus across processes.
#include "raw_window_fixture.h"

namespace oz::test {
namespace {

using namespace oz::unit;

constexpr int64_t MakeLParam(int low, int high)
{
    return static_cast<int64_t>((static_cast<uint32_t>(low) & 0xFFFF) | ((static_cast<uint32_t>(high) & 0xFFFF) << 16));
}

class InputTest : public RawWindowTest {
protected:
    void Touch(uint32_t phase, int x, int y)
    {
        ASSERT_EQ(m_control.Call<TouchInjectReply>(TouchInject{phase, x, y}).error, 0u);
    }
    void Tap(int x, int y)
    {
        Touch(kTouchDown, x, y);
        Touch(kTouchUp, x, y);
    }
    void Key(uint32_t vk, bool down)
    {
        ASSERT_EQ(m_control.Call<KeyInjectReply>(KeyInject{vk, down ? 0u : kKeyEventKeyUp}).error, 0u);
    }

    RawClient m_control{m_unit.Socket(), 1, ClientKind::Control};
};

TEST_F(InputTest, ATouchGoesToTheDeepestWindowUnderItHonouringRegionsAndDisabledWindows)
{
    auto a = Client(100);
    auto b = Client(200);
    const uint32_t back = Create(a, TopLevel("Back", 0, 0, 800, 480));
    const uint32_t front = Create(b, TopLevel("Front", 100, 100, 200, 200));
    const uint32_t child = Create(b, ChildOf(front, 1, 10, 10, 50, 50));
    Create(b, ChildOf(front, 2, 100, 10, 50, 50, kStyleChild | kStyleVisible | kStyleDisabled));
    Create(b, ChildOf(front, 3, 10, 100, 50, 50, kStyleChild));  // hidden
    // A ring: the middle of the front window is a hole.
    ASSERT_EQ(
        b.Call<WindowSetRegionReply>(WindowSetRegion{front, 1, {{0, 0, 200, 80}, {0, 80, 80, 120}, {120, 80, 80, 120}}})
            .error,
        0u);
    const struct {
        int x, y;
        uint32_t expected;
        const char* why;
    } cases[] = {
        {50, 50, back, "outside the front window"},
        {120, 120, child, "a child in the region"},
        {210, 120, front, "a disabled child leaves the point to its parent"},
        {130, 220, front, "a hidden child takes nothing"},
        {200, 200, back, "through the region's hole"},
        {299, 299, front, "the last pixel of the window"},
        {300, 300, back, "just outside it"},
    };
    for (const auto& c : cases) EXPECT_EQ(At(a, c.x, c.y), c.expected) << c.why;

    // The touch itself reaches the child's thread in client coordinates.
    Tap(125, 130);
    const auto down = b.Take<InputEvent>();
    ASSERT_TRUE(down);
    EXPECT_EQ(down->hwnd, child);
    EXPECT_EQ(down->msg, kWmLButtonDown);
    EXPECT_EQ(down->wParam, kMkLButton);
    EXPECT_EQ(down->lParam, MakeLParam(15, 20));
    EXPECT_EQ(down->x, 125);
    const auto up = b.Take<InputEvent>();
    ASSERT_TRUE(up);
    EXPECT_EQ(up->msg, kWmLButtonUp);

    // A disabled top-level window takes nothing, and nothing below it does either.
    ASSERT_EQ(b.Call<WindowEnableReply>(WindowEnable{front, 0}).error, 0u);
    Tap(150, 110);
    EXPECT_TRUE(a.Drain<InputEvent>().empty());
    EXPECT_TRUE(b.Drain<InputEvent>().empty());
}

// A static without SS_NOTIFY is transparent to hit testing, as the system's statics answer the
// hit test: the point goes to what lies under it, a sibling or the parent. With SS_NOTIFY, or of
// another class, the child takes it.
// Every hit test and every picture goes through the regions of the windows shown: one program
// has a share of rectangles over all its windows, paid by whoever sets them, and the others
// still shape theirs.
TEST_F(InputTest, OneProgramsRegionsTakeOnlyItsShareOfRectanglesAndOthersStillShapeTheirs)
{
    auto hog = ClientOfAnotherProcess(100);
    auto shell = ClientOfAnotherProcess(200);
    std::vector<unit::Rect> many;
    for (int i = 0; i < 4096; ++i) many.push_back({i % 64, i / 64, 1, 1});
    size_t shaped = 0;
    for (int i = 0; i < 8; ++i) {
        const uint32_t w = Create(hog, TopLevel("hog", 0, 0, 64, 64));
        const auto error = hog.Call<WindowSetRegionReply>(WindowSetRegion{w, 1, many}).error;
        if (error) {
            EXPECT_EQ(error, kErrorNotEnoughMemory);
            break;
        }
        ++shaped;
    }
    EXPECT_GE(shaped, 1u);
    EXPECT_LT(shaped, 8u);
    // The shell's own window takes its region; the hog cannot pay for it from the shell's share.
    const uint32_t main = Create(shell, TopLevel("OzMain", 100, 100, 200, 200));
    EXPECT_EQ(hog.Call<WindowSetRegionReply>(WindowSetRegion{main, 1, many}).error, kErrorNotEnoughMemory);
    ASSERT_EQ(shell.Call<WindowSetRegionReply>(WindowSetRegion{main, 1, {{0, 0, 100, 200}}}).error, 0u);
    EXPECT_EQ(At(shell, 150, 150), main);
    EXPECT_NE(At(shell, 250, 150), main) << "outside its region";
}

TEST_F(InputTest, AStaticWithoutNotifyLeavesTheTouchToWhatLiesUnderIt)
{
    constexpr uint32_t kNotify = 0x100;
    constexpr uint32_t kChild = kStyleChild | kStyleVisible;
    auto a = Client(100);
    const uint32_t parent = Create(a, TopLevel("Parent", 0, 0, 400, 400));
    const uint32_t under = Create(a, WindowCreate{"Pane", "", kChild, 0, 0, 1, parent, 200, 0, 200, 200});
    const uint32_t plain = Create(a, WindowCreate{"STATIC", "", kChild, 0, 0, 2, parent, 0, 0, 300, 100});
    const uint32_t shouting = Create(a, WindowCreate{"static", "", kChild, 0, 0, 3, parent, 0, 100, 100, 100});
    const uint32_t notifying =
        Create(a, WindowCreate{"STATIC", "", kChild | kNotify, 0, 0, 4, parent, 0, 200, 100, 100});
    const uint32_t pane = Create(a, WindowCreate{"Pane", "", kChild, 0, 0, 5, parent, 0, 300, 100, 100});
    const struct {
        int x, y;
        uint32_t expected;
        const char* why;
    } cases[] = {
        {50, 50, parent, "a plain static: its parent"},
        {250, 50, under, "a plain static over a sibling: the sibling"},
        {50, 150, parent, "the class is matched without regard to case"},
        {50, 250, notifying, "a static with SS_NOTIFY"},
        {50, 350, pane, "another class"},
    };
    for (const auto& c : cases) EXPECT_EQ(At(a, c.x, c.y), c.expected) << c.why;
    Tap(50, 50);
    const auto down = a.Take<InputEvent>();
    ASSERT_TRUE(down);
    EXPECT_EQ(down->hwnd, parent);
    EXPECT_EQ(down->lParam, MakeLParam(50, 50));
    EXPECT_NE(down->hwnd, plain);
    EXPECT_NE(down->hwnd, shouting);
}

TEST_F(InputTest, TheCaptureTakesEveryTouchWhereverItHappens)
{
    auto nav = Client(100);
    auto shell = ClientOfAnotherProcess(200);
    const uint32_t rivor = Create(nav, TopLevel("Rivor", 0, 0, 800, 480));
    const uint32_t mode = Create(shell, ChildOf(rivor, 1, 700, 400, 100, 80));
    Touch(kTouchDown, 750, 450);
    ASSERT_EQ(shell.Call<CaptureSetReply>(CaptureSet{mode}).old, 0u);
    Touch(kTouchMove, 10, 10);
    Touch(kTouchUp, 5, 6);
    const auto events = shell.Drain<InputEvent>();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].msg, kWmMouseMove);
    EXPECT_EQ(events[1].lParam, MakeLParam(10 - 700, 10 - 400));  // client coordinates, negative here
    EXPECT_EQ(events[2].msg, kWmLButtonUp);
    EXPECT_EQ(events[2].hwnd, mode);
    EXPECT_TRUE(nav.Drain<InputEvent>().empty());
    // Released: the window under the point again, and the loser hears of it.
    ASSERT_EQ(shell.Call<CaptureSetReply>(CaptureSet{0}).old, mode);
    const auto lost = shell.Take<SystemMessage>([](const SystemMessage& m) { return m.msg == kWmCaptureChanged; });
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->hwnd, mode);
    Tap(10, 10);
    EXPECT_EQ(nav.Drain<InputEvent>().size(), 2u);
}

TEST_F(InputTest, DisablingAWindowTakesTheCaptureFromItAndItsChildrenAndTouchesPassItBy)
{
    // A host whose slider holds the capture, and the modal box that disables the host.
    const struct {
        const char* how;
        bool throughStyle;
        bool childHolds;
    } cases[] = {
        {"EnableWindow, the child holds it", false, true},
        {"EnableWindow, the host holds it", false, false},
        {"the style, the child holds it", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        auto a = Client(100);
        const uint32_t host = Create(a, TopLevel("Host", 0, 0, 800, 480));
        const uint32_t slider = Create(a, ChildOf(host, 1, 20, 180, 160, 20));
        const uint32_t box = Create(a, TopLevel("Box", 210, 43, 379, 394));
        const uint32_t holder = c.childHolds ? slider : host;
        ASSERT_EQ(a.Call<CaptureSetReply>(CaptureSet{holder}).error, 0u);
        if (c.throughStyle) {
            ASSERT_EQ(
                a.Call<WindowSetLongReply>(WindowSetLong{host, kFieldStyle, kStyleVisible | kStyleDisabled}).error, 0u);
        } else {
            ASSERT_EQ(a.Call<WindowEnableReply>(WindowEnable{host, 0}).error, 0u);
        }
        EXPECT_EQ(a.Call<FocusGetReply>(FocusGet{}).capture, 0u);
        const auto lost = a.Take<SystemMessage>([](const SystemMessage& m) { return m.msg == kWmCaptureChanged; });
        ASSERT_TRUE(lost);
        EXPECT_EQ(lost->hwnd, holder);
        EXPECT_EQ(lost->lParam, 0);
        Tap(312, 385);
        auto events = a.Drain<InputEvent>();
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].hwnd, box);

        // A capture taken while disabled takes no touches either: they go where the finger is.
        ASSERT_EQ(a.Call<CaptureSetReply>(CaptureSet{holder}).error, 0u);
        Tap(312, 385);
        events = a.Drain<InputEvent>();
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].hwnd, box);
        Tap(50, 190);
        EXPECT_TRUE(a.Drain<InputEvent>().empty()) << "the disabled host takes nothing";
        ASSERT_EQ(a.Call<CaptureSetReply>(CaptureSet{0}).error, 0u);
    }
}

TEST_F(InputTest, DoubleClicksComeOnlyToClassesThatAskWithinTheTimeOnTheUnitClock)
{
    auto a = Client(100);
    WindowCreate list = TopLevel("List", 0, 0, 400, 480);
    list.classStyle = kClassDoubleClicks;
    const uint32_t lists = Create(a, list);
    const uint32_t plain = Create(a, TopLevel("Plain", 400, 0, 400, 480));
    const auto presses = [&](uint32_t hwnd) {
        std::vector<uint32_t> msgs;
        for (const auto& e : a.Drain<InputEvent>()) {
            if (e.hwnd == hwnd && e.msg != kWmLButtonUp) msgs.push_back(e.msg);
        }
        return msgs;
    };
    const auto advance = [&](uint32_t ms) { ASSERT_EQ(m_control.Call<ClockAdvanceReply>(ClockAdvance{ms}).error, 0u); };

    Tap(100, 100);
    advance(500);
    Tap(103, 96);  // within 500 ms and 4 pixels: a double click
    Tap(103, 96);  // a third press starts over
    EXPECT_EQ(presses(lists), (std::vector<uint32_t>{kWmLButtonDown, kWmLButtonDblClk, kWmLButtonDown}));
    advance(501);
    Tap(103, 96);  // too late
    Tap(108, 96);  // too far
    EXPECT_EQ(presses(lists), (std::vector<uint32_t>{kWmLButtonDown, kWmLButtonDown}));
    Tap(500, 100);
    Tap(500, 100);
    EXPECT_EQ(presses(plain), (std::vector<uint32_t>{kWmLButtonDown, kWmLButtonDown}));
}

// A menu whose tap started a program, shown again when the program ends (at once on the manual
// clock): the next tap is a new press, not the second half of a double click.
TEST_F(InputTest, APressAfterItsWindowLeftTheScreenOrTheForegroundIsNoDoubleClick)
{
    const struct {
        const char* what;
        bool hideMenu;   // the menu hides itself while the program runs
        bool showOther;  // the program's window is shown (and activated) over it
    } cases[] = {
        {"the menu hidden and shown again", true, false},
        {"another window in front and gone", false, true},
        {"both", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto shell = Client(100);
        auto program = ClientOfAnotherProcess(200);
        WindowCreate menu = TopLevel("Menu", 0, 0, 800, 480);
        menu.classStyle = kClassDoubleClicks;
        const uint32_t menus = Create(shell, menu);
        ASSERT_EQ(Show(shell, menus, kSwShow), 0u);
        Tap(304, 142);
        if (c.hideMenu) {
            ASSERT_EQ(Show(shell, menus, kSwHide), 0u);
        }
        if (c.showOther) {
            const uint32_t other = Create(program, TopLevel("Other", 0, 0, 800, 480, 0));
            ASSERT_EQ(Show(program, other, kSwShow), 0u);
            ASSERT_EQ(program.Call<WindowDestroyedReply>(WindowDestroyed{other}).error, 0u);
        }
        if (c.hideMenu) {
            ASSERT_EQ(Show(shell, menus, kSwShow), 0u);
        }
        Tap(304, 142);
        std::vector<uint32_t> msgs;
        for (const auto& e : shell.Drain<InputEvent>())
            if (e.msg != kWmLButtonUp) msgs.push_back(e.msg);
        EXPECT_EQ(msgs, (std::vector<uint32_t>{kWmLButtonDown, kWmLButtonDown}));
        ASSERT_EQ(shell.Call<WindowDestroyedReply>(WindowDestroyed{menus}).error, 0u);
    }
}

TEST_F(InputTest, MovesWaitingToBeReadAreCoalescedButNeverAcrossAPressOrRelease)
{
    auto a = Client(100);
    const uint32_t w = Create(a, TopLevel("Draw", 0, 0, 800, 480));
    Touch(kTouchMove, 1, 1);  // no finger, no move
    Touch(kTouchDown, 10, 10);
    for (int x = 11; x < 400; ++x) Touch(kTouchMove, x, 10);
    Touch(kTouchUp, 400, 10);
    Touch(kTouchDown, 20, 20);
    Touch(kTouchMove, 21, 20);
    Touch(kTouchUp, 21, 20);
    const auto events = a.Drain<InputEvent>();
    std::vector<uint32_t> msgs;
    for (const auto& e : events) {
        EXPECT_EQ(e.hwnd, w);
        if (msgs.empty() || msgs.back() != e.msg || e.msg != kWmMouseMove) msgs.push_back(e.msg);
    }
    EXPECT_EQ(msgs, (std::vector<uint32_t>{kWmLButtonDown, kWmMouseMove, kWmLButtonUp, kWmLButtonDown, kWmMouseMove,
                                           kWmLButtonUp}));
    // Whatever was merged, the last move before the release is the last place of the finger.
    for (size_t i = 1; i < events.size(); ++i) {
        if (events[i].msg == kWmLButtonUp && events[i - 1].msg == kWmMouseMove && events[i].x == 400) {
            EXPECT_EQ(events[i - 1].x, 399);
        }
    }
    const auto state = m_control.Call<InputStateReply>(InputState{kVkLButton});
    EXPECT_EQ(state.cursorX, 21);
    EXPECT_EQ(state.keyDown, 0);
    Touch(kTouchDown, 30, 31);
    EXPECT_EQ(m_control.Call<InputStateReply>(InputState{kVkLButton}).keyDown, 1);
}

TEST_F(InputTest, AListOfHotKeysRegistersEachAsItsOwnRequestWould)
{
    auto shell = Client(100);
    auto program = Client(200);
    const uint32_t main = Create(shell, TopLevel("OzMain", 0, 0, 800, 480));
    ASSERT_EQ(program.Call<HotKeyRegisterReply>(HotKeyRegister{0, 1, 0, 0x72}).error, 0u);
    const std::vector<HotKeyEntry> keys = {
        {0x2021, kModKeyUp, 0x79},  // free
        {0x2002, kModKeyUp, 0x72},  // the other program's key
        {0x2003, 0, 0},             // no key
        {0x2004, 0, 0x100},         // beyond the keys
        {0x2005, 0, 0x79},          // the first one's key, registered just before it
        {0x2036, 0, 0x24},          // free
    };
    const auto listed = shell.Call<HotKeyRegisterListReply>(HotKeyRegisterList{main, keys});
    const std::vector<uint32_t> expected = {
        0, kErrorHotKeyAlreadyRegistered, kErrorInvalidParameter, kErrorInvalidParameter, kErrorHotKeyAlreadyRegistered,
        0};
    EXPECT_EQ(listed.errors, expected);

    // The same requests one by one, on a unit that holds the same keys, answer the same.
    ASSERT_EQ(shell.Call<HotKeyUnregisterReply>(HotKeyUnregister{main, 0x2021}).error, 0u);
    ASSERT_EQ(shell.Call<HotKeyUnregisterReply>(HotKeyUnregister{main, 0x2036}).error, 0u);
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto& k = keys[i];
        EXPECT_EQ(shell.Call<HotKeyRegisterReply>(HotKeyRegister{main, k.id, k.modifiers, k.vk}).error, expected[i])
            << i;
    }

    // Registered keys reach their owner.
    Key(0x24, true);
    const auto posted = shell.Drain<MessagePosted>();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].wParam, 0x2036u);

    // A window that is not there: every key fails as it would alone.
    const auto gone = shell.Call<HotKeyRegisterListReply>(HotKeyRegisterList{main + 1000, {keys[0], keys[5]}});
    EXPECT_EQ(gone.errors, (std::vector<uint32_t>{kErrorInvalidWindowHandle, kErrorInvalidWindowHandle}));
}

TEST_F(InputTest, HotKeysReachTheirOwnerBeforeTheFocusWithTheirLParams)
{
    auto shell = Client(100);
    auto program = Client(200);
    const uint32_t main = Create(shell, TopLevel("OzMain", 0, 0, 800, 480));
    const uint32_t focus = Create(program, TopLevel("OzAudio", 0, 0, 800, 480));
    ASSERT_EQ(program.Call<FocusSetReply>(FocusSet{focus}).error, 0u);
    const auto reg = [&](RawClient& c, uint32_t hwnd, int32_t id, uint32_t mods, uint32_t vk) {
        return c.Call<HotKeyRegisterReply>(HotKeyRegister{hwnd, id, mods, vk}).error;
    };
    ASSERT_EQ(reg(shell, main, 0x2021, kModKeyUp, 0x79), 0u);  // VK_F10, press and release
    ASSERT_EQ(reg(shell, main, 0x2036, 0, 0x24), 0u);          // VK_HOME, press only
    EXPECT_EQ(reg(program, focus, 1, 0, 0x79), kErrorHotKeyAlreadyRegistered) << "matching ignores MOD_KEYUP";
    ASSERT_EQ(reg(program, 0, 7, kModKeyUp, 0x7A), 0u);  // to the thread's queue

    const struct {
        uint32_t vk;
        bool down;
        RawClient* to;
        uint32_t hwnd;
        int64_t wParam;
        int64_t lParam;
    } cases[] = {
        {0x79, true, &shell, main, 0x2021, 0x790000}, {0x79, false, &shell, main, 0x2021, 0x791000},
        {0x24, true, &shell, main, 0x2036, 0x240000}, {0x7A, true, &program, 0, 7, 0x7A0000},
        {0x7A, false, &program, 0, 7, 0x7A1000},
    };
    for (const auto& c : cases) {
        Key(c.vk, c.down);
        const auto posted = c.to->Drain<MessagePosted>();
        ASSERT_EQ(posted.size(), 1u) << c.vk;
        EXPECT_EQ(posted[0].msg, kWmHotKey);
        EXPECT_EQ(posted[0].hwnd, c.hwnd);
        EXPECT_EQ(static_cast<int64_t>(posted[0].wParam), c.wParam);
        EXPECT_EQ(posted[0].lParam, c.lParam) << std::hex << c.vk;
    }
    Key(0x24, false);  // registered without MOD_KEYUP: its release reaches nobody
    EXPECT_TRUE(shell.Drain<MessagePosted>().empty());
    EXPECT_TRUE(program.Drain<InputEvent>().empty()) << "hot keys never reach the focus";

    // Other keys go to the focus, as keydown and keyup.
    Key(0x26, true);
    Key(0x26, false);
    const auto keys = program.Drain<InputEvent>();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].msg, kWmKeyDown);
    EXPECT_EQ(keys[0].hwnd, focus);
    EXPECT_EQ(keys[0].wParam, 0x26u);
    EXPECT_EQ(keys[1].msg, kWmKeyUp);

    // Unregistered: the key goes to the focus from then on.
    EXPECT_EQ(shell.Call<HotKeyUnregisterReply>(HotKeyUnregister{main, 0x2021}).error, 0u);
    EXPECT_EQ(shell.Call<HotKeyUnregisterReply>(HotKeyUnregister{main, 0x2021}).error, kErrorHotKeyNotRegistered);
    Key(0x79, true);
    EXPECT_EQ(program.Drain<InputEvent>().size(), 1u);
}

TEST_F(InputTest, OnlyTheWindowsOwnProcessRegistersOrDropsItsHotKeys)
{
    auto shell = Client(100);
    auto shellWorker = Client(101);  // another thread of the shell's process
    const uint32_t main = Create(shell, TopLevel("OzMain", 0, 0, 800, 480));
    const auto reg = [&](RawClient& c, uint32_t hwnd, int32_t id, uint32_t mods, uint32_t vk) {
        return c.Call<HotKeyRegisterReply>(HotKeyRegister{hwnd, id, mods, vk}).error;
    };
    const auto unreg = [&](RawClient& c, uint32_t hwnd, int32_t id) {
        return c.Call<HotKeyUnregisterReply>(HotKeyUnregister{hwnd, id}).error;
    };
    ASSERT_EQ(reg(shell, main, 0x2021, kModKeyUp, 0x79), 0u);
    ASSERT_EQ(reg(shell, main, 0x2036, 0, 0x24), 0u);
    {
        auto hostile = ClientOfAnotherProcess(300);
        const uint32_t own = Create(hostile, TopLevel("Hostile", 0, 0, 10, 10));
        // Neither dropped nor added to through another process, one by one or as a list.
        EXPECT_EQ(unreg(hostile, main, 0x2021), kErrorWindowOfOtherThread);
        EXPECT_EQ(unreg(hostile, main, 0x2036), kErrorWindowOfOtherThread);
        EXPECT_EQ(reg(hostile, main, 0x2050, 0, 0x7C), kErrorWindowOfOtherThread);
        EXPECT_EQ(hostile.Call<HotKeyRegisterListReply>(HotKeyRegisterList{main, {{0x2051, 0, 0x7D}}}).errors,
                  std::vector<uint32_t>{kErrorWindowOfOtherThread});
        // So the keys stay the shell's: the hostile process cannot have them for itself.
        EXPECT_EQ(reg(hostile, own, 1, 0, 0x79), kErrorHotKeyAlreadyRegistered);
        EXPECT_EQ(reg(hostile, 0, 2, 0, 0x24), kErrorHotKeyAlreadyRegistered);
        EXPECT_EQ(reg(hostile, own, 3, 0, 0x7E), 0u) << "its own window's keys are its own";
        EXPECT_EQ(unreg(hostile, own, 3), 0u);
    }  // and it leaves

    Key(0x79, true);
    Key(0x24, true);
    const auto posted = shell.Drain<MessagePosted>();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].wParam, 0x2021u);
    EXPECT_EQ(posted[1].wParam, 0x2036u);
    EXPECT_TRUE(shell.Drain<MessagePosted>().empty());
    // Every thread of the window's process still may.
    EXPECT_EQ(unreg(shellWorker, main, 0x2036), 0u);
    EXPECT_EQ(reg(shellWorker, main, 0x2036, 0, 0x24), 0u);
}

TEST_F(InputTest, TheKeyComponentsEventsReachOzMainAsTheRegisteredMessage)
{
    auto shell = Client(100);
    EXPECT_EQ(m_control.Call<KeyComponentEventReply>(KeyComponentEvent{0x2000, 0x790000}).error,
              kErrorInvalidWindowHandle);
    const uint32_t main = Create(shell, TopLevel("OzMain", 0, 0, 800, 480, 0));
    const uint32_t id = shell.Call<MessageRegisterReply>(MessageRegister{"DMSYS:MSG:EVENT"}).id;
    for (const auto& [event, lParam] : {std::pair{0x2000u, 0x790000}, {0x2000u, 0x791000}, {0x2019u, 0}}) {
        ASSERT_EQ(m_control.Call<KeyComponentEventReply>(KeyComponentEvent{event, lParam}).error, 0u);
        const auto posted = shell.Take<MessagePosted>();
        ASSERT_TRUE(posted);
        EXPECT_EQ(posted->hwnd, main);
        EXPECT_EQ(posted->msg, id);
        EXPECT_EQ(posted->wParam, event);
        EXPECT_EQ(posted->lParam, lParam);
    }
}

TEST_F(InputTest, ActivationMovesBetweenProcessesWithWmActivateOnBothSides)
{
    auto a = Client(100);
    auto b = Client(200);
    const uint32_t first = Create(a, TopLevel("First", 0, 0, 400, 480));
    const uint32_t second = Create(b, TopLevel("Second", 400, 0, 400, 480));
    const uint32_t bar =
        Create(b, TopLevel("OzRun", 0, 400, 800, 80, kStyleVisible, kExStyleNoActivate | kExStyleTopmost));
    ASSERT_EQ(a.Call<FocusSetForegroundReply>(FocusSetForeground{first}).error, 0u);
    a.Drain<SystemMessage>();

    ASSERT_EQ(a.Call<FocusSetForegroundReply>(FocusSetForeground{second}).old, first);
    const auto lost = a.Drain<SystemMessage>();
    ASSERT_EQ(lost.size(), 2u);
    EXPECT_EQ(lost[0].msg, kWmActivate);
    EXPECT_EQ(lost[0].wParam, kWaInactive);
    EXPECT_EQ(lost[0].lParam, second);
    EXPECT_EQ(lost[1].msg, kWmKillFocus);
    const auto won = b.Drain<SystemMessage>();
    ASSERT_EQ(won.size(), 2u);
    EXPECT_EQ(won[0].msg, kWmActivate);
    EXPECT_EQ(won[0].wParam, kWaActive);
    EXPECT_EQ(won[0].lParam, first);
    EXPECT_EQ(won[1].msg, kWmSetFocus);
    EXPECT_EQ(won[1].hwnd, second);

    // A tap activates what it hits, as a click; a window that never activates stays out of it.
    Tap(600, 450);
    EXPECT_TRUE(b.Drain<SystemMessage>().empty());
    Tap(100, 100);
    const auto clicked = a.Drain<SystemMessage>();
    ASSERT_FALSE(clicked.empty());
    EXPECT_EQ(clicked[0].wParam, kWaClickActive);
    const auto roles = a.Call<FocusGetReply>(FocusGet{});
    EXPECT_EQ(roles.foreground, first);
    EXPECT_EQ(roles.focus, first);
    EXPECT_EQ(ZOrder(a).front(), bar) << "the topmost band stays above the activated window";

    // Keys follow the focus.
    Key(0x0D, true);
    EXPECT_EQ(a.Drain<InputEvent>().size(), 3u);  // the tap's press and release, then the key
    // The foreground window's end hands activation on.
    ASSERT_EQ(a.Call<WindowDestroyedReply>(WindowDestroyed{first}).error, 0u);
    EXPECT_EQ(a.Call<FocusGetReply>(FocusGet{}).foreground, second);
}

}  // namespace
}  // namespace oz::test
