/*
 * Runs unitd as a child process in a fresh temporary folder holding its root, socket and log, and
 * controls that child. Start spawns it with its output appended to the log and pings it until it
 * answers; Stop, Terminate and Kill end it through a shutdown request or signals. WaitForExit
 * reaps the child and clears m_pid and the pidfd, and the other methods check m_pid to see whether
 * unitd runs. The destructor stops the child and deletes the folder, and free functions run
 * unitctl or any program with captured output and link programs into a unit root.
 */
#include "test_unit.h"

#include "oz/unit/process_fd.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace oz::test {

namespace {

// Start waits this long for a first answer; Stop and Terminate wait this long for an exit before
// SIGKILL.
constexpr int kStartTimeoutMs = 30000;
constexpr int kStopTimeoutMs = 30000;

// Returns whatever could be read: empty when the file cannot be opened, otherwise everything read
// before end of file or a read error.
std::string ReadFile(const std::filesystem::path& path)
{
    const unit::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::string text;
    if (!fd) return text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd.Get(), buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    return text;
}

// argv points into storage, so storage must outlive every use of argv; argv[0] is the program path
// and a null pointer ends the list, as posix_spawn expects.
std::vector<char*> Argv(const std::filesystem::path& program, const std::vector<std::string>& args,
                        std::vector<std::string>& storage)
{
    storage.clear();
    storage.push_back(program.string());
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    return argv;
}

// Shell-style status: a normal exit gives its code and death by a signal gives 128 plus the signal
// number, e.g. SIGKILL (9) gives 137; anything else gives -1.
int DecodeStatus(int status)
{
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

std::filesystem::path UnitdProgram()
{
    // A set, non-empty OZ_UNITD overrides the built-in path; an empty one is ignored.
    if (const char* env = std::getenv("OZ_UNITD"); env && *env) return env;
    return OZ_UNITD_PROGRAM;
}

std::filesystem::path UnitctlProgram()
{
    if (const char* env = std::getenv("OZ_UNITCTL"); env && *env) return env;
    return OZ_UNITCTL_PROGRAM;
}

// The control starts with an empty socket path and is replaced once the folder, and with it the
// socket path, is known.
TestUnit::TestUnit(TestUnitOptions options) : m_options(options), m_control(std::filesystem::path())
{
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp fills in the six X characters in place, so the pattern string itself becomes the
    // folder name; TMPDIR is used only when it is set and non-empty.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/oz-unit-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    m_folder = pattern;
    m_root = m_folder / "root";
    m_socket = m_folder / "unitd.sock";
    m_log = m_folder / "unitd.log";
    m_control = unitctl::UnitControl(m_socket);
    // When prepare or Start throws, the constructor does not finish and the destructor does not
    // run, so the folder is removed here and the exception passed on. The root is created only
    // when a prepare hook exists.
    try {
        if (m_options.prepare) {
            std::filesystem::create_directories(m_root);
            m_options.prepare(m_root);
        }
        Start();
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
        throw;
    }
}

TestUnit::~TestUnit()
{
    // The destructor must not throw: if Stop fails, the child is killed when it is still known,
    // and the folder is removed in every case.
    try {
        Stop();
    } catch (...) {
        if (m_pid > 0) Kill();
    }
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
}

void TestUnit::Start()
{
    if (m_pid > 0) throw std::logic_error("the test unit is already running");
    // Opened for appending, so a restarted unitd adds to the earlier log. The parent's descriptor
    // is close-on-exec, but dup2 in the child's file actions gives stdout and stderr copies
    // without that flag.
    const unit::UniqueFd log(::open(m_log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (!log) throw std::runtime_error("cannot open " + m_log.string());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // unitd gets /dev/null as stdin and the log as stdout and stderr.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, log.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, log.Get(), STDERR_FILENO);
    std::vector<std::string> storage;
    const auto program = UnitdProgram();
    std::vector<std::string> args = {"--root", m_root.string(), "--socket", m_socket.string()};
    if (m_options.headless) args.push_back("--headless");
    if (m_options.manualClock) args.push_back("--manual-clock");
    // A zero hello timeout or an empty boot value leaves that option out of the command line.
    if (m_options.helloTimeoutMs) {
        args.push_back("--hello-timeout");
        args.push_back(std::to_string(m_options.helloTimeoutMs));
    }
    if (!m_options.boot.empty()) {
        args.push_back("--boot");
        args.push_back(m_options.boot);
    }
    auto argv = Argv(program, args, storage);
    pid_t pid = 0;
    // posix_spawn does no PATH search here, so program must be a usable path; it reports failure
    // as its return value, not through errno.
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + program.string() + ": " + std::strerror(rc));
    m_pid = pid;
    // The pidfd lets the start loop and WaitForExit wait for an exit with a timeout; without one,
    // unitd is killed and reaped before throwing.
    m_pidFd = unit::OpenProcessFd(pid);
    if (!m_pidFd) {
        Kill();
        throw std::runtime_error("pidfd_open: " + std::string(std::strerror(errno)));
    }

    // Ready means answering a ping. Until the socket exists every attempt fails at once, so the
    // wait between attempts grows; it ends early if unitd exits instead.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    int pause = 1;
    for (;;) {
        if (m_control.Ping(1000)) return;
        if (unit::ProcessEnded(m_pidFd.Get(), pause)) {
            // unitd has already ended, so this only reaps it and clears m_pid before the log is
            // put into the error.
            WaitForExit(0);
            throw std::runtime_error("unitd ended before it answered:\n" + LogText());
        }
        if (std::chrono::steady_clock::now() > deadline) {
            Kill();
            throw std::runtime_error("unitd did not answer in time:\n" + LogText());
        }
        // Pauses run 1, 2, 4, 8, 16, 32, then 50 ms at most.
        pause = std::min(pause * 2, 50);
    }
}

int TestUnit::WaitForExit(int timeoutMs)
{
    if (m_pid <= 0) return -1;
    // A child still running after timeoutMs gets SIGKILL; waitpid then blocks, retrying on EINTR,
    // until the child is reaped.
    if (!unit::ProcessEnded(m_pidFd.Get(), timeoutMs)) ::kill(m_pid, SIGKILL);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {}
    // Clearing m_pid and the pidfd marks the unit as stopped, so Start may run again and Stop,
    // Terminate and Kill return at once.
    m_pid = 0;
    m_pidFd.Reset();
    return DecodeStatus(status);
}

int TestUnit::Terminate(int signal)
{
    if (m_pid <= 0) return -1;
    ::kill(m_pid, signal);
    // Sends the given signal, then waits up to 30 s for the exit before SIGKILL; returns the
    // decoded status, or -1 when nothing ran.
    return WaitForExit(kStopTimeoutMs);
}

void TestUnit::Stop()
{
    if (m_pid <= 0) return;
    try {
        // A shutdown request over the socket comes first, and SIGTERM is sent only when that
        // request fails with UnitError. Either way the exit is awaited for up to 30 s before
        // SIGKILL. Other exceptions from Shutdown leave this function, and the destructor then
        // kills the child.
        m_control.Shutdown();
    } catch (const unitctl::UnitError&) {
        ::kill(m_pid, SIGTERM);
    }
    WaitForExit(kStopTimeoutMs);
}

void TestUnit::Kill()
{
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    WaitForExit(-1);
}

std::string TestUnit::LogText() const { return ReadFile(m_log); }

// Overwrites both variables, so the last unit set up this way is the one this process uses.
void TestUnit::UseInThisProcess() const
{
    ::setenv("OZ_UNIT_ROOT", m_root.c_str(), 1);
    ::setenv("OZ_UNIT_SOCKET", m_socket.c_str(), 1);
}

ProgramResult TestUnit::Unitctl(const std::vector<std::string>& args) const
{
    // Every unitctl call is pointed at this unit's socket ahead of the caller's arguments.
    std::vector<std::string> all = {"--socket", m_socket.string()};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(UnitctlProgram(), all);
}

// The backslash-separated device path becomes a host path under root, with empty segments skipped:
// "\NAND Flash\OzMain.exe" becomes root/NAND Flash/OzMain.exe. A path that is empty or holds only
// backslashes is refused. Any existing entry is removed and replaced by a symlink to the absolute
// program path, so the link does not depend on the working directory.
void LayProgram(const std::filesystem::path& root, std::string_view devicePath, const std::filesystem::path& program)
{
    std::filesystem::path host = root;
    size_t start = 0;
    // The <= lets the text after the last backslash count as a segment; find returning npos is
    // clamped to the size, which also ends the loop.
    while (start <= devicePath.size()) {
        const size_t end = std::min(devicePath.find('\\', start), devicePath.size());
        if (end > start) host /= std::string(devicePath.substr(start, end - start));
        start = end + 1;
    }
    if (host == root) throw std::invalid_argument("no program path: " + std::string(devicePath));
    std::filesystem::create_directories(host.parent_path());
    std::error_code ec;
    std::filesystem::remove(host, ec);
    std::filesystem::create_symlink(std::filesystem::absolute(program), host);
}

ProgramResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args)
{
    int outPipe[2], errPipe[2];
    // Each pipe end is owned by a UniqueFd at once, so a later throw closes what was already
    // opened.
    if (::pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    unit::UniqueFd outRead(outPipe[0]), outWrite(outPipe[1]);
    if (::pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    unit::UniqueFd errRead(errPipe[0]), errWrite(errPipe[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outWrite.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errWrite.Get(), STDERR_FILENO);
    std::vector<std::string> storage;
    auto argv = Argv(program, args, storage);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + program.string() + ": " + std::strerror(rc));
    // The parent's write ends are closed after the spawn; while they stay open, the reads below
    // never see end of file.
    outWrite.Reset();
    errWrite.Reset();

    ProgramResult result;
    // Both pipes are drained together, so a child that fills one pipe while the other is being
    // read does not stall.
    pollfd fds[2] = {{outRead.Get(), POLLIN, 0}, {errRead.Get(), POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        // Interrupted polls are retried; any other poll error stops reading, and the child is
        // still reaped below.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !fds[i].revents) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    // The child is reaped only after both of its streams have closed.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    result.status = DecodeStatus(status);
    return result;
}

}  // namespace oz::test
