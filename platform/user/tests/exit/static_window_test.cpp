// A window that a static object destroys when the process exits, after the main thread's own
// objects are gone (as a modeless box kept in a static dialog is): the process ends cleanly. The
// window layer read a freed string there, which the sanitizer build reports and which corrupted
// the heap of a program that closed with its notice up. Alone in its program: the case forks,
// and no other case may have left threads behind.
#include <gtest/gtest.h>

#include <cstdlib>

#include "oztestunit.h"
#include "ozuser.h"

namespace {

LRESULT Plain(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

TEST(WindowLayerExit, AStaticObjectDestroysItsWindowAtExit)
{
    oz::test::TestUnit unit;
    unit.UseInThisProcess();
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = Plain;
    windowClass.lpszClassName = u"Plain";
    ASSERT_TRUE(RegisterClass(&windowClass));
    EXPECT_EXIT(
        {
            struct Closer {
                HWND window;
                ~Closer()
                {
                    ::DestroyWindow(window);
                    std::_Exit(0);
                }
            };
            static Closer closer{CreateWindowEx(0, u"Plain", u"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                                                nullptr, nullptr)};
            std::exit(1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
