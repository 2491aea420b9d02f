/*
 * Starts a helper program with posix_spawn, adding arguments, extra environment entries, an
 * optional working folder and an optional file that receives both stdout and stderr. What the
 * program writes to its log file is read back line by line: Lines rereads the whole file on every
 * call, and Has, WaitFor, WaitForPrefix and WaitForLine build on it, polling every 2 ms for up to
 * 30 s. Kill and Wait both reap the child and set m_pid to 0, so after either one, the other and
 * the destructor do nothing.
 */
#include "peer_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "wait_until.h"

extern char** environ;

namespace oz::test {

namespace {

// This is the limit for both the log waits and Wait.
constexpr auto kWaitLimit = std::chrono::seconds(30);
// How often a waiting test looks at the log again.
constexpr auto kLookAgain = std::chrono::milliseconds(2);

// "--log <path>" is placed before the caller's arguments, so {"-x"} becomes {"--log",
// "<folder>/<name>.log", "-x"}.
PeerCommand WindowPeerCommand(const std::filesystem::path& log, const std::filesystem::path& output,
                              std::vector<std::string> args,
                              std::vector<std::pair<std::string, std::string>> environment)
{
    std::vector<std::string> line{"--log", log.string()};
    line.insert(line.end(), args.begin(), args.end());
    return {.args = std::move(line), .log = log, .output = output, .environment = std::move(environment)};
}

}  // namespace

PeerProcess::PeerProcess(const std::filesystem::path& program, PeerCommand command)
    : m_log(std::move(command.log)), m_output(std::move(command.output))
{
    // argv[0] is the program path, which is also the path spawned; argv points into argStorage, so
    // argStorage has to outlive the posix_spawn call.
    std::vector<std::string> argStorage{program.string()};
    argStorage.insert(argStorage.end(), command.args.begin(), command.args.end());
    std::vector<char*> argv;
    for (auto& a : argStorage) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStorage;
    // The child's environment is this process's environment followed by the added pairs, written
    // as "key=value".
    for (char** e = environ; *e; ++e) envStorage.emplace_back(*e);
    for (const auto& [key, value] : command.environment) envStorage.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (auto& e : envStorage) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string output = m_output.string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!command.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, command.folder.c_str());
    if (!output.empty()) {
        // The file is opened as stdout in append mode and created with mode 0600 if missing, then
        // dup2 makes stderr the same descriptor, so both streams land in one file after any
        // earlier content.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    // posix_spawn returns an error number rather than setting errno, which is why strerror(rc) is
    // used.
    const int rc = ::posix_spawn(&m_pid, argStorage.front().c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The file actions are destroyed before this throw, so nothing leaks on failure.
    if (rc != 0) throw std::runtime_error(std::string("cannot start " + program.string() + ": ") + std::strerror(rc));
}

// The log and output files are folder/name.log and folder/name.out.
PeerProcess::PeerProcess(const std::filesystem::path& program, const std::filesystem::path& folder,
                         const std::string& name, std::vector<std::string> args,
                         std::vector<std::pair<std::string, std::string>> environment)
    : PeerProcess(program, WindowPeerCommand(folder / (name + ".log"), folder / (name + ".out"), std::move(args),
                                             std::move(environment)))
{}

PeerProcess::~PeerProcess() { Kill(); }

std::vector<std::string> PeerProcess::Lines() const
{
    std::vector<std::string> lines;
    // If the log does not exist yet, the stream fails and the result is empty.
    std::ifstream in(m_log);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// from skips earlier lines, so passing a line count taken before an action checks only what was
// written after it.
bool PeerProcess::Has(const std::string& line, size_t from) const
{
    const auto lines = Lines();
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i] == line) return true;
    return false;
}

// This returns the first matching line in file order, or an empty string when the 30 s pass
// without a match.
std::string PeerProcess::WaitFor(const std::function<bool(const std::string&)>& match) const
{
    std::string found;
    oz::test::WaitUntil(
        [&] {
            for (const auto& line : Lines())
                if (match(line)) {
                    found = line;
                    return true;
                }
            return false;
        },
        {.limit = kWaitLimit, .pause = kLookAgain});
    return found;
}

std::string PeerProcess::WaitForPrefix(const std::string& prefix) const
{
    // rfind with position 0 only finds a match at the start, so this is a starts-with test.
    return WaitFor([&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

bool PeerProcess::WaitForLine(const std::string& line, size_t from) const
{
    return oz::test::WaitUntil([&] { return Has(line, from); }, {.limit = kWaitLimit, .pause = kLookAgain});
}

std::string PeerProcess::Output() const
{
    if (m_output.empty()) return {};
    std::ifstream in(m_output);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void PeerProcess::Kill()
{
    // m_pid is 0 once the child has been reaped.
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    // waitpid is retried when a signal interrupts it.
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {}
    m_pid = 0;
}

int PeerProcess::Wait()
{
    // A child that has already been reaped gives -1.
    if (m_pid <= 0) return -1;
    const auto end = std::chrono::steady_clock::now() + kWaitLimit;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_pid = 0;
            // A normal exit gives its exit status; death by a signal gives 128 plus the signal
            // number, so SIGKILL (9) gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        // On time-out, m_pid is kept, so a later Kill or the destructor still kills and reaps the
        // child.
        if (std::chrono::steady_clock::now() > end) return -1;
        std::this_thread::sleep_for(kLookAgain);
    }
}

}  // namespace oz::test
