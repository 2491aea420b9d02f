// Debug output: the texts of every call, as written, in the unit's debug log.
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ozkernel.h"
#include "sync_unit.h"

namespace {

using oz::kernel::DebugLogPath;
using oz::test::PrivateUnit;
using oz::test::ReadFile;

class DebugOutput : public ::testing::Test {
protected:
    PrivateUnit m_unit;
};

TEST_F(DebugOutput, TextsArriveAsWrittenAndFormatted)
{
    EXPECT_EQ(DebugLogPath(), m_unit.Root() / ".board" / "debug.log");
    OutputDebugString(u"[VELVIX]Load file exception\r\n");
    NKDbgPrintfW(u"ERROR: %s line %d: ", u"Common\\common", 371);
    NKDbgPrintfW(u"ERROR: SetCursorLayerTrans - GetDC\r\n");
    NKDbgPrintfW(u"[VELVIX]GetButton(%d) returns NULL\r\n", -1);
    OutputDebugString(u"[TPEGSHELL]FATAL!!! dmb.chi 파일\n");
    OutputDebugString(u"");
    OutputDebugString(nullptr);
    EXPECT_EQ(ReadFile(DebugLogPath()),
              "[VELVIX]Load file exception\r\n"
              "ERROR: Common\\common line 371: ERROR: SetCursorLayerTrans - GetDC\r\n"
              "[VELVIX]GetButton(-1) returns NULL\r\n"
              "[TPEGSHELL]FATAL!!! dmb.chi 파일\n");
}

TEST_F(DebugOutput, ConcurrentWritersNeverSplitATextAndLeaveTheLastErrorAlone)
{
    constexpr int kThreads = 6;
    constexpr int kLines = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) NKDbgPrintfW(u"writer %d line %d of a longer text\n", t, i);
        });
    }
    for (auto& writer : writers) writer.join();

    std::istringstream log(ReadFile(DebugLogPath()));
    std::set<std::string> lines;
    std::string line;
    while (std::getline(log, line)) lines.insert(line);
    EXPECT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kLines; ++i)
            ASSERT_EQ(lines.count("writer " + std::to_string(t) + " line " + std::to_string(i) + " of a longer text"),
                      1u);

    SetLastError(ERROR_NOT_OWNER);
    OutputDebugString(u"x");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
}

TEST_F(DebugOutput, ALongRunStaysUnderTheCapAndKeepsTheNewestTexts)
{
    // Twice the cap, from two processes' worth of writers at once: four turns of the halves. The
    // texts are long, so that the turns take few writes (each opens the log anew, slow in a
    // sanitizer build under load).
    constexpr int kThreads = 2;
    const std::u16string padding(180, u'x');
    constexpr size_t kTextBytes = 8 + 7 + 1 + 6 + 7 + 1 + 180 + 2;  // "[VELVIX]writer N line NNNNNNN x...\r\n"
    constexpr int kLines = static_cast<int>(2 * oz::kernel::kDebugLogBytes / kTextBytes / kThreads);
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([t, &padding] {
            for (int i = 0; i < kLines; ++i) NKDbgPrintfW(u"[VELVIX]writer %d line %07d %s\r\n", t, i, padding.c_str());
        });
    }
    for (auto& writer : writers) writer.join();
    NKDbgPrintfW(u"[VELVIX]the last one\r\n");

    const std::string older = ReadFile(oz::kernel::OlderDebugLogPath());
    const std::string newer = ReadFile(DebugLogPath());
    // Each half ends at most one text past its half of the cap.
    EXPECT_LE(older.size() + newer.size(), oz::kernel::kDebugLogBytes + 2 * kTextBytes);
    EXPECT_GE(older.size() + newer.size(), oz::kernel::kDebugLogBytes / 2);
    ASSERT_TRUE(newer.ends_with("[VELVIX]the last one\r\n"));
    // Every text whole, and each writer's newest lines kept without a gap up to its last one.
    std::istringstream log(older + newer);
    std::string line;
    std::vector<int> last(kThreads, -1);
    std::vector<int> seen(kThreads, 0);
    while (std::getline(log, line)) {
        int t = 0, i = 0;
        if (std::sscanf(line.c_str(), "[VELVIX]writer %d line %d ", &t, &i) != 2) {
            EXPECT_EQ(line, "[VELVIX]the last one\r");
            continue;
        }
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        EXPECT_TRUE(line.ends_with(std::string(padding.size(), 'x') + "\r")) << line;
        if (last[t] >= 0) {
            EXPECT_EQ(i, last[t] + 1) << line;
        }
        last[t] = i;
        ++seen[t];
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(last[t], kLines - 1);
        EXPECT_GT(seen[t], 0);
    }
}

TEST(SystemInformation, DescribesTheHostInTheDevicesTerms)
{
    SYSTEM_INFO info = {};
    GetSystemInfo(&info);
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
    EXPECT_EQ(info.dwProcessorType, static_cast<DWORD>(PROCESSOR_INTEL_PENTIUM));
#endif
    EXPECT_GE(info.dwNumberOfProcessors, 1u);
    EXPECT_EQ(info.dwPageSize, static_cast<DWORD>(::sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(info.dwAllocationGranularity, 65536u);

    MEMORYSTATUS memory = {};
    GlobalMemoryStatus(&memory);
    EXPECT_EQ(memory.dwLength, sizeof memory);
    EXPECT_GT(memory.dwTotalPhys, 0u);
    EXPECT_LE(memory.dwAvailPhys, memory.dwTotalPhys);
    EXPECT_LE(memory.dwAvailVirtual, memory.dwTotalVirtual);
    EXPECT_LE(memory.dwMemoryLoad, 100u);
    // The settings page adds two of them in 32 bits: the sum must not wrap.
    EXPECT_GE(memory.dwTotalPhys + memory.dwTotalVirtual, memory.dwTotalPhys);
}

}  // namespace
