// The window system's costs, each beside its floor in the same run:
// - a SendMessage to another process's window (program -> unitd -> program -> unitd -> program)
//   against the same four hops between plain processes: a send's bytes through a relay process to
//   an echo process and the answer's bytes back (goal: within 1.5 x), and against a
//   SOCK_SEQPACKET ping-pong of a message of the same size between two threads;
// - composing the whole screen from one full-screen window against a memcpy of its bytes (goal:
//   within 4 x), and the same with every plane at work.
// - another client's ping while one or eight clients ask for costly work without waiting for
//   the answers (screenshots; titles looked up among 4000 windows; hit tests through 400 regions
//   of 4096 rectangles; broadcasts, window lists, registrations that learn every name, regions set
//   and surfaces flushed over and over), and while 64 waits for windows are pending, beside the
//   same ping on a quiet unit (goal: the 95th percentile within 20 ms under every flood).
// Each ratio is printed after the table, from the times of this one run.
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "oz/display/compositor.h"
#include "oz/display/pixel_format.h"
#include "oz/unit/client.h"
#include "oz/unit/transport.h"
#include "oz/unit/window_protocol.h"
#include "oztestunit.h"
#include "ozuser.h"

extern char** environ;

namespace {

// The unit and the peer process, made on first use and ended before main returns.
struct Peer {
    std::unique_ptr<oz::test::TestUnit> unit;
    pid_t pid = 0;
    HWND window = nullptr;

    Peer()
    {
        unit = std::make_unique<oz::test::TestUnit>(oz::test::TestUnitOptions{.manualClock = false});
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

// The floor of a send's four hops: this process -> relay -> echo -> relay -> this process, each
// a plain process of the benchmark on sockets of the kind unitd uses, with the bytes of a send
// going out and those of its result coming back.
void BM_RelayPingPongOfASend(benchmark::State& state)
{
    int toRelay[2], relayToEcho[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, toRelay) != 0) {
        state.SkipWithError("socketpair failed");
        return;
    }
    oz::unit::UniqueFd mine(toRelay[0]), relaySide(toRelay[1]);
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, relayToEcho) != 0) {
        state.SkipWithError("socketpair failed");
        return;
    }
    oz::unit::UniqueFd relayPeerSide(relayToEcho[0]), echoSide(relayToEcho[1]);
    const size_t requestSize = oz::unit::Encode(oz::unit::MessageSend{}, 1).size();
    const std::string answerSize = std::to_string(oz::unit::Encode(oz::unit::MessageSendResult{}, 1).size());
    const auto spawn = [](std::vector<std::string> args, std::vector<int> fds) {
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        for (size_t i = 0; i < fds.size(); ++i)
            ::posix_spawn_file_actions_adddup2(&actions, fds[i], 3 + static_cast<int>(i));
        std::string program = OZ_BENCH_PEER;
        std::vector<char*> argv{program.data()};
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = 0;
        ::posix_spawn_file_actions_destroy(&actions);
        return pid;
    };
    const pid_t relay = spawn({"relay"}, {relaySide.Get(), relayPeerSide.Get()});
    const pid_t echo = spawn({"echo", answerSize}, {echoSide.Get()});
    relaySide.Reset();
    relayPeerSide.Reset();
    echoSide.Reset();
    std::vector<uint8_t> request(requestSize), answer(1024);
    if (relay > 0 && echo > 0) {
        for (auto _ : state) {
            if (::send(mine.Get(), request.data(), request.size(), MSG_NOSIGNAL) < 0 ||
                ::recv(mine.Get(), answer.data(), answer.size(), 0) <= 0) {
                state.SkipWithError("the relay is gone");
                break;
            }
        }
    } else {
        state.SkipWithError("cannot start the relay");
    }
    mine.Reset();
    for (const pid_t pid : {relay, echo}) {
        int status = 0;
        if (pid > 0) ::waitpid(pid, &status, 0);
    }
}
BENCHMARK(BM_RelayPingPongOfASend);

std::vector<uint16_t> ScreenPattern()
{
    std::vector<uint16_t> pixels(static_cast<size_t>(oz::display::kScreenWidth) * oz::display::kScreenHeight);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
    return pixels;
}

// Composes the whole screen of a scene whose one full-screen window shows `window`, once per
// iteration.
void ComposeScreens(benchmark::State& state, const std::vector<uint16_t>& window, oz::display::Scene scene)
{
    using namespace oz::display;
    WindowLayer layer;
    layer.rect = kScreenRect;
    layer.image = {window.data(), kScreenWidth, kScreenHeight, kScreenWidth};
    scene.windows = std::span<const WindowLayer>(&layer, 1);
    Compositor compositor;
    for (auto _ : state) {
        compositor.DamageScreen();
        benchmark::DoNotOptimize(compositor.Compose(scene));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(window.size() * 2));
}

