// A settings read round trip (program -> kernel -> unitd -> store -> back) against the bare
// transport it runs on: a SOCK_SEQPACKET ping-pong of the same sizes between two threads, and
// between two processes (the goal's anchor, measured beside it in one benchmark). And
// two pairs measured in one run each, with their ratio: a write into a full store against one
// into an empty store, and another client's ping while one writes back to back against a ping
// of an idle unit.
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "common.h"
#include "figures.h"
#include "ozkernel.h"
#include "oztestunit.h"
#include "process_cpu.h"

namespace {

oz::test::TestUnit& Unit()
{
    static const auto unit = [] {
        auto u = std::make_unique<oz::test::TestUnit>(oz::test::TestUnitOptions{.manualClock = false});
        u->UseInThisProcess();
        const DWORD volume = 12;
        CCommon::WriteSetting(SETTING_SETUP_VOLUME.In(SETTINGS_SECTION_SETUP_MIXED_CASE), 4, &volume);
        return u;
    }();
    return *unit;
}

void BM_ReadSetting(benchmark::State& state)
{
    Unit();
    DWORD volume = 0;
    for (auto _ : state) {
        if (!CCommon::ReadSetting(SETTING_SETUP_VOLUME, 4, &volume)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(volume);
    }
}
BENCHMARK(BM_ReadSetting);

// The request alone, on a device kept open.
void BM_DeviceIoControlRead(benchmark::State& state)
{
    Unit();
    HANDLE device = CreateFile(_T("TBT0:"), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    SettingRecord record = {};
    const char16_t section[] = u"OZSETUP";
    const char16_t name[] = u"Volume";
    std::copy(std::begin(section), std::end(section), record.section);
    std::copy(std::begin(name), std::end(name), record.name);
    record.type = 4;
    SettingReply reply;
    for (auto _ : state) {
        if (!DeviceIoControl(device, 0xE2002464, &record, sizeof record, &reply, sizeof reply, nullptr, nullptr)) {
            state.SkipWithError("request failed");
        }
        benchmark::DoNotOptimize(reply);
    }
    CloseHandle(device);
}
BENCHMARK(BM_DeviceIoControlRead);

// The floor: one 772-byte message there and a 516-byte one back on a bare socket pair.
void BM_SeqpacketPingPong(benchmark::State& state)
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
        state.SkipWithError("socketpair failed");
        return;
    }
    oz::unit::UniqueFd mine(fds[0]), theirs(fds[1]);
    std::thread echo([fd = theirs.Get()] {
        std::vector<uint8_t> in(1024), out(516);
        while (::recv(fd, in.data(), in.size(), 0) > 0) ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
    });
    std::vector<uint8_t> request(772), answer(1024);
    for (auto _ : state) {
        ::send(mine.Get(), request.data(), request.size(), MSG_NOSIGNAL);
        benchmark::DoNotOptimize(::recv(mine.Get(), answer.data(), answer.size(), 0));
    }
    ::shutdown(mine.Get(), SHUT_RDWR);
    echo.join();
}
BENCHMARK(BM_SeqpacketPingPong);

using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// A settings read against the round trip it needs at the least: the same sizes there and back
// between this process and another one, timed in alternate blocks so that both see the same
// machine (goal: the read within 1.5 x).
void BM_ReadSettingAgainstProcessPingPong(benchmark::State& state)
{
    Unit();
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
        state.SkipWithError("socketpair failed");
        return;
    }
    oz::unit::UniqueFd mine(fds[0]), theirs(fds[1]);
    const pid_t echo = ::fork();
    if (echo == 0) {
        mine.Reset();
        char in[1024], out[516] = {};
        while (::recv(theirs.Get(), in, sizeof in, 0) > 0) ::send(theirs.Get(), out, sizeof out, MSG_NOSIGNAL);
        ::_exit(0);
    }
    theirs.Reset();
    if (echo < 0) {
        state.SkipWithError("fork failed");
        return;
    }
    std::vector<uint8_t> request(772), answer(1024);
    std::vector<double> readUs, pingUs;
    constexpr int kBlock = 50;
    DWORD volume = 0;
    bool ok = true;
    const pid_t unitd = Unit().Control().ServerPid();
    // Where a round trip's time goes: each side's own run time per round trip, beside the wall
    // time (the rest is waking, switching and waiting for a processor).
    uint64_t readerNs = 0, unitdNs = 0, pingerNs = 0, echoNs = 0;
    for (auto _ : state) {
        uint64_t self = oz::bench::ThreadRunNs(), peer = oz::bench::ProcessRunNs(unitd);
        auto start = Clock::now();
        for (int i = 0; i < kBlock; ++i) ok = ok && CCommon::ReadSetting(SETTING_SETUP_VOLUME, 4, &volume);
        readUs.push_back(Micros(Clock::now() - start) / kBlock);
        readerNs += oz::bench::ThreadRunNs() - self;
        unitdNs += oz::bench::ProcessRunNs(unitd) - peer;
        self = oz::bench::ThreadRunNs();
        peer = oz::bench::ProcessRunNs(echo);
        start = Clock::now();
        for (int i = 0; i < kBlock; ++i) {
            ok = ok && ::send(mine.Get(), request.data(), request.size(), MSG_NOSIGNAL) > 0 &&
                 ::recv(mine.Get(), answer.data(), answer.size(), 0) > 0;
        }
        pingUs.push_back(Micros(Clock::now() - start) / kBlock);
        pingerNs += oz::bench::ThreadRunNs() - self;
        echoNs += oz::bench::ProcessRunNs(echo) - peer;
    }
    mine.Reset();
    int status = 0;
    ::waitpid(echo, &status, 0);
    if (!ok) state.SkipWithError("a read or a ping failed");
    PairCounters(state, "read", readUs, "pingpong", pingUs, "us");
    const double trips = static_cast<double>(state.iterations()) * kBlock * 1000.0;
    state.counters["read_client_cpu_us"] = static_cast<double>(readerNs) / trips;
    state.counters["read_unitd_cpu_us"] = static_cast<double>(unitdNs) / trips;
    state.counters["pingpong_client_cpu_us"] = static_cast<double>(pingerNs) / trips;
    state.counters["pingpong_echo_cpu_us"] = static_cast<double>(echoNs) / trips;
    // The two sides' work against the anchor's, whichever processors each pair happened to share.
    state.counters["cpu_ratio"] = static_cast<double>(readerNs + unitdNs) / static_cast<double>(pingerNs + echoNs);
}
BENCHMARK(BM_ReadSettingAgainstProcessPingPong)->Iterations(200)->Unit(benchmark::kMillisecond);

