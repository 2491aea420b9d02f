// Photo thumbnails: six 2400 × 1800 JPEGs decoded to 160 × 120 through CImageLoader, against
// libjpeg-turbo's own `djpeg -scale 1/8` on the same files in the same run (djpeg's time
// includes starting its process, which is what a shell-side thumbnailer would pay too).
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common.h"

extern char** environ;

namespace {

constexpr int kWidth = 2400;
constexpr int kHeight = 1800;
constexpr int kFiles = 6;

// A photo-like picture: smooth gradients with a little per-pixel texture, different per file.
void WriteJpeg(const std::filesystem::path& path, int seed)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return;
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, out);
    c.image_width = kWidth;
    c.image_height = kHeight;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(kWidth) * 3);
    unsigned noise = static_cast<unsigned>(seed) * 2654435761u + 1;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = static_cast<int>(noise >> 28);
            row[3 * x] = static_cast<JSAMPLE>((x * 255 / kWidth + seed * 40 + grain) & 0xFF);
            row[3 * x + 1] = static_cast<JSAMPLE>((y * 255 / kHeight + grain) & 0xFF);
            row[3 * x + 2] = static_cast<JSAMPLE>(((x + y) * 128 / (kWidth + kHeight) + seed * 20) & 0xFF);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(out);
}

// The six pictures in a private unit root, made once and removed at exit.
class Pictures {
public:
    Pictures()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/oz-pictures-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return;
        m_root = pattern;
        ::setenv("OZ_UNIT_ROOT", m_root.c_str(), 1);
        std::filesystem::create_directories(m_root / "NAND Flash");
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "photo" + std::to_string(i) + ".jpg";
            WriteJpeg(m_root / "NAND Flash" / name, i);
            m_host.push_back((m_root / "NAND Flash" / name).string());
            m_device.push_back(u"\\NAND Flash\\" + std::u16string(name.begin(), name.end()));
        }
    }
    ~Pictures()
    {
        std::error_code ec;
        if (!m_root.empty()) std::filesystem::remove_all(m_root, ec);
    }
    Pictures(const Pictures&) = delete;
    Pictures& operator=(const Pictures&) = delete;

    const std::vector<std::string>& Host() const { return m_host; }
    const std::vector<std::u16string>& Device() const { return m_device; }

private:
    std::filesystem::path m_root;
    std::vector<std::string> m_host;
    std::vector<std::u16string> m_device;
};

const Pictures& Files()
{
    static const Pictures pictures;
    return pictures;
}

void BM_ImageLoaderThumbnails(benchmark::State& state)
{
    const Pictures& files = Files();
    if (files.Device().size() != kFiles) {
        state.SkipWithError("the pictures could not be made");
        return;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        CImageLoader loader;
        if (!loader.Init(nullptr)) state.SkipWithError("no imaging factory");
        for (auto _ : state) {
            for (const std::u16string& path : files.Device()) {
                if (!loader.LoadFileScaled(path.c_str(), 160, 120, 0)) state.SkipWithError("decode failed");
                benchmark::DoNotOptimize(loader.GetImageInfo());
            }
        }
        state.SetItemsProcessed(state.iterations() * kFiles);
    }
    CoUninitialize();
}
BENCHMARK(BM_ImageLoaderThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();

bool RunDjpeg(const std::string& file)
{
    char program[] = "djpeg";
    char scale[] = "-scale";
    char eighth[] = "1/8";
    char outfile[] = "-outfile";
    char sink[] = "/dev/null";
    std::string input = file;
    char* argv[] = {program, scale, eighth, outfile, sink, input.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_DjpegScaleEighth(benchmark::State& state)
{
    const Pictures& files = Files();
    if (files.Host().size() != kFiles) {
        state.SkipWithError("the pictures could not be made");
        return;
    }
    for (auto _ : state) {
        for (const std::string& path : files.Host()) {
            if (!RunDjpeg(path)) {
                state.SkipWithError("djpeg failed (libjpeg-turbo-progs installed?)");
                break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
// Wall time: the decoding happens in the child processes.
BENCHMARK(BM_DjpegScaleEighth)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