void BM_ComposeFullScreen(benchmark::State& state) { ComposeScreens(state, ScreenPattern(), {}); }
BENCHMARK(BM_ComposeFullScreen);

// Every plane at work, as while a video plays with subtitles: a full-screen window whose middle is
// a colour-key hole onto the video, the overlay's subtitle band (mostly transparent) and a dimmed
// backlight.
void BM_ComposeThreePlanes(benchmark::State& state)
{
    using namespace oz::display;
    auto window = ScreenPattern();
    for (int y = 60; y < 420; ++y) std::fill_n(window.begin() + y * kScreenWidth + 40, 720, kColourKey);
    const auto video = ScreenPattern();
    const Rect band{0, 380, kScreenWidth, 100};
    std::vector<uint16_t> subtitles(static_cast<size_t>(band.width) * band.height, 0);
    for (int y = 30; y < 70; ++y)
        for (int x = 100; x < 700; ++x)
            if ((x / 3 + y / 4) % 3 == 0) subtitles[static_cast<size_t>(y) * band.width + x] = 0x7FFF;
    Scene scene;
    scene.video = {true, video.data(), kScreenWidth};
    scene.overlay = {true, band, subtitles.data(), band.width};
    scene.backlight = 200;
    ComposeScreens(state, window, scene);
}
BENCHMARK(BM_ComposeThreePlanes);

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

