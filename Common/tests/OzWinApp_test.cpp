// The shared application start and exit: a main window made at start is the application's until
// the program ends, the exit releases the object runtime that InitInstance took, and the
// program's exit code is still the framework's.
#include <gtest/gtest.h>

#include <memory>

#include "common.h"
#include "ozcom.h"
#include "oztestunit.h"

namespace {

using oz::test::TestUnit;

TEST(OzWinApp, ExitReleasesTheObjectRuntimeAndKeepsTheExitCode)
{
    COzWinApp app;
    ASSERT_EQ(CoInitializeEx(nullptr, 0), S_OK);
    app.m_nExitCode = 7;
    EXPECT_EQ(app.ExitInstance(), 7);
    // Released: the next start-up's CoInitializeEx is the thread's first again.
    EXPECT_EQ(CoInitializeEx(nullptr, 0), S_OK);
    CoUninitialize();
}

class CTestApp : public COzWinApp {
public:
    using COzWinApp::CreateMainWindow;
};

// A window that cannot be made.
class CRefusedWnd : public CWnd {
protected:
    BOOL PreCreateWindow(CREATESTRUCT&) override { return FALSE; }
};

// The window the application made at start is its main window, where and as it was asked for,
// until the exit destroys it; a window that cannot be made leaves no main window behind.
TEST(OzWinApp, TheMainWindowMadeAtStartLivesUntilTheExit)
{
    TestUnit unit;
    unit.UseInThisProcess();
    CTestApp app;
    ASSERT_EQ(CoInitializeEx(nullptr, 0), S_OK);
    ASSERT_TRUE(app.CreateMainWindow(std::make_unique<CWnd>(), WS_EX_TOPMOST, u"Main", WS_POPUP | WS_VISIBLE,
                                     CRect(0, 26, 40, 66)))
        << GetLastError();
    ASSERT_NE(app.m_pMainWnd, nullptr);
    const HWND window = app.m_pMainWnd->m_hWnd;
    EXPECT_EQ(::FindWindow(nullptr, u"Main"), window);
    CRect place;
    ::GetWindowRect(window, &place);
    EXPECT_EQ(place, CRect(0, 26, 40, 66));
    EXPECT_TRUE(::GetWindowLong(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(::IsWindowVisible(window));

    app.m_nExitCode = 3;
    EXPECT_EQ(app.ExitInstance(), 3);
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_EQ(app.m_pMainWnd, nullptr);

    ASSERT_EQ(CoInitializeEx(nullptr, 0), S_OK);
    EXPECT_FALSE(app.CreateMainWindow(std::make_unique<CRefusedWnd>(), 0, u"Main", WS_POPUP, CRect(0, 0, 0, 0)));
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(::FindWindow(nullptr, u"Main"), nullptr);
    app.ExitInstance();
}

}  // namespace
