// Photo thumbnails: six 2400 × 1800 JPEGs decoded to 160 × 120 through CImageLoader, and to the
// photo viewer's page size of 205 × 140 (its page builder's decode), against libjpeg-turbo's own
// `djpeg -scale 1/8` on the same files in the same run (djpeg's time includes starting its
// process, which is what a shell-side thumbnailer would pay too); and a page of six 12 MP JPEGs,
// which the viewer refuses after their headers.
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
void WriteJpeg(const std::filesystem::path& path, int seed, int width, int height)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return;
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, out);
    c.image_width = width;
    c.image_height = height;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * 3);
    unsigned noise = static_cast<unsigned>(seed) * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = static_cast<int>(noise >> 28);
            row[3 * x] = static_cast<JSAMPLE>((x * 255 / width + seed * 40 + grain) & 0xFF);
            row[3 * x + 1] = static_cast<JSAMPLE>((y * 255 / height + grain) & 0xFF);
            row[3 * x + 2] = static_cast<JSAMPLE>(((x + y) * 128 / (width + height) + seed * 20) & 0xFF);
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
            WriteJpeg(m_root / "NAND Flash" / name, i, kWidth, kHeight);
            m_host.push_back((m_root / "NAND Flash" / name).string());
            m_device.push_back(u"\\NAND Flash\\" + std::u16string(name.begin(), name.end()));
            const std::string large = "large" + std::to_string(i) + ".jpg";
            WriteJpeg(m_root / "NAND Flash" / large, i, 4000, 3000);
            m_large.push_back(u"\\NAND Flash\\" + std::u16string(large.begin(), large.end()));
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
    const std::vector<std::u16string>& Large() const { return m_large; }

private:
    std::filesystem::path m_root;
    std::vector<std::string> m_host;
    std::vector<std::u16string> m_device;
    std::vector<std::u16string> m_large;
};

const Pictures& Files()
{
    static const Pictures pictures;
    return pictures;
}

// Decodes the six files to width × height per iteration; `refused`: each is expected to fail.
void DecodeThumbnails(benchmark::State& state, const std::vector<std::u16string>& files, int width, int height,
                      BYTE flag, bool refused)
{
    if (files.size() != kFiles) {
        state.SkipWithError("the pictures could not be made");
        return;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        CImageLoader loader;
        if (!loader.Init(nullptr)) state.SkipWithError("no imaging factory");
        for (auto _ : state) {
            for (const std::u16string& path : files) {
                if (!loader.LoadFileScaled(path.c_str(), width, height, flag) != refused)
                    state.SkipWithError(refused ? "a 12 MP picture was decoded" : "decode failed");
                benchmark::DoNotOptimize(loader.GetImageInfo());
            }
        }
        state.SetItemsProcessed(state.iterations() * kFiles);
    }
    CoUninitialize();
}
void BM_ImageLoaderThumbnails(benchmark::State& state)
{
    DecodeThumbnails(state, Files().Device(), 160, 120, 0, false);
}
BENCHMARK(BM_ImageLoaderThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();

// The photo viewer's page: six thumbnails of 205 × 140, as its page builder asks for them.
void BM_PhotoPage(benchmark::State& state) { DecodeThumbnails(state, Files().Device(), 205, 140, TRUE, false); }
BENCHMARK(BM_PhotoPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// A page of six 4000 × 3000 pictures: each refused once its header is read.
void BM_PhotoPageRefused12MP(benchmark::State& state)
{
    DecodeThumbnails(state, Files().Large(), 205, 140, TRUE, true);
}
BENCHMARK(BM_PhotoPageRefused12MP)->Unit(benchmark::kMillisecond)->UseRealTime();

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
