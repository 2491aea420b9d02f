// The CPU cost of decoding a 10 s MP3 through the media layer (RenderFile, run to the end with
// outputs that do not wait for the clock) against GStreamer decoding the same file into a fake
// sink: `gst-launch-1.0` as its own process when installed, and the same pipeline description
// run in this process.
#include <benchmark/benchmark.h>
#include <gst/gst.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "gst_launch.h"
#include "ozmedia.h"

namespace {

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

std::string FakeSinkPipeline(const std::filesystem::path& file)
{
    return "filesrc location=\"" + file.string() + "\" ! decodebin ! fakesink sync=false";
}

void BM_DecodeThroughLayer(benchmark::State& state)
{
    UnitRoot root;
    if (!root.Ready()) {
        state.SkipWithError("tone10s.mp3 not found (build the test_media target)");
        return;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    oz::media::SetOutputProvider(std::make_shared<oz::media::NullOutputProvider>(false));
    for (auto _ : state) {
        oz::com::ComPtr<IGraphBuilder> graph;
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.PutVoid());
        if (graph->RenderFile(u"\\NAND Flash\\tone10s.mp3", nullptr) != S_OK) {
            state.SkipWithError("RenderFile failed");
            break;
        }
        auto control = graph.As<IMediaControl>();
        auto events = graph.As<IMediaEventEx>();
        control->Run();
        LONG code = 0;
        LONG_PTR p1 = 0;
        LONG_PTR p2 = 0;
        while (events->GetEvent(&code, &p1, &p2, 30000) == S_OK && code != EC_COMPLETE) {
        }
        if (code != EC_COMPLETE) {
            state.SkipWithError("the graph did not complete");
            break;
        }
    }
    oz::media::SetOutputProvider(nullptr);
    CoUninitialize();
}
BENCHMARK(BM_DecodeThroughLayer)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// gst-launch-1.0's own CPU time (user + system of the child), as the baseline.
void BM_GstLaunchFakeSink(benchmark::State& state)
{
    const std::string pipeline = FakeSinkPipeline(TenSecondMp3());
    for (auto _ : state) {
        const pid_t child = oz::bench::SpawnGstLaunch(
            {"filesrc", "location=" + TenSecondMp3().string(), "!", "decodebin", "!", "fakesink", "sync=false"});
        if (child == 0) {
            state.SkipWithError("gst-launch-1.0 is not installed (Debian package gstreamer1.0-tools)");
            break;
        }
        int status = 0;
        rusage usage{};
        if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError(("gst-launch-1.0 failed: " + pipeline).c_str());
            break;
        }
        const double seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_GstLaunchFakeSink)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same pipeline description run in this process, as gst-launch-1.0 would run it.
void BM_ParseLaunchFakeSink(benchmark::State& state)
{
    gst_init(nullptr, nullptr);
    const std::string description = FakeSinkPipeline(TenSecondMp3());
    for (auto _ : state) {
        GstElement* pipeline = gst_parse_launch(description.c_str(), nullptr);
        if (pipeline == nullptr) {
            state.SkipWithError("cannot build the pipeline");
            break;
        }
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        GstBus* bus = gst_element_get_bus(pipeline);
        GstMessage* message = gst_bus_timed_pop_filtered(
            bus, 30 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        const bool ended = message != nullptr && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
        if (message != nullptr) gst_message_unref(message);
        gst_object_unref(bus);
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        if (!ended) {
            state.SkipWithError("the pipeline did not end");
            break;
        }
    }
}
BENCHMARK(BM_ParseLaunchFakeSink)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The plugin registry of this build, as the tests use it.
    setenv("GST_REGISTRY", (BuildFolder() / "gst-registry.bin").c_str(), 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
