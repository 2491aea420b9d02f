// Starting gst-launch-1.0, the benchmarks' baseline, as a child process.
#pragma once

#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "process_cpu.h"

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

// Runs gst-launch-1.0, lets it start, then measures it over `span` of real time and interrupts
// it: the child's CPU seconds (user + system) within the span, or nothing with the reason in
// `error`. Its start is left out as the unit's own is: the unit's side is measured once it plays.
inline std::optional<double> GstLaunchCpu(std::vector<std::string> pipeline, std::chrono::steady_clock::duration span,
                                          std::string& error)
{
    constexpr auto kStart = std::chrono::seconds(1);
    const pid_t child = SpawnGstLaunch(std::move(pipeline));
    if (child == 0) {
        error = "gst-launch-1.0 is not installed (Debian package gstreamer1.0-tools)";
        return std::nullopt;
    }
    std::this_thread::sleep_for(kStart);
    const double started = ProcessCpu(child);
    std::this_thread::sleep_for(span);
    const double ended = ProcessCpu(child);
    kill(child, SIGINT);
    int status = 0;
    if (waitpid(child, &status, 0) != child || ended == 0) {
        error = "gst-launch-1.0 was lost or ended before its time";
        return std::nullopt;
    }
    return ended - started;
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
