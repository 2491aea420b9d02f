// Test support: a private unit root per test, and helper processes driven through pipes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files_support.h"
#include "ozkernel.h"

extern char** environ;

namespace oz::test {

// A unit root of its own (OZ_UNIT_ROOT) for the life of the object, so that tests running in
// parallel never see each other's named objects, registry or debug log.
class PrivateUnit {
public:
    PrivateUnit()
    {
        if (const char* previous = std::getenv("OZ_UNIT_ROOT")) m_previous = previous;
        std::string pattern = (std::filesystem::temp_directory_path() / "oz-sync-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        m_root = pattern;
        ::setenv("OZ_UNIT_ROOT", m_root.c_str(), 1);
    }
    PrivateUnit(const PrivateUnit&) = delete;
    PrivateUnit& operator=(const PrivateUnit&) = delete;
    ~PrivateUnit()
    {
        if (m_previous.empty())
            ::unsetenv("OZ_UNIT_ROOT");
        else
            ::setenv("OZ_UNIT_ROOT", m_previous.c_str(), 1);
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    const std::filesystem::path& Root() const { return m_root; }

private:
    std::filesystem::path m_root;
    std::string m_previous;  // the root of an enclosing unit
};

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The helper program, started directly with one argument and talked to line by line.
class Helper {
public:
    explicit Helper(const std::string& argument)
    {
        // A helper that died must fail the test, not end it through SIGPIPE.
        ::signal(SIGPIPE, SIG_IGN);
        int toChild[2];
        int fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) std::abort();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        std::string program = OZ_SYNC_HELPER;
        std::string copy = argument;
        char* argv[] = {program.data(), copy.data(), nullptr};
        const int result = ::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_in = toChild[1];
        m_out = fromChild[0];
        if (result != 0) m_pid = -1;
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;
    ~Helper()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_in);
        ::close(m_out);
    }

    bool Started() const { return m_pid > 0; }

    void Send(const std::string& line)
    {
        const std::string text = line + "\n";
        ASSERT_EQ(::write(m_in, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // The next line the helper writes; empty when it ended or wrote nothing for a minute (which
    // only a broken helper does).
    std::string Receive()
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        for (;;) {
            const size_t end = m_pending.find('\n');
            if (end != std::string::npos) {
                std::string line = m_pending.substr(0, end);
                m_pending.erase(0, end + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now());
            if (left.count() <= 0) return {};
            pollfd ready = {m_out, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[256];
            const ssize_t got = ::read(m_out, buffer, sizeof buffer);
            if (got <= 0) return {};
            m_pending.append(buffer, static_cast<size_t>(got));
        }
    }

    void Kill()
    {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    // The exit status after closing the helper's input.
    int Finish()
    {
        ::close(m_in);
        m_in = -1;
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::string m_pending;
};

}  // namespace oz::test
