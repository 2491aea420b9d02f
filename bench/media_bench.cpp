// The CPU cost of decoding a 10 s MP3 through the media layer (RenderFile, run to the end with
// outputs that do not wait for the clock) against GStreamer decoding the same file into a fake
// sink, in two like pairs:
// - cold: each decode in a fresh process that loads its plugins (this program started again to
//   decode once, against `gst-launch-1.0` when installed);
// - warm: each decode in this process once a first, untimed decode loaded everything (the layer
//   against the same pipeline description as gst-launch-1.0 run here).
// Every figure is CPU time (user + system of every thread), and each pair prints its ratio.
#include <benchmark/benchmark.h>
#include <gst/gst.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "figures.h"
#include "fresh_process.h"

#include "gst_launch.h"
#include "ozmedia.h"

namespace {

using oz::bench::ChildCpu;
using oz::bench::Seconds;
using oz::bench::SpawnThisProgram;

std::filesystem::path BuildFolder()
{
    std::error_code error;
    // bench_media lives in <build>/bin.
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path().parent_path();
}

std::filesystem::path TenSecondMp3()
{
    if (const char* folder = std::getenv("OZ_MEDIA_DIR"); folder != nullptr && *folder != 0)
        return std::filesystem::path(folder) / "tone10s.mp3";
    return BuildFolder() / "data" / "media" / "tone10s.mp3";
}

// A private unit root holding the file where a program would find it.
class UnitRoot {
public:
    UnitRoot()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ozmedia-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        m_root = pattern;
        std::filesystem::create_directories(m_root / "NAND Flash");
        std::error_code error;
        std::filesystem::copy_file(TenSecondMp3(), m_root / "NAND Flash" / "tone10s.mp3", error);
        m_ready = !error;
        setenv("OZ_UNIT_ROOT", m_root.c_str(), 1);
    }
    ~UnitRoot()
    {
        std::error_code error;
        if (!m_root.empty()) std::filesystem::remove_all(m_root, error);
    }
    UnitRoot(const UnitRoot&) = delete;
    UnitRoot& operator=(const UnitRoot&) = delete;
    bool Ready() const { return m_ready; }

private:
    std::filesystem::path m_root;
    bool m_ready = false;
};

constexpr int kRuns = 10;
constexpr char kDecodeOnce[] = "--decode-once";
constexpr char16_t kDevicePath[] = u"\\NAND Flash\\tone10s.mp3";

// The CPU seconds of each benchmark's iterations, for the ratios printed at the end.
std::map<std::string, std::vector<double>, std::less<>> g_cpu;

double OwnCpu()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

void Record(benchmark::State& state, const char* figure, double cpu)
{
    state.SetIterationTime(cpu);
    g_cpu[figure].push_back(cpu);
}

std::string FakeSinkPipeline(const std::filesystem::path& file)
{
    return "filesrc location=\"" + file.string() + "\" ! decodebin ! fakesink sync=false";
}

// The file through the layer to its end; false when it did not play.
bool DecodeThroughLayer()
{
    oz::com::ComPtr<IGraphBuilder> graph;
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.PutVoid());
    if (graph.Get() == nullptr || FAILED(graph->RenderFile(kDevicePath, nullptr))) return false;
    auto control = graph.As<IMediaControl>();
    auto events = graph.As<IMediaEventEx>();
    control->Run();
    LONG code = 0;
    LONG_PTR p1 = 0;
    LONG_PTR p2 = 0;
    while (events->GetEvent(&code, &p1, &p2, 30000) == S_OK && code != EC_COMPLETE) {}
    return code == EC_COMPLETE;
}

// The pipeline description run in this process, as gst-launch-1.0 would run it.
bool DecodeByParseLaunch(const std::string& description)
{
    GstElement* pipeline = gst_parse_launch(description.c_str(), nullptr);
    if (pipeline == nullptr) return false;
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND,
                                                     static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ended = message != nullptr && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message != nullptr) gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ended;
}

// What this program does when started to decode once: the layer in a fresh process.
int DecodeOnceInThisProcess()
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    oz::media::SetOutputProvider(std::make_shared<oz::media::NullOutputProvider>(false));
    const bool played = DecodeThroughLayer();
    oz::media::SetOutputProvider(nullptr);
    CoUninitialize();
    return played ? 0 : 1;
}

