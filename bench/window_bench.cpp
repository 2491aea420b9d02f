// The window system's costs, each beside its floor in the same run:
// - a SendMessage to another process's window (program -> unitd -> program -> unitd -> program)
//   against a SOCK_SEQPACKET ping-pong of a message of the same size (goal: within 3 x);
// - composing the whole screen from one full-screen window against a memcpy of its bytes.
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "oz/display/compositor.h"
#include "oztestunit.h"
#include "ozuser.h"

extern char** environ;

namespace {

// The unit and the peer process, made on first use and ended before main returns.
struct Peer {
    std::unique_ptr<oz::unitctl::TestUnit> unit;
    pid_t pid = 0;
    HWND window = nullptr;

    Peer()
    {
        unit = std::make_unique<oz::unitctl::TestUnit>();
        unit->UseInThisProcess();
        char program[] = OZ_BENCH_PEER;
        char* argv[] = {program, nullptr};
        if (::posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) {
            pid = 0;
            return;
        }
        unit->Control().WaitWindow("BenchPeer");
        window = FindWindow(nullptr, u"BenchPeer");
    }
    ~Peer()
    {
        if (window) PostMessage(window, WM_CLOSE, 0, 0);
        if (pid > 0) {
            // It ends with its window; should it not, the unit's end must not wait for it.
            try {
                unit->Control().WaitWindow("BenchPeer", true, 10000);
            } catch (const std::exception&) {
                ::kill(pid, SIGKILL);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    }
};

std::unique_ptr<Peer> g_peer;

Peer& ThePeer()
{
    if (!g_peer) g_peer = std::make_unique<Peer>();
    return *g_peer;
}

void BM_SendMessageAcrossProcesses(benchmark::State& state)
{
    HWND window = ThePeer().window;
    if (!window) {
        state.SkipWithError("the peer has no window");
        return;
    }
    WPARAM i = 0;
    for (auto _ : state) {
        if (SendMessage(window, WM_USER + 1, i, 0) != static_cast<LRESULT>(i + 1)) {
            state.SkipWithError("a wrong answer");
            break;
        }
        ++i;
    }
}
BENCHMARK(BM_SendMessageAcrossProcesses);

// The floor: a message of a send's size there and back between two threads.
void BM_SeqpacketPingPongOfASend(benchmark::State& state)
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
        state.SkipWithError("socketpair failed");
        return;
    }
    oz::unit::UniqueFd mine(fds[0]), theirs(fds[1]);
    const size_t size = oz::unit::Encode(oz::unit::MessageSend{}, 1).size();
    std::thread echo([fd = theirs.Get(), size] {
        std::vector<uint8_t> in(1024), out(size);
        while (::recv(fd, in.data(), in.size(), 0) > 0) ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
    });
    std::vector<uint8_t> request(size), answer(1024);
    for (auto _ : state) {
        ::send(mine.Get(), request.data(), request.size(), MSG_NOSIGNAL);
        benchmark::DoNotOptimize(::recv(mine.Get(), answer.data(), answer.size(), 0));
    }
    ::shutdown(mine.Get(), SHUT_RDWR);
    echo.join();
}
BENCHMARK(BM_SeqpacketPingPongOfASend);

std::vector<uint16_t> ScreenPattern()
{
    std::vector<uint16_t> pixels(static_cast<size_t>(oz::display::kScreenWidth) * oz::display::kScreenHeight);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
    return pixels;
}

void BM_ComposeFullScreen(benchmark::State& state)
{
    using namespace oz::display;
    const auto pixels = ScreenPattern();
    WindowLayer layer;
    layer.rect = kScreenRect;
    layer.image = {pixels.data(), kScreenWidth, kScreenHeight, kScreenWidth};
    Scene scene;
    scene.windows = std::span<const WindowLayer>(&layer, 1);
    Compositor compositor;
    for (auto _ : state) {
        compositor.DamageScreen();
        benchmark::DoNotOptimize(compositor.Compose(scene));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pixels.size() * 2));
}
BENCHMARK(BM_ComposeFullScreen);

void BM_MemcpyFullScreen(benchmark::State& state)
{
    const auto pixels = ScreenPattern();
    std::vector<uint16_t> frame(pixels.size());
    for (auto _ : state) {
        std::memcpy(frame.data(), pixels.data(), pixels.size() * 2);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pixels.size() * 2));
}
BENCHMARK(BM_MemcpyFullScreen);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_peer.reset();
    return 0;
}
