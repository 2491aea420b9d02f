// The software keyboard: found by its class, shown and hidden by SipShowIM, and a tap on a key
// types that key into the focus while the keyboard itself never takes it.
#include <gtest/gtest.h>

#include <vector>

#include "oz/user/sip.h"
#include "oztestunit.h"
#include "ozuser.h"

namespace {

std::vector<WPARAM>& Typed()
{
    static std::vector<WPARAM> typed;
    return typed;
}

LRESULT Editor(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYDOWN) Typed().push_back(wParam);
    return DefWindowProc(window, message, wParam, lParam);
}

TEST(SoftwareKeyboard, ATapTypesIntoTheFocus)
{
    oz::test::TestUnit unit;
    unit.UseInThisProcess();
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = Editor;
    windowClass.lpszClassName = u"OzSipEditor";
    RegisterClass(&windowClass);
    const HWND editor = CreateWindowEx(0, u"OzSipEditor", u"editor", WS_POPUP | WS_VISIBLE, 0, 0, 800, 300, nullptr,
                                       nullptr, nullptr, nullptr);
    ASSERT_NE(editor, nullptr);
    SetFocus(editor);
    const HWND keyboard = CreateSipWindow();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_FALSE(IsWindowVisible(keyboard));
    ASSERT_TRUE(SipShowIM(SIPF_ON));
    EXPECT_TRUE(IsWindowVisible(keyboard));

    // "Q" is the first key of the second row: 800 / 11 wide, 45 high, from y 300.
    unit.Control().Tap(30, 300 + 45 + 20);
    MSG msg;
    while (Typed().empty()) {
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
        if (!Typed().empty() || !WaitMessage()) break;
    }
    ASSERT_EQ(Typed().size(), 1u);
    EXPECT_EQ(Typed()[0], static_cast<WPARAM>('Q'));
    EXPECT_EQ(GetFocus(), editor);

    ASSERT_TRUE(SipShowIM(SIPF_OFF));
    EXPECT_FALSE(IsWindowVisible(keyboard));
}

}  // namespace
