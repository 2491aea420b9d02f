// Share modes between handles, in one process and between processes, and their release when
// the holder closes or dies.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "kernel_files_support.h"

// Passed to posix_spawn so that the holder runs with this process's environment.
extern char** environ;

namespace oz::kernel {
namespace {

constexpr DWORD kRead = GENERIC_READ;
constexpr DWORD kWrite = GENERIC_WRITE;
constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
// Lets other openers both read and write. Paired with kReadWrite, it gives an open that can sit
// beside any other reading or writing open that shares the same.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Another process of the unit holding a file open (files_holder), talked to over pipes.
class Holder {
public:
    // Starts OZ_FILES_HOLDER with the device path, access and share as decimal arguments. The
    // child's stdin and stdout become the two pipes. The pipes are close-on-exec so that the
    // parent's ends do not leak into the child. The dup2 file actions put the child's ends on
    // descriptors 0 and 1 without that flag.
    Holder(const std::string& devicePath, DWORD access, DWORD share)
    {
        int toChild[2], fromChild[2];
        // If a pipe fails, all three members stay -1. ReadLine then returns an empty line at once,
        // so a test expecting "held" fails instead of hanging.
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        const std::string accessText = std::to_string(access), shareText = std::to_string(share);
        char* const argv[] = {const_cast<char*>(OZ_FILES_HOLDER), const_cast<char*>(devicePath.c_str()),
                              const_cast<char*>(accessText.c_str()), const_cast<char*>(shareText.c_str()), nullptr};
        // A failed spawn leaves m_pid at -1, so the destructor kills nothing. The child's ends are
        // still closed below, so ReadLine sees end of file and returns empty.
        if (::posix_spawn(&m_pid, OZ_FILES_HOLDER, &actions, nullptr, argv, environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        // Only our ends are kept. The child's ends were closed above so that ReadLine sees end of
        // file once the holder exits.
        m_input = toChild[1];
        m_output = fromChild[0];
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    // Closes the pipes first, then kills and reaps the holder, so its file claims end before the
    // next test.
    ~Holder()
    {
        if (m_input >= 0) ::close(m_input);
        if (m_output >= 0) ::close(m_output);
        // Skips both a failed spawn and a holder already ended by Kill, since both leave -1.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    // The holder's next line; empty when it ended.
    std::string ReadLine()
    {
        // Reads one byte at a time so that nothing past the newline is consumed. It stops at a
        // newline, end of file or error, and drops the newline: "held\n" gives "held".
        std::string line;
        char c;
        while (::read(m_output, &c, 1) == 1 && c != '\n') line.push_back(c);
        return line;
    }
    // Sends one line and returns the holder's reply. A short or failed write returns an empty
    // string without reading.
    std::string Tell(const std::string& line)
    {
        const std::string text = line + "\n";
        if (::write(m_input, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return {};
        return ReadLine();
    }
    // Ends the holder as a crash would: nothing of ours runs in it.
    void Kill()
    {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        // Prevents the destructor from signalling or waiting on a pid that has already been
        // reaped.
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
};

// Each test starts from a freshly made 64 KiB file of 'c'. Its full size shows that no refused
// open truncated or replaced it.
class FilesShare : public UnitRootTest {
protected:
    void SetUp() override
    {
        UnitRootTest::SetUp();
        MakeFile("NAND Flash/dmb.chi", std::string(65536, 'c'));
    }
    // The device spelling of the host file made in SetUp.
    static constexpr const char16_t* kChannels = u"\\NAND Flash\\dmb.chi";
};

TEST_F(FilesShare, SecondOpenIsCheckedAgainstTheFirstBothWays)
{
    struct ShareCase {
        DWORD firstAccess, firstShare, secondAccess, secondShare;
        bool allowed;
    };
    // Sharing is checked both ways. The second open is refused if its access is outside the
    // first's share, or the first's access is outside the second's share. In the fourth case, both
    // only read, but the second shares nothing, so the first's reading is denied.
    const ShareCase cases[] = {
        {kRead, FILE_SHARE_READ, kRead, FILE_SHARE_READ, true},
        {kRead, FILE_SHARE_READ, kWrite, kShareAll, false},  // the first denies writers
        {kRead, kShareAll, kWrite, kShareAll, true},
        {kRead, kShareAll, kRead, 0, false},                       // the second would deny the first's reading
        {kWrite, FILE_SHARE_READ, kRead, FILE_SHARE_WRITE, true},  // each allows what the other does
        {kWrite, FILE_SHARE_READ, kRead, FILE_SHARE_READ, false},  // the second would deny the first's writing
        {kReadWrite, 0, kRead, kShareAll, false},
        {kReadWrite, 0, kWrite, kShareAll, false},
        {kReadWrite, kShareAll, kReadWrite, kShareAll, true},
        // Asking about a file without reading or writing takes no part.
        {0, 0, kReadWrite, 0, true},
        {kReadWrite, 0, 0, 0, true},
    };
    for (const ShareCase& c : cases) {
        // A failing case reports its four masks in hex.
        SCOPED_TRACE(::testing::Message() << std::hex << c.firstAccess << "/" << c.firstShare << " then "
                                          << c.secondAccess << "/" << c.secondShare);
        // Both handles close at the end of each iteration, so each case starts with the file
        // unclaimed.
        Handle first(Open(kChannels, c.firstAccess, c.firstShare));
        ASSERT_TRUE(first.Valid());
        // Clearing the error means the sharing-violation check reads the code set by this open,
        // not a stale one.
        SetLastError(0);
        Handle second(Open(kChannels, c.secondAccess, c.secondShare));
        EXPECT_EQ(second.Valid(), c.allowed);
        if (!c.allowed) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        }
    }
}

TEST_F(FilesShare, ClosingReleasesTheClaims)
{
    Handle first(Open(kChannels, kReadWrite, 0));
    ASSERT_TRUE(first.Valid());
    // The temporary handle closes at the end of the statement, so a wrongly granted open does not
    // block the reopen below.
    EXPECT_FALSE(Handle(Open(kChannels, kRead, kShareAll)).Valid());
    first.Reset();
    EXPECT_TRUE(Handle(Open(kChannels, kReadWrite, 0)).Valid());
}

TEST_F(FilesShare, RefusedOpensLeaveTheFileAlone)
{
    Handle first(Open(kChannels, kReadWrite, 0));
    ASSERT_TRUE(first.Valid());
    // Each disposition would truncate or replace the file. The byte check at the end shows that
    // sharing is refused before the content is touched.
    for (const DWORD disposition : {CREATE_ALWAYS, TRUNCATE_EXISTING, OPEN_ALWAYS}) {
        SCOPED_TRACE(disposition);
        EXPECT_FALSE(Handle(Open(kChannels, kReadWrite, kShareAll, disposition)).Valid());
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    EXPECT_EQ(ReadHost("NAND Flash/dmb.chi"), std::string(65536, 'c'));
}

TEST_F(FilesShare, AnExclusiveFileIsExclusiveAcrossProcesses)
{
    Holder holder("\\NAND Flash\\dmb.chi", kReadWrite, 0);
    // Waiting for "held" ensures the other process's open has finished before anything here is
    // tried.
    ASSERT_EQ(holder.ReadLine(), "held");

    // A differently cased path is still refused, so sharing follows the file, not the spelling.
    Handle mine(Open(u"\\nand flash\\DMB.CHI", kReadWrite, 0));
    EXPECT_FALSE(mine.Valid());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(Handle(Open(kChannels, kRead, kShareAll)).Valid());
    EXPECT_FALSE(DeleteFile(kChannels));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(Handle(Open(kChannels, kReadWrite, kShareAll, CREATE_ALWAYS)).Valid());
    // The refused CREATE_ALWAYS left every byte in place.
    EXPECT_EQ(ReadHost("NAND Flash/dmb.chi").size(), 65536u);

    // The reply comes only after the holder has closed, so the exclusive open that follows cannot
    // race it.
    ASSERT_EQ(holder.Tell("close"), "closed");
    mine.Reset(Open(kChannels, kReadWrite, 0));
    EXPECT_TRUE(mine.Valid());
}

TEST_F(FilesShare, AHolderThatDiesReleasesTheFile)
{
    Holder holder("\\NAND Flash\\dmb.chi", kReadWrite, 0);
    ASSERT_EQ(holder.ReadLine(), "held");
    EXPECT_FALSE(Handle(Open(kChannels, kReadWrite, 0)).Valid());
    // SIGKILL runs nothing in the holder. Only the end of the process can release the claim seen
    // above.
    holder.Kill();
    EXPECT_TRUE(Handle(Open(kChannels, kReadWrite, 0)).Valid());
}

TEST_F(FilesShare, SharedReadingWorksAcrossProcesses)
{
    Handle mine(Open(kChannels, kRead, FILE_SHARE_READ));
    ASSERT_TRUE(mine.Valid());
    {
        // Scoped so the reader is killed before the writer starts, leaving only this process's
        // read-only share in force.
        Holder reader("\\NAND Flash\\dmb.chi", kRead, FILE_SHARE_READ);
        EXPECT_EQ(reader.ReadLine(), "held");
    }
    Holder writer("\\NAND Flash\\dmb.chi", kWrite, kShareAll);
    // The holder reports a refused open as "error " followed by the decimal code. The writer is
    // refused because mine shares reading only.
    EXPECT_EQ(writer.ReadLine(), "error " + std::to_string(ERROR_SHARING_VIOLATION));
}

}  // namespace
}  // namespace oz::kernel
