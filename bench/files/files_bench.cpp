// Copying from the card to the disk through SHFileOperation, which makes every file durable
// before it takes its name, against `cp` followed by `sync` of the target, in the same run; the
// counter "ratio" is the first over the second. One file of 1 GiB (written out, not sparse; goal:
// at most 1.1), and folders of 500, 5,000 and 20,000 small files (goal: at most 3, the cost per
// file the same at every size).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ozkernel.h"
#include "oztestunit.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kSize = size_t{1} << 30;

oz::test::TestUnit& Unit()
{
    static const auto unit = [] {
        auto u = std::make_unique<oz::test::TestUnit>(oz::test::TestUnitOptions{.manualClock = false});
        u->UseInThisProcess();
        const fs::path source = u->Root() / "SDMMC Card" / "big.bin";
        fs::create_directories(source.parent_path());
        fs::create_directories(u->Root() / fs::u8path("이동식디스크"));
        std::ofstream out(source, std::ios::binary);
        std::mt19937_64 random(7);
        std::vector<uint64_t> block(1 << 17);
        for (size_t written = 0; written < kSize; written += block.size() * 8) {
            for (auto& word : block) word = random();
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
        }
        return u;
    }();
    return *unit;
}

double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A double-zero-terminated list of one device path.
std::u16string List(std::u16string path)
{
    path.append(2, u'\0');
    return path;
}

// Seconds of SHFileOperation copying the list `from` into the list `to`.
double ShellCopySeconds(const std::u16string& from, const std::u16string& to, benchmark::State& state)
{
    const auto start = std::chrono::steady_clock::now();
    SHFILEOPSTRUCT op{};
    op.wFunc = FO_COPY;
    op.pFrom = from.c_str();
    op.pTo = to.c_str();
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
    if (SHFileOperation(&op) != 0) state.SkipWithError("the shell's copy failed");
    return Seconds(start);
}

double CommandSeconds(const std::string& command, benchmark::State& state)
{
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
    return Seconds(start);
}

void BM_CopyOneGiB(benchmark::State& state)
{
    const fs::path root = Unit().Root();
    const fs::path target = root / fs::u8path("이동식디스크") / "big.bin";
    const std::u16string from = List(u"\\SDMMC Card\\big.bin");
    const std::u16string to = List(u"\\이동식디스크");
    const std::string cp = "cp '" + (root / "SDMMC Card" / "big.bin").string() + "' '" + target.string() +
                           "' && sync -f '" + target.string() + "'";
    double shell = 0;
    double plain = 0;
    for (auto _ : state) {
        fs::remove(target);
        shell += ShellCopySeconds(from, to, state);
        fs::remove(target);
        plain += CommandSeconds(cp, state);
    }
    fs::remove(target);
    state.counters["shell_s"] = shell / static_cast<double>(state.iterations());
    state.counters["cp_sync_s"] = plain / static_cast<double>(state.iterations());
    state.counters["ratio"] = plain > 0 ? shell / plain : 0;
}
BENCHMARK(BM_CopyOneGiB)->Iterations(3)->Unit(benchmark::kSecond);

// A folder of small files, each of its own few hundred bytes, written once per size.
std::string SmallFolder(int files)
{
    const std::string name = "small" + std::to_string(files);
    const fs::path folder = Unit().Root() / "SDMMC Card" / name;
    if (!fs::exists(folder)) {
        fs::create_directories(folder);
        for (int i = 0; i < files; ++i)
            std::ofstream(folder / ("photo" + std::to_string(100000 + i) + ".jpg"), std::ios::binary)
                << std::string(static_cast<size_t>(200 + i % 700), static_cast<char>('a' + i % 26));
    }
    return name;
}

void BM_CopySmallFiles(benchmark::State& state)
{
    const int files = static_cast<int>(state.range(0));
    const std::string name = SmallFolder(files);
    const fs::path root = Unit().Root();
    const fs::path disk = root / fs::u8path("이동식디스크");
    const fs::path target = disk / name;
    const std::u16string from = List(u"\\SDMMC Card\\" + std::u16string(name.begin(), name.end()));
    const std::u16string to = List(u"\\이동식디스크");
    const std::string cp = "cp -r '" + (root / "SDMMC Card" / name).string() + "' '" + disk.string() +
                           "' && sync -f '" + target.string() + "'";
    double shell = 0;
    double plain = 0;
    // Each side starts with nothing of the other's left to write.
    for (auto _ : state) {
        fs::remove_all(target);
        ::sync();
        shell += ShellCopySeconds(from, to, state);
        fs::remove_all(target);
        ::sync();
        plain += CommandSeconds(cp, state);
    }
    fs::remove_all(target);
    const double runs = static_cast<double>(state.iterations());
    state.counters["shell_s"] = shell / runs;
    state.counters["cp_sync_s"] = plain / runs;
    state.counters["shell_us_per_file"] = shell / runs / files * 1e6;
    state.counters["cp_sync_us_per_file"] = plain / runs / files * 1e6;
    state.counters["ratio"] = plain > 0 ? shell / plain : 0;
}
BENCHMARK(BM_CopySmallFiles)->Arg(500)->Arg(5000)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(BM_CopySmallFiles)->Arg(20000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
