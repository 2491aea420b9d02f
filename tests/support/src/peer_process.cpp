#include "peer_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "wait_until.h"

extern char** environ;

namespace oz::test {

namespace {

constexpr auto kWaitLimit = std::chrono::seconds(30);
// How often a waiting test looks at the log again.
constexpr auto kLookAgain = std::chrono::milliseconds(2);

}  // namespace

PeerProcess::PeerProcess(const std::filesystem::path& program, const std::filesystem::path& folder,
                         const std::string& name, std::vector<std::string> args,
                         std::vector<std::pair<std::string, std::string>> environment)
    : m_log(folder / (name + ".log"))
{
    std::vector<std::string> argStorage{program.string(), "--log", m_log.string()};
    argStorage.insert(argStorage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStorage) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStorage;
    for (char** e = environ; *e; ++e) envStorage.emplace_back(*e);
    for (const auto& [key, value] : environment) envStorage.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (auto& e : envStorage) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string output = (folder / (name + ".out")).string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const int rc = ::posix_spawn(&m_pid, argStorage.front().c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error(std::string("cannot start " + program.string() + ": ") + std::strerror(rc));
}

PeerProcess::~PeerProcess() { Kill(); }

std::vector<std::string> PeerProcess::Lines() const
{
    std::vector<std::string> lines;
    std::ifstream in(m_log);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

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
    return WaitFor([&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

void PeerProcess::Kill()
{
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = 0;
}

int PeerProcess::Wait()
{
    if (m_pid <= 0) return -1;
    const auto end = std::chrono::steady_clock::now() + kWaitLimit;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_pid = 0;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() > end) return -1;
        std::this_thread::sleep_for(kLookAgain);
    }
}

}  // namespace oz::test