// Pings the unit once per iteration, a millisecond apart so that the pings spread over many
// screenshots, and keeps the 95th percentile of the round trips (the time is the pings' alone).
void Pings(benchmark::State& state)
{
    oz::unit::CallStatus status;
    auto connection = oz::unit::UnitConnection::Open(ThePeer().unit->Socket(), oz::unit::ClientKind::Control, status);
    if (status != oz::unit::CallStatus::Ok) {
        state.SkipWithError("cannot connect");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        oz::unit::Pong pong;
        if (connection.Call(oz::unit::Ping{}, pong) != oz::unit::CallStatus::Ok) {
            state.SkipWithError("no pong");
            break;
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        ms.push_back(took.count() * 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
}

void BM_PingOnAQuietUnit(benchmark::State& state) { Pings(state); }
BENCHMARK(BM_PingOnAQuietUnit)->Iterations(300)->UseManualTime();

// ---- Another client's ping while others flood the unit with costly requests ----

using oz::test::RawClient;

// What the costly requests work on, made once: 4000 hidden top-level windows with titles of their
// own, and 400 small visible windows at the top left whose regions of 4096 rectangles each hold
// nothing there, so that a hit test looks at every rectangle. A thread reads what they are sent.
struct Crowd {
    static constexpr int kTitled = 4000;
    static constexpr int kShaped = 400;
    std::unique_ptr<RawClient> titled;
    std::unique_ptr<RawClient> shaped;
    std::atomic<bool> stop{false};
    std::thread reader;

    Crowd()
    {
        const auto& socket = ThePeer().unit->Socket();
        // Of processes of their own: one process has at most 4096 windows.
        titled = std::make_unique<RawClient>(RawClient::OfAnotherProcess(socket, 7001));
        for (int i = 0; i < kTitled; ++i) {
            titled->Call<oz::unit::WindowCreateReply>(
                oz::unit::WindowCreate{"Crowd", "w" + std::to_string(i), 0, 0, 0, 0, 0, 0, 0, 0, 0});
        }
        shaped = std::make_unique<RawClient>(RawClient::OfAnotherProcess(socket, 7002));
        std::vector<oz::unit::Rect> nowhere;
        for (int i = 0; i < 4096; ++i) nowhere.push_back({1000 + i, 1000, 1, 1});
        for (int i = 0; i < kShaped; ++i) {
            const auto created = shaped->Call<oz::unit::WindowCreateReply>(
                oz::unit::WindowCreate{"Crowd", "", oz::unit::kStyleVisible, 0, 0, 0, 0, 0, 0, 4, 4});
            shaped->Call<oz::unit::WindowSetRegionReply>(oz::unit::WindowSetRegion{created.state.hwnd, 1, nowhere});
        }
        shaped->DropEvents();
        titled->DropEvents();
        reader = std::thread([this] {
            oz::unit::Packet packet;
            while (!stop) {
                oz::unit::ReceivePacket(titled->Fd(), packet, true, 50);
                while (oz::unit::ReceivePacket(shaped->Fd(), packet, true, 0) == oz::unit::IoResult::Ok) {}
            }
        });
    }
    ~Crowd()
    {
        stop = true;
        reader.join();
    }
};

std::unique_ptr<Crowd> g_crowd;

Crowd& TheCrowd()
{
    if (!g_crowd) g_crowd = std::make_unique<Crowd>();
    return *g_crowd;
}

// One flooding connection's work: what it asks of unitd for each answer it waits for (the last
// packet is the one answered), and what it sets up first.
using Packets = std::vector<std::vector<uint8_t>>;
struct FloodKind {
    std::function<void(RawClient&)> prepare;
    std::function<Packets(RawClient&, uint32_t& id)> packets;
};

// `state.range(0)` connections each keep several answers asked for at all times, reading each
// as it comes, while another client pings.
void PingUnderAFlood(benchmark::State& state, const FloodKind& kind)
{
    TheCrowd();
    const int connections = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<RawClient>> floods;
    for (int i = 0; i < connections; ++i) {
        floods.push_back(std::make_unique<RawClient>(ThePeer().unit->Socket(), 8000 + static_cast<uint32_t>(i)));
        if (kind.prepare) kind.prepare(*floods.back());
        floods.back()->DropEvents();
    }
    std::atomic<bool> stop{false};
    std::atomic<int> answers{0};
    constexpr int kInFlight = 8;
    std::vector<std::thread> flooders;
    for (auto& flood : floods) {
        flooders.emplace_back([&, client = flood.get()] {
            uint32_t id = 1u << 20;
            const auto ask = [&] {
                for (const auto& packet : kind.packets(*client, id)) {
                    if (oz::unit::SendPacket(client->Fd(), packet, {}, true) != oz::unit::IoResult::Ok) return false;
                }
                return true;
            };
            for (int i = 0; i < kInFlight; ++i) ask();
            oz::unit::Packet answer;
            while (!stop && oz::unit::ReceivePacket(client->Fd(), answer, true, 30000) == oz::unit::IoResult::Ok) {
                const auto header = oz::unit::ReadHeader(answer.bytes);
                if (!header || oz::unit::KindDirection(header->kind) != oz::unit::Direction::Reply) continue;
                ++answers;
                if (!ask()) break;
            }
            stop = true;
        });
    }
    // The flood is on once answers come.
    while (answers < kInFlight && !stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Pings(state);
    state.counters["answers"] = answers.load();
    stop = true;
    for (auto& flood : floods) ::shutdown(flood->Fd(), SHUT_RDWR);
    for (auto& flooder : flooders) flooder.join();
}

template <class M>
FloodKind Asking(M request)
{
    return {{}, [request](RawClient&, uint32_t& id) { return Packets{oz::unit::Encode(request, id++)}; }};
}

void BM_PingUnderAScreenshotFlood(benchmark::State& state) { PingUnderAFlood(state, Asking(oz::unit::Screenshot{})); }
BENCHMARK(BM_PingUnderAScreenshotFlood)->Arg(1)->Arg(8)->Iterations(300)->UseManualTime();

// 7000 titles, none of which any window has, over the 4000 titled windows.
void BM_PingUnderAFindTitlesFlood(benchmark::State& state)
{
    oz::unit::WindowFindTitles request;
    for (int i = 0; i < 7000; ++i) request.titles.push_back({"t" + std::to_string(i)});
    PingUnderAFlood(state, Asking(request));
}
BENCHMARK(BM_PingUnderAFindTitlesFlood)->Arg(1)->Arg(8)->Iterations(300)->UseManualTime();

void BM_PingUnderAFindFlood(benchmark::State& state)
{
    PingUnderAFlood(state, Asking(oz::unit::WindowFind{1, "Nobody", 1, "nothing"}));
}
BENCHMARK(BM_PingUnderAFindFlood)->Arg(1)->Arg(8)->Iterations(300)->UseManualTime();

// A hit test that looks at 400 regions of 4096 rectangles.
void BM_PingUnderAHitTestFlood(benchmark::State& state)
{
    PingUnderAFlood(state, Asking(oz::unit::WindowAtPoint{1, 1}));
}
BENCHMARK(BM_PingUnderAHitTestFlood)->Arg(1)->Arg(8)->Iterations(300)->UseManualTime();

// A post to every top-level window, read by their thread as they come.
void BM_PingUnderABroadcastFlood(benchmark::State& state)
{
    PingUnderAFlood(state, Asking(oz::unit::MessagePost{oz::unit::kBroadcast, 0, 0x8001, 0, 0}));
}
BENCHMARK(BM_PingUnderABroadcastFlood)->Arg(1)->Arg(8)->Iterations(300)->UseManualTime();

void BM_PingUnderAListFlood(benchmark::State& state) { PingUnderAFlood(state, Asking(oz::unit::WindowChildren{0})); }
BENCHMARK(BM_PingUnderAListFlood)->Arg(1)->Arg(8)->Iterations(300)->UseManualTime();

void BM_PingUnderARegisterLearnFlood(benchmark::State& state)
{
    PingUnderAFlood(state, Asking(oz::unit::MessageRegisterLearn{"BenchFlood"}));
}
BENCHMARK(BM_PingUnderARegisterLearnFlood)->Arg(1)->Arg(8)->Iterations(300)->UseManualTime();

// A region of 4096 rectangles set on a window of its own again and again.
void BM_PingUnderARegionFlood(benchmark::State& state)
{
    auto window = std::make_shared<uint32_t>(0);
    std::vector<oz::unit::Rect> rects;
    for (int i = 0; i < 4096; ++i) rects.push_back({i % 64 * 12, i / 64 * 7, 11, 6});
    PingUnderAFlood(state, {[window](RawClient& client) {
                                *window = client
                                              .Call<oz::unit::WindowCreateReply>(oz::unit::WindowCreate{
                                                  "Flood", "", oz::unit::kStyleVisible, 0, 0, 0, 0, 0, 0, 800, 480})
                                              .state.hwnd;
                            },
                            [window, rects](RawClient&, uint32_t& id) {
                                return Packets{oz::unit::Encode(oz::unit::WindowSetRegion{*window, 1, rects}, id++)};
                            }});
}
BENCHMARK(BM_PingUnderARegionFlood)->Arg(1)->Arg(8)->Iterations(300)->UseManualTime();

// Flushes of a surface far larger than the screen, each naming its whole surface many times over,
// four at a time without waiting (a flush is not answered; a ping after them is).
void BM_PingUnderASurfaceFlushFlood(benchmark::State& state)
{
    constexpr int kSide = 1536;
    auto window = std::make_shared<uint32_t>(0);
    PingUnderAFlood(state, {[window](RawClient& client) {
                                *window = client
                                              .Call<oz::unit::WindowCreateReply>(oz::unit::WindowCreate{
                                                  "Flood", "", 0, 0, 0, 0, 0, 0, 0, kSide, kSide})
                                              .state.hwnd;
                            },
                            [window](RawClient&, uint32_t& id) {
                                const oz::unit::SurfaceFlush flush{
                                    *window, std::vector<oz::unit::Rect>(64, oz::unit::Rect{0, 0, kSide, kSide})};
                                Packets packets(4, oz::unit::Encode(flush, 0));
                                packets.push_back(oz::unit::Encode(oz::unit::Ping{}, id++));
                                return packets;
                            }});
}
BENCHMARK(BM_PingUnderASurfaceFlushFlood)->Arg(1)->Arg(8)->Iterations(300)->UseManualTime();

// 64 waits for windows that never come, each looked at again at every round of the loop.
void BM_PingWithWindowWaitsPending(benchmark::State& state)
{
    TheCrowd();
    RawClient waiter(ThePeer().unit->Socket(), 9000, oz::unit::ClientKind::Control);
    for (int i = 0; i < 64; ++i) waiter.Send(oz::unit::WindowWait{"never" + std::to_string(i), 0, 60000});
    waiter.Sync();
    Pings(state);
}
BENCHMARK(BM_PingWithWindowWaitsPending)->Iterations(300)->UseManualTime();

// Passes the runs on to the usual console table and keeps each benchmark's time per iteration,
// so that the ratios to the floors come from the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
            if (const auto p95 = run.counters.find("p95_ms"); p95 != run.counters.end())
                m_p95[run.benchmark_name()] = p95->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const std::pair<const char*, const char*> pairs[] = {
            {"BM_SendMessageAcrossProcesses", "BM_RelayPingPongOfASend"},
            {"BM_SendMessageAcrossProcesses", "BM_SeqpacketPingPongOfASend"},
            {"BM_ComposeFullScreen", "BM_MemcpyFullScreen"},
            {"BM_ComposeThreePlanes", "BM_MemcpyFullScreen"},
        };
        for (const auto& [name, floor] : pairs) {
            const auto it = m_times.find(name);
            const auto base = m_times.find(floor);
            if (it != m_times.end() && base != m_times.end() && base->second > 0)
                std::printf("%s / %s = %.2f x\n", name, floor, it->second / base->second);
        }
        for (const auto& [name, p95] : m_p95)
            std::printf("%s: ping p95 %.2f ms (goal under the flood: <= 20 ms)\n", name.c_str(), p95);
    }

private:
    std::map<std::string, double> m_times;
    std::map<std::string, double> m_p95;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_crowd.reset();
    g_peer.reset();
    return 0;
}
