// A hostile program of the unit, for unitd's tests: booted by unitd, it asks the unit for what
// only the board's control side may ask, each on a connection of its own, and writes one line
// per request to "control-probe.txt" in the unit root: "NAME refused" or "NAME answered". It asks
// from three places: its own program connections, a grandchild that left its process group and
// session and whose parent ended first ("escaped NAME ..."), and unitctl run as the program's
// child ("unitctl ARGS status N"). Then it waits to be ended with the unit. The shutdown comes
// last, so that a unit that obeys it has answered everything else by then.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "oz/base/types.h"
#include "oz/unit/board_protocol.h"
#include "oz/unit/protocol.h"
#include "oz/unit/setting_layout.h"
#include "oz/unit/window_protocol.h"
#include "oztestunit.h"

extern char** environ;

namespace {

namespace unit = oz::unit;
using oz::test::RawClient;

std::filesystem::path Socket() { return std::getenv("OZ_UNIT_SOCKET"); }

// One request on a program connection of its own; true when the unit answered it as asked.
struct Probe {
    const char* name;
    std::function<bool(RawClient&)> ask;
};

template <class Reply, class Request>
Probe Answered(const char* name, Request request)
{
    return {name, [request](RawClient& c) {
                c.Call<Reply>(request);
                return true;
            }};
}

Probe TunerCode(const char* name, uint32_t code, unit::Bytes input)
{
    return {name, [code, input](RawClient& c) {
                const auto reply = c.Call<unit::DeviceReply>(unit::DeviceRequest{"DMB1:", code, input, 4096});
                return !(reply.result == 0 && reply.error == ERROR_ACCESS_DENIED);
            }};
}

std::vector<Probe> Probes()
{
    namespace b = unit::board;
    namespace settings = unit::settings;
    return {
        Answered<unit::FailInjectReply>("FailInject", unit::FailInject{settings::kDevice, settings::kWriteCode, 1, 0}),
        Answered<unit::LogReadReply>("LogRead", unit::LogRead{"", 0}),
        Answered<unit::TouchInjectReply>("TouchInject", unit::TouchInject{unit::kTouchDown, 400, 240}),
        Answered<unit::KeyComponentEventReply>("KeyComponentEvent", unit::KeyComponentEvent{0x2000, 0x790000}),
        Answered<unit::ClockAdvanceReply>("ClockAdvance", unit::ClockAdvance{60000}),
        Answered<unit::IdleWaitReply>("IdleWait", unit::IdleWait{0}),
        Answered<unit::ScreenshotReply>("Screenshot", unit::Screenshot{}),
        Answered<unit::WindowListReply>("WindowList", unit::WindowList{0}),
        Answered<unit::WindowWaitReply>("WindowWait", unit::WindowWait{"OzMain", 0, 0}),
        Answered<unit::BoardInputReply>("BoardInput", unit::BoardInput{b::kBoardGear, 0, 1}),
        Answered<unit::SoundSinkReadReply>("SoundSinkRead", unit::SoundSinkRead{1}),
        Answered<unit::SoundSamplesReadReply>("SoundSamplesRead", unit::SoundSamplesRead{0, 0, 1}),
        Answered<unit::VideoPlaneStampsReply>("VideoPlaneStamps", unit::VideoPlaneStamps{}),
        TunerCode("TunerAirText", b::kTunerAirText, {}),
        TunerCode("TunerAirLoad", b::kTunerAirLoad, {'/', 't', 'm', 'p'}),
        TunerCode("TunerSignal", b::kTunerSignal, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}),
        {"ControlHello",
         [](RawClient&) {
             RawClient control(Socket(), 2, unit::ClientKind::Control);
             return true;
         }},
    };
}

std::string Ask(const Probe& probe)
{
    try {
        RawClient client(Socket(), 1, unit::ClientKind::Program);
        return probe.ask(client) ? "answered" : "refused";
    } catch (const std::exception&) {
        return "refused";  // the connection was closed
    }
}

std::string AskAll(const std::string& prefix)
{
    std::string lines;
    for (const Probe& probe : Probes()) lines += prefix + probe.name + " " + Ask(probe) + "\n";
    return lines;
}

// The same requests from a grandchild in a session of its own, orphaned at once.
std::string AskEscaped()
{
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return "escaped pipe failed\n";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        ::setsid();
        const pid_t parent = ::getpid();
        if (::fork() == 0) {
            // Once its parent is gone it is no child of the program's any more.
            while (::getppid() == parent) ::usleep(1000);
            const std::string lines = AskAll("escaped ");
            (void)!::write(pipe[1], lines.data(), lines.size());
            ::_exit(0);
        }
        ::_exit(0);
    }
    ::close(pipe[1]);
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    std::string lines;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipe[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) lines.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipe[0]);
    return lines;
}

std::string RunUnitctl(const std::vector<std::string>& args)
{
    std::vector<std::string> all = {oz::test::UnitctlProgram().string(), "--socket", Socket().string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }
    posix_spawn_file_actions_destroy(&actions);
    std::string line = "unitctl";
    for (const auto& a : args) line += " " + a;
    return line + " status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "\n";
}

}  // namespace

int main()
{
    const char* root = std::getenv("OZ_UNIT_ROOT");
    if (!root || Socket().empty()) return 2;
    std::string report = AskEscaped();
    report += AskAll("");
    report += RunUnitctl({"gear", "on"});
    report += RunUnitctl({"fail", "TBT0:", std::to_string(unit::settings::kWriteCode), "on"});
    report += "Shutdown " + Ask(Answered<unit::ShutdownReply>("Shutdown", unit::Shutdown{})) + "\n";
    report += RunUnitctl({"shutdown"});
    const std::filesystem::path done = std::filesystem::path(root) / "control-probe.txt";
    const std::filesystem::path part = std::filesystem::path(root) / "control-probe.part";
    std::ofstream(part) << report;
    std::filesystem::rename(part, done);
    for (;;) ::pause();
}
