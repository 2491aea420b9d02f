// Starting gst-launch-1.0, the benchmarks' baseline, as a child process.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <string>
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

}  // namespace oz::bench
