// A full scan of the demo air (dwell 30 ms) on a headless unit with a real clock, against its
// floor: the waits it consists of, 500 ms before the first frequency and, for each of the 21,
// the dwell and the tuner's scan time. The difference is what the library and the unit add.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <variant>

#include "Brodix.h"
#include "oz/air/air.h"
#include "oztestunit.h"

namespace {

constexpr unsigned long kDwellMs = 30;

uint32_t AirScanTimeMs() { return std::get<oz::air::Air>(oz::air::LoadAir(OZ_DEMO_AIR_DIR)).scanTimeMs; }

void BM_FullScan(benchmark::State& state)
{
    oz::test::TestUnit unit{oz::test::TestUnitOptions{.manualClock = false}};
    unit.UseInThisProcess();
    if (unit.Unitctl({"air", "load", OZ_DEMO_AIR_DIR}).status != 0) {
        state.SkipWithError("the demo air did not load");
        return;
    }
    CBrodix receiver;
    receiver.InitTpegModule(nullptr, nullptr);
    for (auto _ : state) {
        receiver.ScanChannel(kDwellMs);
        while (!receiver.IsScanEnd()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    state.counters["services"] = receiver.GetScanCount();
    receiver.UninitTpegModule();
}

void BM_ScanWaits(benchmark::State& state)
{
    const auto waits = std::chrono::milliseconds(500 + 21 * (kDwellMs + AirScanTimeMs()));
    for (auto _ : state) std::this_thread::sleep_for(waits);
}

}  // namespace

BENCHMARK(BM_FullScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ScanWaits)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
