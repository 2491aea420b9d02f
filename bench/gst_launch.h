// Starting gst-launch-1.0, the benchmarks' baseline, as a child process.
#pragma once

#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace oz::bench {

// Runs gst-launch-1.0 with the pipeline's words; the child's id, or 0 when it is not installed
// (Debian package gstreamer1.0-tools).
inline pid_t SpawnGstLaunch(std::vector<std::string> pipeline)
{
    pipeline.insert(pipeline.begin(), {"gst-launch-1.0", "-q"});
    std::vector<char*> argv;
    for (std::string& arg : pipeline) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    return posix_spawnp(&child, "gst-launch-1.0", nullptr, nullptr, argv.data(), environ) == 0 ? child : 0;
}

// Runs gst-launch-1.0 for `span` of real time and interrupts it: the child's CPU seconds (user +
// system), or nothing with the reason in `error`.
inline std::optional<double> GstLaunchCpu(std::vector<std::string> pipeline, std::chrono::steady_clock::duration span,
                                          std::string& error)
{
    const pid_t child = SpawnGstLaunch(std::move(pipeline));
    if (child == 0) {
        error = "gst-launch-1.0 is not installed (Debian package gstreamer1.0-tools)";
        return std::nullopt;
    }
    std::this_thread::sleep_for(span);
    kill(child, SIGINT);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        error = "gst-launch-1.0 was lost";
        return std::nullopt;
    }
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One benchmark iteration of gst-launch-1.0 running the pipeline for `span`: its CPU seconds a
// second of playing, given as the counter "gst_cpu_per_s" too; 0 when it could not run.
inline double GstLaunchCpuPerSecond(benchmark::State& state, std::vector<std::string> pipeline,
                                    std::chrono::steady_clock::duration span)
{
    std::string error;
    const auto cpu = GstLaunchCpu(std::move(pipeline), span, error);
    if (!cpu) {
        state.SkipWithError(error.c_str());
        return 0;
    }
    const double perSecond = *cpu / std::chrono::duration<double>(span).count();
    state.counters["gst_cpu_per_s"] = perSecond;
    state.SetIterationTime(*cpu);
    return perSecond;
}

}  // namespace oz::bench
