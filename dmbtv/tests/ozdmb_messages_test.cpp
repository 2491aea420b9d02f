// OzDMB takes the registered messages any program of the unit can send it: values no receiver
// would post must neither end it nor corrupt what it shows. Runs in both trees, so that the
// sanitizers see the handlers' arithmetic.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "shell_unit.h"

namespace ozdmb::test {
namespace {

using oz::test::kNoPrograms;
using oz::test::ShellUnit;

TEST(OzDmbMessages, AScanProgressOfAnyValueLeavesTheProgramRunning)
{
    ShellUnit shell(kNoPrograms);
    shell.LayAt("\\NAND Flash\\OzDMB.exe", OZ_DMB_PROGRAM);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(::CreateProcess(u"\\NAND Flash\\OzDMB.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                nullptr, &process));
    ::CloseHandle(process.hThread);
    ASSERT_TRUE(shell.WaitWindow(u"VOVI"));
    // The status control exists once the start-up chain has made the receiver (its first step).
    ASSERT_TRUE(shell.WaitUntil([] { return ::GetDlgItem(::FindWindow(nullptr, u"VOVI"), 0xFFFF) != nullptr; }, 10));
    const HWND dmb = ::FindWindow(nullptr, u"VOVI");
    const UINT scan = ::RegisterWindowMessage(u"OZ:MSG:DMBSCAN");
    for (const LPARAM value :
         {LPARAM{7}, LPARAM{std::numeric_limits<int32_t>::max()}, LPARAM{std::numeric_limits<int32_t>::min()},
          LPARAM{-1}, std::numeric_limits<LPARAM>::max(), std::numeric_limits<LPARAM>::min()}) {
        SCOPED_TRACE(static_cast<long long>(value));
        ::SendMessage(dmb, scan, 0, value);
        EXPECT_EQ(::WaitForSingleObject(process.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
        EXPECT_EQ(::FindWindow(nullptr, u"VOVI"), dmb);
    }
    ::TerminateProcess(process.hProcess, 1);
    ::CloseHandle(process.hProcess);
}

}  // namespace
}  // namespace ozdmb::test
