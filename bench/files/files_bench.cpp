// Copying 1 GiB (written out, not sparse) from the card to the disk through SHFileOperation,
// which flushes every file before it takes its name, against `cp` followed by `sync` of the
// target, in the same run; the counter "ratio" is the first over the second (goal: at most 1.1).
#include <benchmark/benchmark.h>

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

oz::unitctl::TestUnit& Unit()
{
    static const auto unit = [] {
        auto u = std::make_unique<oz::unitctl::TestUnit>();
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

void BM_CopyOneGiB(benchmark::State& state)
{
    const fs::path root = Unit().Root();
    const fs::path target = root / fs::u8path("이동식디스크") / "big.bin";
    std::u16string from = u"\\SDMMC Card\\big.bin";
    from.append(2, u'\0');
    std::u16string to = u"\\이동식디스크";
    to.append(2, u'\0');
    const std::string cp = "cp '" + (root / "SDMMC Card" / "big.bin").string() + "' '" + target.string() +
                           "' && sync -f '" + target.string() + "'";
    double shell = 0;
    double plain = 0;
    for (auto _ : state) {
        fs::remove(target);
        auto start = std::chrono::steady_clock::now();
        SHFILEOPSTRUCT op{};
        op.wFunc = FO_COPY;
        op.pFrom = from.c_str();
        op.pTo = to.c_str();
        op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
        if (SHFileOperation(&op) != 0) state.SkipWithError("the shell's copy failed");
        shell += Seconds(start);
        fs::remove(target);
        start = std::chrono::steady_clock::now();
        if (std::system(cp.c_str()) != 0) state.SkipWithError("cp failed");
        plain += Seconds(start);
    }
    fs::remove(target);
    state.counters["shell_s"] = shell / static_cast<double>(state.iterations());
    state.counters["cp_sync_s"] = plain / static_cast<double>(state.iterations());
    state.counters["ratio"] = plain > 0 ? shell / plain : 0;
}
BENCHMARK(BM_CopyOneGiB)->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
