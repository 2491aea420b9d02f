#include "boot_program.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "oz/base/types.h"
#include "oz/base/utf.h"
#include "oz/unit/board_protocol.h"
#include "oz/unit/paths.h"
#include "oz/unit/process_fd.h"
#include "server_log.h"

extern char** environ;

namespace oz::unitd {

namespace {

// A program that lived less than this is taken for one that cannot run, and waits before its
// next start.
constexpr uint64_t kQuickEndMs = 5000;
constexpr uint64_t kFirstPauseMs = 1000;
constexpr uint64_t kLongestPauseMs = 30000;
// How long the program has to end by itself when unitd stops.
constexpr int kStopGraceMs = 2000;
// The due time of a program that ended on purpose.
constexpr uint64_t kNever = UINT64_MAX;

std::string DescribeEnd(int status)
{
    if (WIFEXITED(status)) return "ended with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("was ended by ") + ::strsignal(WTERMSIG(status));
    return "ended";
}

}  // namespace

BootProgram::BootProgram(std::u16string devicePath) : m_devicePath(std::move(devicePath)) {}

BootProgram::~BootProgram() { Stop(); }

std::optional<uint64_t> BootProgram::DueInMs(uint64_t nowMs) const
{
    if (m_pid > 0 || m_dueMs == kNever) return std::nullopt;
    return m_dueMs > nowMs ? m_dueMs - nowMs : 0;
}

void BootProgram::Tick(uint64_t nowMs, bool ended)
{
    if (m_pid > 0 && ended) Reap(nowMs);
    if (m_pid <= 0 && nowMs >= m_dueMs) Launch(nowMs);
}

void BootProgram::Launch(uint64_t nowMs)
{
    const std::string name = ToUtf8(m_devicePath);
    const auto host = unit::ProgramPath(m_devicePath);
    struct stat st = {};
    if (!host || ::stat(host->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        LogLine("boot: no program at " + name);
        Retry(nowMs, true);
        return;
    }
    // As the kernel starts every program: the file itself with no argument, never a shell.
    std::string program = host->string();
    std::vector<char*> argv{program.data(), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    // unitd blocks the signals its loop reads; the program starts with none blocked.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        LogLine("boot: cannot start " + name + ": " + std::strerror(rc));
        Retry(nowMs, true);
        return;
    }
    m_pid = pid;
    m_pidFd = unit::OpenProcessFd(pid);
    m_startedMs = nowMs;
    m_endsOnPurpose = false;
    ++m_starts;
    m_groups.push_back(pid);
    LogLine("boot: started " + name + " (pid " + std::to_string(pid) + ")");
}

void BootProgram::Reap(uint64_t nowMs)
{
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {}
    m_pid = 0;
    m_pidFd.Reset();
    if (m_endsOnPurpose) {
        LogLine("boot: " + ToUtf8(m_devicePath) + " " + DescribeEnd(status) +
                " on purpose; not starting it again until the unit starts again");
        m_dueMs = kNever;
        return;
    }
    LogLine("boot: " + ToUtf8(m_devicePath) + " " + DescribeEnd(status) + "; starting it again");
    const bool quick = nowMs - m_startedMs < kQuickEndMs;
    // A program that ends cleanly at once, time after time, does so on purpose: it may find its
    // place taken (a second instance hands over and ends).
    m_quickCleanEnds = quick && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? m_quickCleanEnds + 1 : 0;
    if (m_quickCleanEnds >= 2 && (m_quickCleanEnds & (m_quickCleanEnds - 1)) == 0) {
        LogLine("boot: " + ToUtf8(m_devicePath) + " ended cleanly right after its start " +
                std::to_string(m_quickCleanEnds) + " times in a row; does something hold its place?");
    }
    Retry(nowMs, quick);
}

bool BootProgram::EndsOnPurpose(pid_t pid)
{
    if (m_pid <= 0 || pid != m_pid) return false;
    if (!m_endsOnPurpose) LogLine("boot: " + ToUtf8(m_devicePath) + " says it ends on purpose");
    m_endsOnPurpose = true;
    return true;
}

DeviceAnswer BootWatchdogDriver::Control(DeviceCall& call)
{
    if (call.code != unit::board::kWatchdogEndOnPurpose) return Failure(ERROR_INVALID_FUNCTION);
    // A program the watchdog does not watch has nothing to announce.
    return m_boot.EndsOnPurpose(call.pid) ? DeviceAnswer{true, 0, {}} : Failure(ERROR_ACCESS_DENIED);
}

void BootProgram::Retry(uint64_t nowMs, bool failed)
{
    m_pauseMs = failed ? std::clamp(m_pauseMs * 2, kFirstPauseMs, kLongestPauseMs) : 0;
    m_dueMs = nowMs + m_pauseMs;
}

void BootProgram::Stop()
{
    if (m_pid > 0) {
        ::kill(-m_pid, SIGTERM);
        if (!m_pidFd || !unit::ProcessEnded(m_pidFd.Get(), kStopGraceMs)) ::kill(-m_pid, SIGKILL);
    }
    // The programs it started may outlive it by a moment; none may outlive the unit.
    for (const pid_t group : m_groups) ::kill(-group, SIGKILL);
    m_groups.clear();
    if (m_pid > 0) {
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {}
    }
    m_pid = 0;
    m_pidFd.Reset();
}

}  // namespace oz::unitd
