// The shared application exit: it releases the object runtime that InitInstance took, and the
// program's exit code is still the framework's.
#include <gtest/gtest.h>

#include "common.h"
#include "ozcom.h"

namespace {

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

}  // namespace
