// Processes: device paths start the built programs directly, the parameter string arrives as one
// argument and as the command line, handles wait for the end and keep the exit code.
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ozkernel.h"
#include "sync_unit.h"

namespace {

using oz::test::Handle;
using oz::test::PrivateUnit;
using oz::test::ReadFile;

constexpr DWORD kHelperExitCode = 42;

class Processes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Where the build installs a program: a link in the unit's flash folder.
        const auto flash = m_unit.Root() / "NAND Flash";
        std::filesystem::create_directories(flash);
        std::filesystem::create_symlink(OZ_SYNC_HELPER, flash / "OzSyncHelper.exe");
    }

    // What the helper reported: "argc=N\n" and its command line.
    std::string Reported() const { return ReadFile(m_unit.Root() / "command-line.txt"); }

    static std::string Expected(const std::u16string& parameters)
    {
        return "argc=" + std::to_string(parameters.empty() ? 1 : 2) + "\n" + oz::ToUtf8(parameters);
    }

    PrivateUnit m_unit;
};

// Parameter strings that a shell or a naive split would change.
const std::u16string kParameterStrings[] = {
    u"",
    u"RECOVERY",
    u"\\SDMMC Card\\VIDEO\\my movie.avi;1;0;XVID",
    u"  leading and  doubled spaces ",
    u"\"quoted\" 'single' \\\"escaped\\\"",
    u"\\SDMMC Card\\음악\\노래 제목.mp3",
    u"$HOME `id` *.* ; | & > x",
};

TEST_F(Processes, ShellExecuteExPassesTheParameterStringAsOneArgument)
{
    for (const auto& parameters : kParameterStrings) {
        SHELLEXECUTEINFO info = {};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
        info.lpFile = u"\\NAND Flash\\OzSyncHelper.exe";
        info.lpParameters = parameters.c_str();
        info.nShow = 5;
        ASSERT_TRUE(ShellExecuteEx(&info)) << GetLastError();
        EXPECT_EQ(reinterpret_cast<uintptr_t>(info.hInstApp), 33u);
        Handle process(info.hProcess);
        ASSERT_NE(process.Get(), nullptr);
        ASSERT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
        DWORD code = 0;
        ASSERT_TRUE(GetExitCodeProcess(process, &code));
        EXPECT_EQ(code, kHelperExitCode);
        EXPECT_EQ(Reported(), Expected(parameters));
    }
}

TEST_F(Processes, CreateProcessGivesWaitableProcessAndThreadHandles)
{
    std::u16string parameters = u"4 \"MULTIMODE\" 한글";
    PROCESS_INFORMATION info = {};
    ASSERT_TRUE(CreateProcess(u"\\nand flash\\ozsynchelper.EXE", parameters.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, nullptr, &info))
        << GetLastError();
    Handle process(info.hProcess);
    Handle thread(info.hThread);
    EXPECT_NE(info.dwProcessId, 0u);
    EXPECT_NE(info.dwProcessId, GetCurrentProcessId());
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, kHelperExitCode);
    EXPECT_EQ(Reported(), Expected(parameters));
}

TEST_F(Processes, TerminateProcessEndsItWithTheGivenCode)
{
    SHELLEXECUTEINFO info = {};
    info.cbSize = 60;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = u"\\NAND Flash\\OzSyncHelper.exe";
    info.lpParameters = u"wait";
    ASSERT_TRUE(ShellExecuteEx(&info));
    Handle process(info.hProcess);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(process, 20), WAIT_TIMEOUT);

    ASSERT_TRUE(TerminateProcess(process, 9));
    EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, 9u);
    EXPECT_TRUE(TerminateProcess(process, 10)) << "an ended process";
    ASSERT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, 9u);
}

TEST_F(Processes, ProgramStartedWithoutAHandleIsReaped)
{
    SHELLEXECUTEINFO info = {};
    info.cbSize = 60;
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpFile = u"\\NAND Flash\\OzSyncHelper.exe";
    info.lpParameters = u"RECOVERY";
    ASSERT_TRUE(ShellExecuteEx(&info));
    EXPECT_EQ(info.hProcess, nullptr);
    // The helper's report comes last; then it ends and nobody here waits for it.
    while (Reported() != Expected(u"RECOVERY")) Sleep(5);
    // Find the helper among our children: each pid in /proc whose parent is us.
    bool sawChild = true;
    while (sawChild) {
        sawChild = false;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream in(entry.path() / "stat");
            std::string pid, command, state;
            pid_t parent = 0;
            if (!(in >> pid >> command >> state >> parent) || parent != ::getpid()) continue;
            sawChild = true;  // a child still exists (running or not reaped yet)
        }
        if (sawChild) Sleep(5);
    }
}

TEST_F(Processes, MissingProgramIsReportedNotStarted)
{
    SHELLEXECUTEINFO info = {};
    info.cbSize = 60;
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = u"\\NAND Flash\\NoSuchProgram.exe";
    EXPECT_FALSE(ShellExecuteEx(&info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(info.hInstApp), 2u);
    EXPECT_EQ(info.hProcess, nullptr);

    PROCESS_INFORMATION process = {};
    EXPECT_FALSE(CreateProcess(u"\\Windows\\TClaunch.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               nullptr, &process));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // A folder or a file that is not a program starts nothing either.
    info.lpFile = u"\\NAND Flash";
    EXPECT_FALSE(ShellExecuteEx(&info));
    std::ofstream(m_unit.Root() / "NAND Flash" / "notes.txt") << "not a program";
    info.lpFile = u"\\NAND Flash\\notes.txt";
    EXPECT_FALSE(ShellExecuteEx(&info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    info.cbSize = 12;
    EXPECT_FALSE(ShellExecuteEx(&info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(CommandLine, IsTheOneArgumentOfThisProgram)
{
    // The test program itself was started with gtest's arguments, or none: whatever they are,
    // the command line is read once and stays the same.
    const LPWSTR first = GetCommandLineW();
    oz::kernel::InitProcess(0, nullptr);
    EXPECT_EQ(GetCommandLine(), first);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OZ_PROCESS_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define OZ_PROCESS_TEST_ASAN 1
#endif

[[maybe_unused]] long FaultsOfThisThread()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Pages first written are what a program's start pays for most on the unit: a picture-sized
// block let go and taken again is taken from memory the process already touched.
TEST(ProcessHeap, PictureSizedBlocksAreTakenAgainWithoutNewPages)
{
#ifdef OZ_PROCESS_TEST_ASAN
    GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
#else
    oz::kernel::InitProcess(0, nullptr);
    constexpr std::size_t kPage = 4096;
    const auto touch = [](std::size_t bytes) {
        auto block = std::make_unique<char[]>(bytes);
        for (std::size_t i = 0; i < bytes; i += kPage) block[i] = static_cast<char>(i);
        asm volatile("" : : "g"(block.get()) : "memory");
    };
    // The largest JPEG decode a loader holds, a screen's 24-bit BMP file, a screen of RGB565.
    for (const std::size_t bytes :
         {std::size_t{1536 * 1152 * 2}, std::size_t{800 * 480 * 3 + 54}, std::size_t{800 * 480 * 2}}) {
        touch(bytes);
        const long before = FaultsOfThisThread();
        touch(bytes);
        EXPECT_LT(FaultsOfThisThread() - before, 16) << bytes << " bytes";
    }
#endif
}

}  // namespace