double Percentile(std::vector<double> samples, double p)
{
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, static_cast<size_t>(p * static_cast<double>(samples.size())))];
}

// A unit whose store is full: as many values as it may hold, of the sizes the programs write,
// put in place as a store file before it starts.
std::unique_ptr<oz::test::TestUnit> FullUnit()
{
    auto unit = std::make_unique<oz::test::TestUnit>(oz::test::TestUnitOptions{.manualClock = false});
    unit->Stop();
    std::ofstream file(unit->BoardFolder() / "settings.store", std::ios::binary | std::ios::trunc);
    file << "oz-settings 1\n";
    constexpr int kSections = 16, kValues = 4096;
    for (int s = 0; s < kSections; ++s) {
        file << "[\"OZSECTION" << s << "\"]\n";
        for (int v = s; v < kValues; v += kSections) {
            if (v % 2) {
                file << "\"Value number " << v << "\"=dword:" << std::hex << std::setw(8) << std::setfill('0')
                     << 0x1000 + v << std::dec << "\n";
            } else {
                file << "\"PLAYED PATH " << v << "\"=\"\\\\NAND Flash\\\\Music\\\\" << std::string(80, 'a') << v
                     << ".mp3\"\n";
            }
        }
    }
    file << "end " << kValues << "\n";
    file.close();
    unit->Start();
    return unit;
}

// Writes that change one value of a store, timed one by one; the pair alternates in blocks so
// that both see the same machine.
void BM_WriteFullAgainstEmptyStore(benchmark::State& state)
{
    oz::test::TestUnit empty{oz::test::TestUnitOptions{.manualClock = false}};
    const auto full = FullUnit();
    if (!full->Control().GetNumber(u"OZSECTION1", u"Value number 1")) {
        state.SkipWithError("the full store did not load");
        return;
    }
    std::vector<double> emptyUs, fullUs;
    uint32_t n = 0;
    const auto timed = [&n](oz::unitctl::UnitControl& unit, const char16_t* section, const char16_t* name,
                            std::vector<double>& samples) {
        const auto start = Clock::now();
        const bool ok = unit.SetNumber(section, name, ++n);
        samples.push_back(Micros(Clock::now() - start));
        return ok;
    };
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            if (!timed(empty.Control(), u"OzSetup", u"Volume", emptyUs) ||
                !timed(full->Control(), u"OZSECTION1", u"Value number 1", fullUs)) {
                state.SkipWithError("write failed");
                return;
            }
        }
    }
    state.counters["empty_mean_us"] = Mean(emptyUs);
    state.counters["full_mean_us"] = Mean(fullUs);
    state.counters["full_max_us"] = Percentile(fullUs, 1.0);
    state.counters["mean_ratio"] = Mean(fullUs) / Mean(emptyUs);
}
BENCHMARK(BM_WriteFullAgainstEmptyStore)->Iterations(50)->Unit(benchmark::kMillisecond);

// Another client's round trip while a program writes into a full store back to back, against
// the same round trip of the idle unit.
void BM_PingWhileWritingAgainstIdle(benchmark::State& state)
{
    const auto unit = FullUnit();
    oz::unitctl::UnitControl pinger(unit->Socket());
    const auto pings = [&pinger](int count, std::vector<double>& samples) {
        for (int i = 0; i < count; ++i) {
            const auto start = Clock::now();
            if (!pinger.Ping()) return false;
            samples.push_back(Micros(Clock::now() - start));
            // Pings a little apart, as a program's messages come.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    };
    std::vector<double> idleUs, busyUs;
    std::atomic<bool> writing{false}, inWrite{false}, stop{false};
    std::atomic<uint64_t> writes{0};
    std::thread writer([&] {
        oz::unitctl::UnitControl control(unit->Socket());
        for (uint32_t n = 0; !stop; ++n) {
            inWrite = writing.load();
            if (!inWrite) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            control.SetNumber(u"OZSECTION1", u"Value number 1", n);
            ++writes;
        }
    });
    bool ok = true;
    for (auto _ : state) {
        writing = false;
        while (inWrite) std::this_thread::yield();
        ok = ok && pings(200, idleUs);
        writing = true;
        ok = ok && pings(200, busyUs);
    }
    stop = true;
    writer.join();
    if (!ok) state.SkipWithError("ping failed");
    state.counters["idle_p99_us"] = Percentile(idleUs, 0.99);
    state.counters["busy_p99_us"] = Percentile(busyUs, 0.99);
    state.counters["idle_p50_us"] = Percentile(idleUs, 0.5);
    state.counters["busy_p50_us"] = Percentile(busyUs, 0.5);
    state.counters["p99_ratio"] = Percentile(busyUs, 0.99) / Percentile(idleUs, 0.99);
    state.counters["writes"] = static_cast<double>(writes);
}
BENCHMARK(BM_PingWhileWritingAgainstIdle)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