void BM_ColdDecodeThroughLayer(benchmark::State& state)
{
    UnitRoot root;
    if (!root.Ready()) {
        state.SkipWithError("tone10s.mp3 not found (build the test_media target)");
        return;
    }
    for (auto _ : state) {
        const pid_t child = SpawnThisProgram(kDecodeOnce);
        if (child == 0) {
            state.SkipWithError("cannot start this program again");
            break;
        }
        const double cpu = ChildCpu(child);
        if (cpu < 0) {
            state.SkipWithError("the layer did not play the file in a fresh process");
            break;
        }
        Record(state, "cold layer", cpu);
    }
}
BENCHMARK(BM_ColdDecodeThroughLayer)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

// gst-launch-1.0 in a fresh process each time: the cold anchor.
void BM_ColdGstLaunchFakeSink(benchmark::State& state)
{
    const std::string pipeline = FakeSinkPipeline(TenSecondMp3());
    for (auto _ : state) {
        const pid_t child = oz::bench::SpawnGstLaunch(
            {"filesrc", "location=" + TenSecondMp3().string(), "!", "decodebin", "!", "fakesink", "sync=false"});
        if (child == 0) {
            state.SkipWithError("gst-launch-1.0 is not installed (Debian package gstreamer1.0-tools)");
            break;
        }
        const double cpu = ChildCpu(child);
        if (cpu < 0) {
            state.SkipWithError(("gst-launch-1.0 failed: " + pipeline).c_str());
            break;
        }
        Record(state, "cold gst-launch", cpu);
    }
}
BENCHMARK(BM_ColdGstLaunchFakeSink)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WarmDecodeThroughLayer(benchmark::State& state)
{
    UnitRoot root;
    if (!root.Ready()) {
        state.SkipWithError("tone10s.mp3 not found (build the test_media target)");
        return;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    oz::media::SetOutputProvider(std::make_shared<oz::media::NullOutputProvider>(false));
    if (!DecodeThroughLayer()) state.SkipWithError("RenderFile failed or the graph did not complete");
    for (auto _ : state) {
        const double before = OwnCpu();
        if (!DecodeThroughLayer()) {
            state.SkipWithError("RenderFile failed or the graph did not complete");
            break;
        }
        Record(state, "warm layer", OwnCpu() - before);
    }
    oz::media::SetOutputProvider(nullptr);
    CoUninitialize();
}
BENCHMARK(BM_WarmDecodeThroughLayer)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same pipeline description in this process, warm as the layer is: the warm anchor.
void BM_WarmParseLaunchFakeSink(benchmark::State& state)
{
    gst_init(nullptr, nullptr);
    const std::string description = FakeSinkPipeline(TenSecondMp3());
    if (!DecodeByParseLaunch(description)) state.SkipWithError("the pipeline did not end");
    for (auto _ : state) {
        const double before = OwnCpu();
        if (!DecodeByParseLaunch(description)) {
            state.SkipWithError("the pipeline did not end");
            break;
        }
        Record(state, "warm parse-launch", OwnCpu() - before);
    }
}
BENCHMARK(BM_WarmParseLaunchFakeSink)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

void PrintRatio(const char* label, const std::string& figure, const std::string& anchor)
{
    const double a = Mean(g_cpu[anchor]);
    if (g_cpu[figure].empty() || a <= 0) return;
    std::printf("%s: layer %.1f ms CPU against %.1f ms, %.2fx\n", label, 1000 * Mean(g_cpu[figure]), 1000 * a,
                Mean(g_cpu[figure]) / a);
}

}  // namespace

int main(int argc, char** argv)
{
    // The plugin registry of this build, as the tests use it.
    setenv("GST_REGISTRY", (BuildFolder() / "gst-registry.bin").c_str(), 0);
    if (argc == 2 && std::strcmp(argv[1], kDecodeOnce) == 0) return DecodeOnceInThisProcess();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatio("cold, a fresh process each (against gst-launch-1.0)", "cold layer", "cold gst-launch");
    PrintRatio("warm, in this process after a first decode (against the same pipeline)", "warm layer",
               "warm parse-launch");
    return 0;
}
