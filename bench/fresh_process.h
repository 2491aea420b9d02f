// This benchmark program started again as a fresh process to measure something cold (its
// libraries and plugins loaded from nothing), and the wait for it.
#pragma once

#include <spawn.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

extern char** environ;

namespace oz::bench {

inline double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// Starts this program again with the one argument `flag` and this environment, its standard
// output into `output` unless that is -1; the child's id, or 0 when it did not start.
inline pid_t SpawnThisProgram(const char* flag, int output = -1)
{
    std::error_code error;
    std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    std::string argument = flag;
    char* argv[] = {self.data(), argument.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output != -1) posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    pid_t child = 0;
    const bool started = !error && posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started ? child : 0;
}

// Waits for a child; its CPU seconds (user + system of every thread), or a negative figure when
// it failed.
inline double ChildCpu(pid_t child)
{
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

}  // namespace oz::bench
