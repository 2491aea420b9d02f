// The CPU that music costs: OzAudio playing a 60 s MP3 with its spectrum bars on a headless unit
// against `gst-launch-1.0 playbin` playing the same file into a synchronised fake sink. Each plays
// for the same real time; the counters give CPU seconds per second of playing: the player's
// process, unitd (its mixer takes the player's sound) and gst-launch-1.0; the player's ratio to
// gst-launch-1.0, and the ratio of what the unit spends on the track (player and unitd together)
// to gst-launch-1.0 (the goal: at most 1.0).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "../gst_launch.h"
#include "../process_cpu.h"
#include "ozkernel.h"
#include "oztestunit.h"
#include "ozuser.h"

namespace {

constexpr auto kPlaying = std::chrono::seconds(20);
const std::filesystem::path kTrack = std::filesystem::path(OZ_TEST_MEDIA_DIR) / "tone60s.mp3";

double g_gstCpuPerSecond = 0;

// gst-launch-1.0 first, so the player's ratio can be given beside its own figures.
void BM_GstLaunchPlaybin(benchmark::State& state)
{
    for (auto _ : state) {
        g_gstCpuPerSecond = oz::bench::GstLaunchCpuPerSecond(
            state, {"playbin", "uri=file://" + kTrack.string(), "audio-sink=fakesink sync=true", "video-sink=fakesink"},
            kPlaying);
    }
}
BENCHMARK(BM_GstLaunchPlaybin)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OzAudioPlaying(benchmark::State& state)
{
    for (auto _ : state) {
        oz::test::TestUnitOptions options{.manualClock = false};
        options.prepare = [](const std::filesystem::path& root) {
            namespace fs = std::filesystem;
            fs::create_directories(root / "NAND Flash");
            fs::copy(OZ_SKINS_DIR, root / "NAND Flash" / "skin", fs::copy_options::recursive);
            oz::test::LayProgram(root, "\\NAND Flash\\OzAudio.exe", OZ_AUDIO_PROGRAM);
            fs::create_directories(root / "SDMMC Card" / "LONG");
            fs::copy_file(kTrack, root / "SDMMC Card" / "LONG" / "tone60s.mp3");
        };
        oz::test::TestUnit unit(options);
        unit.UseInThisProcess();
        unit.Control().SetString(u"OZAUDIO", u"PLAYED PATH", u"\\SDMMC Card\\LONG\\tone60s.mp3");
        unit.Control().SetNumber(u"OZAUDIO", u"PLAYED TIME", 0);
        PROCESS_INFORMATION info{};
        if (!CreateProcess(u"\\NAND Flash\\OzAudio.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                           &info)) {
            state.SkipWithError("OzAudio could not be started");
            break;
        }
        // Playing once the sink hears it.
        const auto heard = [&unit] {
            for (const auto& sound : unit.Control().SoundsHeard())
                if (sound.source.starts_with("media ") && sound.frames > 4410) return true;
            return false;
        };
        for (int i = 0; i < 1000 && !heard(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!heard()) {
            state.SkipWithError("OzAudio did not play the track");
            TerminateProcess(info.hProcess, 1);
            break;
        }
        const pid_t player = static_cast<pid_t>(info.dwProcessId);
        const double playerBefore = oz::bench::ProcessCpu(player);
        const double unitdBefore = oz::bench::ProcessCpu(unit.Pid());
        const uint64_t playerRunBefore = oz::bench::ProcessRunNs(player);
        const uint64_t unitdRunBefore = oz::bench::ProcessRunNs(unit.Pid());
        std::this_thread::sleep_for(kPlaying);
        const double seconds = std::chrono::duration<double>(kPlaying).count();
        const double playerCpu = oz::bench::ProcessCpu(player) - playerBefore;
        const double unitdCpu = oz::bench::ProcessCpu(unit.Pid()) - unitdBefore;
        state.counters["ozaudio_cpu_per_s"] = playerCpu / seconds;
        state.counters["unitd_cpu_per_s"] = unitdCpu / seconds;
        // The scheduler's own account beside the ticks: a tick is 10 ms, half a millisecond a
        // second over this span, as large as the changes one process's part of it may see.
        state.counters["ozaudio_run_ms_per_s"] =
            static_cast<double>(oz::bench::ProcessRunNs(player) - playerRunBefore) / 1e6 / seconds;
        state.counters["unitd_run_ms_per_s"] =
            static_cast<double>(oz::bench::ProcessRunNs(unit.Pid()) - unitdRunBefore) / 1e6 / seconds;
        if (g_gstCpuPerSecond > 0) {
            state.counters["ozaudio_to_gst"] = playerCpu / seconds / g_gstCpuPerSecond;
            state.counters["unit_to_gst"] = (playerCpu + unitdCpu) / seconds / g_gstCpuPerSecond;
            state.counters["unit_to_gst_goal"] = 1.0;
        }
        state.SetIterationTime(playerCpu + unitdCpu);
        TerminateProcess(info.hProcess, 1);
        WaitForSingleObject(info.hProcess, 30000);
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    }
}
BENCHMARK(BM_OzAudioPlaying)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
