#include "process_object.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "host_errors.h"
#include "oz/base/utf.h"
#include "oz/kernel/paths.h"
#include "oz/kernel/process.h"
#include "oz/kernel/threads.h"
#include "time_wait.h"

extern char** environ;

namespace oz::kernel::sync {

namespace {

std::shared_ptr<ProcessObject> Fail(DWORD error)
{
    SetLastError(error);
    return nullptr;
}

// Spawn attributes that give the program a clean start: no blocked signals, and the default
// action for every signal (an ignored SIGPIPE of ours must not be its).
class SpawnAttributes {
public:
    SpawnAttributes()
    {
        posix_spawnattr_init(&m_attributes);
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigmask(&m_attributes, &none);
        posix_spawnattr_setsigdefault(&m_attributes, &all);
        posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    ~SpawnAttributes() { posix_spawnattr_destroy(&m_attributes); }
    const posix_spawnattr_t* Get() const { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
};

}  // namespace

std::shared_ptr<ProcessObject> ProcessObject::Start(std::u16string_view devicePath, std::u16string_view parameters)
{
    const auto host = ProgramPath(devicePath);
    if (!host) return Fail(ERROR_FILE_NOT_FOUND);
    struct stat st = {};
    if (::stat(host->c_str(), &st) != 0) return Fail(errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
    if (!S_ISREG(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);

    // The program itself, never a shell: the parameter string stays one argument, whatever
    // spaces, quotes or other characters it holds.
    std::string program = host->string();
    std::string argument = ToUtf8(parameters);
    std::vector<char*> argv{program.data()};
    if (!parameters.empty()) argv.push_back(argument.data());
    argv.push_back(nullptr);

    SpawnAttributes attributes;
    pid_t pid = 0;
    const int result = ::posix_spawn(&pid, program.c_str(), nullptr, attributes.Get(), argv.data(), environ);
    if (result != 0) return Fail(ErrorFromErrno(result));

    auto object = std::make_shared<ProcessObject>(pid);
    try {
        std::thread([object] { object->Reap(); }).detach();
    } catch (const std::system_error&) {
        // Nobody would reap it: better no program than one that can never be waited for.
        object->Terminate(0);
        object->Reap();
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    return object;
}

void ProcessObject::Reap()
{
    siginfo_t info = {};
    int result;
    do {
        result = ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT);
    } while (result != 0 && errno == EINTR);
    {
        std::lock_guard guard(m_lock);
        if (!m_terminated) {
            if (result != 0)
                m_exitCode = 0;  // reaped by someone else (SIGCHLD ignored): the code is lost
            else if (info.si_code == CLD_EXITED)
                m_exitCode = static_cast<DWORD>(info.si_status);
            else
                m_exitCode = 128u + static_cast<DWORD>(info.si_status);
        }
        m_ended = true;
        m_changed.notify_all();
        WakeWatchers();
    }
    if (result == 0) {
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {}
    }
}

DWORD ProcessObject::Wait(DWORD milliseconds)
{
    const Deadline deadline(milliseconds);
    std::unique_lock lock(m_lock);
    return WaitUntil(m_changed, lock, deadline, [&] { return m_ended; }) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

DWORD ProcessObject::ExitCode()
{
    std::lock_guard guard(m_lock);
    return m_ended ? m_exitCode : STILL_ACTIVE;
}

void ProcessObject::Terminate(UINT exitCode)
{
    std::lock_guard guard(m_lock);
    if (m_ended || m_terminated) return;
    m_terminated = true;
    m_exitCode = exitCode;
    // Not yet reaped (Reap records the end under this lock first), so the pid is still the
    // program's.
    ::kill(m_pid, SIGKILL);
}

}  // namespace oz::kernel::sync
