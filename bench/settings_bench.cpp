// A settings read round trip (program -> kernel -> unitd -> store -> back) against the bare
// transport it runs on: a SOCK_SEQPACKET ping-pong of the same sizes between two threads.
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "common.h"
#include "ozkernel.h"
#include "oztestunit.h"

namespace {

oz::unitctl::TestUnit& Unit()
{
    static const auto unit = [] {
        auto u = std::make_unique<oz::unitctl::TestUnit>();
        u->UseInThisProcess();
        const DWORD volume = 12;
        CCommon::WriteSetting(_T("OzSetup"), _T("Volume"), 4, &volume);
        return u;
    }();
    return *unit;
}

void BM_ReadSetting(benchmark::State& state)
{
    Unit();
    DWORD volume = 0;
    for (auto _ : state) {
        if (!CCommon::ReadSetting(_T("OZSETUP"), _T("Volume"), 4, &volume)) state.SkipWithError("read failed");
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

}  // namespace

BENCHMARK_MAIN();
