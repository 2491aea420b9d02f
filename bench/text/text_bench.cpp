// Indexing a 100 MB text beside counting its characters with the system's tools, in one run:
// a UTF-8 text of Korean and ASCII against `wc -m` (C.UTF-8), and a code page 949 text against
// `iconv -f CP949 -t UTF-8 | wc -m`. The goal is at most twice the tool's time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "TextPaging.h"
#include "oz/base/codepage.h"
#include "oz/base/utf.h"

namespace fs = std::filesystem;

namespace {

// Make writes whole blocks of at least 1 MiB until 100 MiB is reached, so each file is the first
// multiple of its block size at or above this.
constexpr size_t kTarget = 100u << 20;

// Reads go through pread at explicit offsets, so they never depend on a shared file position; the
// size is read once when the source is built.
class PosixSource : public oz::text::ByteSource {
public:
    explicit PosixSource(const fs::path& path) : m_fd(::open(path.c_str(), O_RDONLY)), m_size(fs::file_size(path)) {}
    ~PosixSource() override { ::close(m_fd); }
    uint64_t Size() const override { return m_size; }
    // May return fewer bytes than asked for near the end of the file, and nullopt when pread
    // fails.
    std::optional<size_t> Read(uint64_t offset, std::span<uint8_t> out) override
    {
        const ssize_t n = ::pread(m_fd, out.data(), out.size(), static_cast<off_t>(offset));
        if (n < 0) return std::nullopt;
        return static_cast<size_t>(n);
    }

private:
    int m_fd;
    uint64_t m_size;
};

fs::path Folder()
{
    // Made once per process and named by the pid, so two runs side by side get separate folders.
    // The atexit lambda rebuilds the path because a plain function pointer cannot capture it.
    static const fs::path folder = [] {
        fs::path p = fs::temp_directory_path() / ("oz_text_bench_" + std::to_string(::getpid()));
        fs::create_directories(p);
        std::atexit(
            [] { fs::remove_all(fs::temp_directory_path() / ("oz_text_bench_" + std::to_string(::getpid()))); });
        return p;
    }();
    return folder;
}

const std::u16string kLine =
    u"한글과 ASCII가 섞인 한 줄의 글입니다. The quick brown fox jumps over the lazy dog 0123456789.\n";

// An existing file is reused, so the index benchmark and the tool benchmark in one run read the
// same bytes. The block is made of whole lines, so every repeat joins cleanly.
fs::path Make(const char* name, const std::string& line)
{
    const fs::path path = Folder() / name;
    if (!fs::exists(path)) {
        std::string block;
        while (block.size() < (1u << 20)) block += line;
        std::ofstream out(path, std::ios::binary);
        for (size_t written = 0; written < kTarget; written += block.size())
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    return path;
}

fs::path Utf8File() { return Make("korean-utf8.txt", oz::ToUtf8(kLine)); }
fs::path Cp949File() { return Make("korean-cp949.txt", oz::Utf16ToCp949(kLine)); }

// Every ASCII unit is 10 wide and every other unit 20, so the page breaks depend only on the mix
// of characters.
int Width(char16_t u) { return u < 0x80 ? 10 : 20; }

void Index(benchmark::State& state, const fs::path& path)
{
    oz::text::WidthCache widths(Width);
    for (auto _ : state) {
        // A fresh source and encoding detection in each iteration, so detection is timed along
        // with the indexing.
        PosixSource source(path);
        oz::text::IndexRequest request;
        request.detected = oz::text::DetectEncoding(source);
        request.linesPerPage = 15;
        const oz::text::PageIndex index = oz::text::BuildPageIndex(source, request, widths);
        benchmark::DoNotOptimize(index.pages.data());
        if (!index.complete) state.SkipWithError("index incomplete");
    }
    // Counting the whole file per iteration gives byte rates that compare directly with the tools'
    // rates.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(path)));
}

void Shell(benchmark::State& state, const std::string& command, const fs::path& path)
{
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("the tool failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(path)));
}

void BM_IndexUtf8(benchmark::State& state) { Index(state, Utf8File()); }
void BM_WcUtf8(benchmark::State& state)
{
    Shell(state, "LC_ALL=C.UTF-8 wc -m < '" + Utf8File().string() + "' > /dev/null", Utf8File());
}
void BM_IndexCp949(benchmark::State& state) { Index(state, Cp949File()); }
void BM_IconvWcCp949(benchmark::State& state)
{
    Shell(state, "iconv -f CP949 -t UTF-8 < '" + Cp949File().string() + "' | LC_ALL=C.UTF-8 wc -m > /dev/null",
          Cp949File());
}

// Real time is used because the tools do their work in child processes.
BENCHMARK(BM_IndexUtf8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WcUtf8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IndexCp949)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IconvWcCp949)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
