// unitd as a process: its socket and root, clients that misbehave, and how it stops.
#include <linux/sockios.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string_view>

#include "oz/unit/client.h"
#include "oz/unit/protocol.h"
#include "oz/unit/setting_layout.h"
#include "oz/unit/transport.h"
#include "oz/unitctl/command.h"
#include "oztestunit.h"
#include "wait_until.h"

namespace oz::unitd {
namespace {

using oz::test::TestUnit;

unit::UniqueFd Connect(const TestUnit& unit)
{
    int error = 0;
    auto fd = unit::ConnectTo(unit.Socket(), error);
    EXPECT_TRUE(fd) << error;
    return fd;
}

std::vector<uint8_t> HelloBytes(uint32_t id = 1)
{
    return unit::Encode(unit::Hello{unit::kProtocolVersion, static_cast<uint32_t>(::getpid()),
                                    static_cast<uint32_t>(unit::ClientKind::Control), 0},
                        id);
}

// True once unitd has closed the connection; replies that came first are skipped.
bool ClosedByServer(int fd, int timeoutMs = 30000)
{
    unit::Packet p;
    for (;;) {
        const auto r = unit::ReceivePacket(fd, p, true, timeoutMs);
        if (r == unit::IoResult::Closed) return true;
        if (r != unit::IoResult::Ok) return false;
    }
}

// A greeted connection of this process, or none when unitd would not have it.
unit::UniqueFd Greeted(const TestUnit& unit)
{
    auto fd = Connect(unit);
    unit::Packet reply;
    if (!fd || unit::SendPacket(fd.Get(), HelloBytes(), {}, true) != unit::IoResult::Ok ||
        unit::ReceivePacket(fd.Get(), reply, true, 30000) != unit::IoResult::Ok ||
        !unit::Decode<unit::HelloReply>(reply.bytes)) {
        return {};
    }
    return fd;
}

TEST(Unitd, LaysOutTheUnitRootAndAPrivateSocket)
{
    TestUnit unit;
    for (const char* folder : {"NAND Flash", "SDMMC Card", "이동식디스크", "Windows", ".board"}) {
        EXPECT_TRUE(std::filesystem::is_directory(unit.Root() / folder)) << folder;
    }
    struct stat st;
    ASSERT_EQ(::lstat(unit.Socket().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Unitd, KeepsMediaFoldersThatExistUnderAnotherCase)
{
    TestUnit unit;
    unit.Stop();
    std::filesystem::rename(unit.Root() / "NAND Flash", unit.Root() / "NAND FLASH");
    unit.Start();
    EXPECT_TRUE(std::filesystem::is_directory(unit.Root() / "NAND FLASH"));
    EXPECT_FALSE(std::filesystem::exists(unit.Root() / "NAND Flash"));
}

TEST(Unitd, ClientsThatSendGarbageAreDisconnectedWhileOthersAreServed)
{
    TestUnit unit;
    unit::CallStatus status;
    auto good = unit::UnitConnection::Open(unit.Socket(), unit::ClientKind::Program, status, 30000);
    ASSERT_EQ(status, unit::CallStatus::Ok);

    const auto withSize = [](std::vector<uint8_t> b) {
        unit::StoreU32(b.data(), static_cast<uint32_t>(b.size()));
        return b;
    };
    auto truncated = unit::Encode(unit::DeviceOpen{"TBT0:"}, 2);
    truncated.resize(truncated.size() - 2);
    auto badSize = unit::Encode(unit::Ping{}, 2);
    unit::StoreU32(badSize.data(), 4096);
    auto unknownKind = unit::Encode(unit::Ping{}, 2);
    unit::StoreU16(unknownKind.data() + 4, 0x7FFF);
    auto unknownFlag = unit::Encode(unit::Ping{}, 2);
    unit::StoreU16(unknownFlag.data() + 6, 0x4000);

    const struct {
        const char* what;
        bool hello;
        std::vector<uint8_t> bytes;
        bool descriptor = false;
    } cases[] = {
        {"bad size", true, badSize},
        {"unknown kind", true, unknownKind},
        {"unknown flag", true, unknownFlag},
        {"truncated payload", true, withSize(truncated)},
        {"shorter than a header", true, {1, 2, 3}},
        {"a request before hello", false, unit::Encode(unit::Ping{}, 1)},
        {"a second hello", true, HelloBytes(2)},
        {"a reply sent to unitd", true, unit::Encode(unit::Pong{}, 2)},
        {"a descriptor nobody asked for", true, unit::Encode(unit::Ping{}, 2), true},
        {"a hello of another version", false, unit::Encode(unit::Hello{99, 1, 2, 0}, 1)},
        {"a message larger than any message", true, std::vector<uint8_t>(unit::kMaxMessageSize + 1, 0)},
    };
    for (const auto& c : cases) {
        auto bad = Connect(unit);
        if (c.hello) {
            ASSERT_EQ(unit::SendPacket(bad.Get(), HelloBytes(), {}, true), unit::IoResult::Ok);
            unit::Packet reply;
            ASSERT_EQ(unit::ReceivePacket(bad.Get(), reply, true, 30000), unit::IoResult::Ok) << c.what;
        }
        const int fds[] = {STDERR_FILENO};
        const std::span<const int> descriptors = c.descriptor ? std::span<const int>(fds) : std::span<const int>();
        if (c.bytes.size() > unit::kMaxMessageSize) {
            ASSERT_EQ(::send(bad.Get(), c.bytes.data(), c.bytes.size(), 0), static_cast<ssize_t>(c.bytes.size()));
        } else {
            ASSERT_EQ(unit::SendPacket(bad.Get(), c.bytes, descriptors, true), unit::IoResult::Ok) << c.what;
        }
        EXPECT_TRUE(ClosedByServer(bad.Get())) << c.what;

        unit::Pong pong;
        EXPECT_EQ(good.Call(unit::Ping{}, pong, 30000), unit::CallStatus::Ok) << "after " << c.what;
    }
    const std::string log = unit.LogText();
    EXPECT_NE(log.find("disconnected client"), std::string::npos) << log;
    EXPECT_NE(log.find("a malformed"), std::string::npos) << log;
}

// Lines of unitd's log that contain `text`.
size_t LogLines(const TestUnit& unit, std::string_view text)
{
    std::istringstream log(unit.LogText());
    size_t count = 0;
    for (std::string line; std::getline(log, line);) count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

TEST(Unitd, ClientsDisconnectedWithoutEndDoNotFillTheLog)
{
    TestUnit unit;
    constexpr int kBroken = 1000;
    const std::vector<uint8_t> garbage = {1, 2, 3};
    for (int i = 0; i < kBroken; ++i) {
        auto bad = Connect(unit);
        ASSERT_EQ(unit::SendPacket(bad.Get(), HelloBytes(), {}, true), unit::IoResult::Ok);
        ASSERT_EQ(unit::SendPacket(bad.Get(), garbage, {}, true), unit::IoResult::Ok);
        ASSERT_TRUE(ClosedByServer(bad.Get()));
    }
    EXPECT_TRUE(unit.Control().Ping());
    // The first ones as they come, then a line now and then that counts them all.
    EXPECT_LT(LogLines(unit, "disconnected client"), 30u) << unit.LogText();
    EXPECT_NE(unit.LogText().find("(" + std::to_string(kBroken) + " disconnected so far)"), std::string::npos)
        << unit.LogText();
}

TEST(Unitd, AClientThatDoesNotReadItsRepliesDoesNotStopTheOthers)
{
    TestUnit unit;
    auto greedy = Connect(unit);
    ASSERT_EQ(unit::SendPacket(greedy.Get(), HelloBytes(), {}, true), unit::IoResult::Ok);
    // Requests whose replies are large, never read, until the socket takes no more.
    const auto record = unit::settings::BuildRecord(u"S", u"v", 4, 0, {});
    unit::DeviceRequest request{"TBT0:", unit::settings::kReadCode, *record,
                                static_cast<uint32_t>(unit::kMaxDeviceBuffer)};
    for (uint32_t id = 2; unit::SendPacket(greedy.Get(), unit::Encode(request, id), {}, false) == unit::IoResult::Ok;
         ++id) {}
    EXPECT_TRUE(unit.Control().Ping());
    EXPECT_TRUE(unit.Control().SetNumber(u"S", u"v", 3));
}

TEST(Unitd, RepliesThatFillAClientsSocketAllArriveInOrderOnceItReads)
{
    TestUnit unit;
    auto slow = Greeted(unit);
    ASSERT_TRUE(slow);
    // Far more replies than its socket holds, far fewer than unitd keeps for a client.
    constexpr uint32_t kPings = 3000;
    for (uint32_t id = 2; id < 2 + kPings; ++id) {
        ASSERT_EQ(unit::SendPacket(slow.Get(), unit::Encode(unit::Ping{}, id), {}, true), unit::IoResult::Ok);
    }
    // Others are served meanwhile.
    EXPECT_TRUE(unit.Control().Ping());
    unit::Packet reply;
    for (uint32_t id = 2; id < 2 + kPings; ++id) {
        ASSERT_EQ(unit::ReceivePacket(slow.Get(), reply, true, 30000), unit::IoResult::Ok) << "reply " << id;
        const auto header = unit::ReadHeader(reply.bytes);
        ASSERT_TRUE(header);
        ASSERT_EQ(header->id, id);
    }
    EXPECT_TRUE(unit.Control().Ping());
}

TEST(Unitd, RepliesTooSmallToFillTheLimitByTheirBytesStillCountByTheMemoryTheyTake)
{
    TestUnit unit;
    auto flood = Connect(unit);
    ASSERT_EQ(unit::SendPacket(flood.Get(), HelloBytes(), {}, true), unit::IoResult::Ok);
    unit::Packet reply;
    ASSERT_EQ(unit::ReceivePacket(flood.Get(), reply, true, 30000), unit::IoResult::Ok);
    // Pongs are a header alone: their bytes come to nine tenths of what a client may leave
    // unread, the memory they hold to several times that.
    const auto ping = unit::Encode(unit::Ping{}, 2);
    const size_t pings = 64 * unit::kMaxMessageSize / unit::Encode(unit::Pong{}, 2).size() * 9 / 10;
    for (size_t i = 0; i < pings; ++i) {
        if (unit::SendPacket(flood.Get(), ping, {}, true) != unit::IoResult::Ok) break;  // dropped already
    }
    size_t pongs = 0;
    while (pongs < pings && unit::ReceivePacket(flood.Get(), reply, true, 30000) == unit::IoResult::Ok) ++pongs;
    EXPECT_LT(pongs, pings) << "still connected after every pong";
    EXPECT_TRUE(unit.Control().Ping());
    EXPECT_NE(unit.LogText().find("it does not read what unitd sends"), std::string::npos) << unit.LogText();
}

// The most memory unitd has held so far (its peak resident set), in bytes.
size_t PeakMemory(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
    }
    return 0;
}

// Bytes this end sent that its peer has not read yet.
int Unsent(int fd)
{
    int bytes = 0;
    return ::ioctl(fd, SIOCOUTQ, &bytes) == 0 ? bytes : -1;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OZ_SERVER_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define OZ_SERVER_TEST_ASAN 1
#endif

TEST(Unitd, RepliesLeftUnreadByManyConnectionsTogetherStayWithinWhatTheUnitKeeps)
{
    TestUnit unit;
    const size_t before = PeakMemory(unit.Pid());
    ASSERT_GT(before, 0u);
    // Each connection asks for replies of 60 KiB, 6 MiB of them, and reads none: each stays
    // below what one client may leave unread, all together far beyond what the unit keeps.
    constexpr int kConnections = 32;
    const auto request = unit::Encode(unit::DeviceRequest{"XYZ9:", 1, unit::Bytes(unit::kMaxDeviceBuffer), 0}, 2);
    std::vector<unit::UniqueFd> readers;
    for (int i = 0; i < kConnections; ++i) {
        auto fd = Greeted(unit);
        ASSERT_TRUE(fd);
        for (int r = 0; r < 100; ++r) ASSERT_EQ(unit::SendPacket(fd.Get(), request, {}, true), unit::IoResult::Ok);
        readers.push_back(std::move(fd));
    }
    // unitd has read every request, and queued the replies of those it did not cut off.
    for (const auto& fd : readers) {
        ASSERT_TRUE(oz::test::WaitUntil([&] { return Unsent(fd.Get()) == 0; })) << "unitd reads no more";
    }
    EXPECT_TRUE(unit.Control().Ping());
    EXPECT_NO_THROW(oz::test::RawClient::OfAnotherProcess(unit.Socket(), 1).Sync());
#ifndef OZ_SERVER_TEST_ASAN
    // The sanitizer's allocator keeps what is freed in quarantine, so its peak says nothing of the
    // queues; there the cut-off connections and the log show the bound.
    const size_t grown = PeakMemory(unit.Pid()) - before;
    EXPECT_LT(grown, size_t{128} << 20) << "unitd grew by " << (grown >> 20) << " MiB";
#endif
    EXPECT_NE(unit.LogText().find("unread"), std::string::npos) << unit.LogText();
}

// The descriptors unitd has open.
size_t OpenDescriptors(pid_t pid)
{
    const auto folder = std::filesystem::path("/proc") / std::to_string(pid) / "fd";
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

int Unitctl(const TestUnit& unit, const std::string& command, std::string& err)
{
    const std::vector<std::string> args = {"--socket", unit.Socket().string(), command};
    std::ostringstream out, errors;
    const int status = unitctl::RunCommand(args, out, errors);
    err = errors.str();
    return status;
}

TEST(Unitd, AClientThatHoardsDescriptorsIsCutOffLongBeforeUnitdRunsOut)
{
    TestUnit unit;
    const size_t before = OpenDescriptors(unit.Pid());
    auto hoarder = Greeted(unit);
    ASSERT_TRUE(hoarder);
    // Every answer brings the overlay's descriptor along; none is read.
    const size_t asked = 3000;
    size_t sent = 0;
    for (uint32_t id = 2; sent < asked; ++id, ++sent) {
        if (unit::SendPacket(hoarder.Get(), unit::Encode(unit::OverlayMap{}, id), {}, true) != unit::IoResult::Ok)
            break;
    }
    EXPECT_TRUE(ClosedByServer(hoarder.Get()));
    EXPECT_TRUE(unit.Control().Ping());
    EXPECT_LT(OpenDescriptors(unit.Pid()), before + 32);
    EXPECT_NE(unit.LogText().find("descriptors"), std::string::npos) << unit.LogText();
}

TEST(Unitd, OutOfDescriptorsItRefusesNewcomersCleanlyAndTakesThemAgainLater)
{
    TestUnit unit;
    rlimit saved{};
    ASSERT_EQ(::prlimit(unit.Pid(), RLIMIT_NOFILE, nullptr, &saved), 0);
    const rlimit tight{OpenDescriptors(unit.Pid()) + 4, saved.rlim_max};
    ASSERT_EQ(::prlimit(unit.Pid(), RLIMIT_NOFILE, &tight, nullptr), 0);
    std::vector<unit::UniqueFd> crowd;
    for (int i = 0; i < 8; ++i) {
        if (auto fd = Greeted(unit)) crowd.push_back(std::move(fd));
    }
    EXPECT_LT(crowd.size(), 8u);
    std::string err;
    EXPECT_EQ(Unitctl(unit, "ping", err), 1) << err;
    EXPECT_NE(err.find("refused"), std::string::npos) << err;
    crowd.clear();
    ASSERT_EQ(::prlimit(unit.Pid(), RLIMIT_NOFILE, &saved, nullptr), 0);
    EXPECT_EQ(Unitctl(unit, "ping", err), 0) << err;
    EXPECT_NE(unit.LogText().find("out of descriptors"), std::string::npos) << unit.LogText();
}

TEST(Unitd, OneProcessCannotTakeEveryPlaceAndWhatItIsRefusedIsToldSo)
{
    TestUnit unit;
    std::vector<unit::UniqueFd> held;
    while (held.size() < 600) {
        auto fd = Greeted(unit);
        if (!fd) break;
        held.push_back(std::move(fd));
    }
    EXPECT_GE(held.size(), 32u) << "room for every thread of a program";
    EXPECT_LT(held.size(), 512u);
    std::string err;
    EXPECT_EQ(Unitctl(unit, "ping", err), 1) << err;
    EXPECT_NE(err.find("refused"), std::string::npos) << err;
    // Another program still gets in.
    auto other = oz::test::RawClient::OfAnotherProcess(unit.Socket(), 1);
    EXPECT_NO_THROW(other.Sync());
    held.clear();
}

// Greeted connections made by a child process that then ends, so that unitd counts them to a
// process of their own, as it would the connections of a program that forked.
std::vector<unit::UniqueFd> GreetedOfAnotherProcess(const TestUnit& unit, size_t count)
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return {};
    unit::UniqueFd mine(pair[0]), theirs(pair[1]);
    const pid_t child = ::fork();
    if (child < 0) return {};
    if (child == 0) {
        // Only what is safe after fork in a threaded process: connect, hand over, leave.
        const uint8_t byte = 1;
        for (size_t i = 0; i < count; ++i) {
            int error = 0;
            unit::UniqueFd connection = unit::ConnectTo(unit.Socket(), error);
            if (!connection) break;
            const int fd = connection.Get();
            unit::SendPacket(theirs.Get(), std::span<const uint8_t>(&byte, 1), std::span<const int>(&fd, 1), true);
        }
        ::_exit(0);
    }
    theirs.Reset();
    std::vector<unit::UniqueFd> greeted;
    unit::Packet packet;
    while (unit::ReceivePacket(mine.Get(), packet, true, 30000) == unit::IoResult::Ok && packet.fds.size() == 1) {
        unit::UniqueFd fd = std::move(packet.fds.front());
        unit::Packet reply;
        if (unit::SendPacket(fd.Get(), HelloBytes(), {}, true) == unit::IoResult::Ok &&
            unit::ReceivePacket(fd.Get(), reply, true, 30000) == unit::IoResult::Ok &&
            unit::Decode<unit::HelloReply>(reply.bytes)) {
            greeted.push_back(std::move(fd));
        }
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return greeted;
}

TEST(Unitd, ProgramsThatForkCannotTakeEveryPlaceFromUnitctlAndTheOtherPrograms)
{
    TestUnit unit;
    auto program = oz::test::RawClient::OfAnotherProcess(unit.Socket(), 1);
    // Processes that each take all one process may have, until the unit has no place left.
    std::vector<unit::UniqueFd> held;
    for (int process = 0; process < 9; ++process) {
        auto taken = GreetedOfAnotherProcess(unit, 64);
        for (auto& fd : taken) held.push_back(std::move(fd));
    }
    std::string err;
    EXPECT_EQ(Unitctl(unit, "ping", err), 0) << err;
    // A program that starts now gets in, and one that runs gets a place for its next thread.
    EXPECT_NO_THROW(oz::test::RawClient::OfAnotherProcess(unit.Socket(), 2).Sync());
    EXPECT_NO_THROW(program.Sync());
    EXPECT_TRUE(Greeted(unit)) << "a thread of this process";
    // What the forks gave up went from those that held the most.
    size_t closed = 0;
    for (const auto& fd : held) closed += ClosedByServer(fd.Get(), 0) ? 1 : 0;
    EXPECT_GE(closed, 3u);
}

TEST(Unitd, ConnectionsThatNeverSayHelloAreDroppedSoThatOthersGetIn)
{
    TestUnit unit(oz::test::TestUnitOptions{.helloTimeoutMs = 100});
    auto greeted = Connect(unit);
    ASSERT_EQ(unit::SendPacket(greeted.Get(), HelloBytes(), {}, true), unit::IoResult::Ok);
    unit::Packet reply;
    ASSERT_EQ(unit::ReceivePacket(greeted.Get(), reply, true, 30000), unit::IoResult::Ok);
    // Every place a client may have, and one more, taken by connections that say nothing.
    std::vector<unit::UniqueFd> silent;
    for (int i = 0; i < 512; ++i) silent.push_back(Connect(unit));
    for (const auto& fd : silent) ASSERT_TRUE(ClosedByServer(fd.Get()));
    EXPECT_TRUE(unit.Control().Ping());
    ASSERT_EQ(unit::SendPacket(greeted.Get(), unit::Encode(unit::Ping{}, 2), {}, true), unit::IoResult::Ok);
    ASSERT_EQ(unit::ReceivePacket(greeted.Get(), reply, true, 30000), unit::IoResult::Ok);
    EXPECT_TRUE(unit::Decode<unit::Pong>(reply.bytes)) << "a client that said hello stays";
    EXPECT_NE(unit.LogText().find("no hello within 100 ms"), std::string::npos) << unit.LogText();
}

TEST(Unitd, SigtermEndsItCleanlyAndRemovesTheSocket)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        TestUnit unit;
        EXPECT_EQ(unit.Terminate(signal), 0) << signal;
        EXPECT_FALSE(std::filesystem::exists(unit.Socket())) << signal;
        EXPECT_NE(unit.LogText().find("stopped"), std::string::npos) << unit.LogText();
    }
}

TEST(Unitd, AShutdownRequestEndsIt)
{
    TestUnit unit;
    unit.Stop();  // by the shutdown request
    EXPECT_FALSE(std::filesystem::exists(unit.Socket()));
    EXPECT_NE(unit.LogText().find("stopping: asked by"), std::string::npos) << unit.LogText();
    EXPECT_FALSE(unit.Control().Ping(1000));
}

// The probe is the unit's boot program: a program of the unit, and what it starts.
TEST(Unitd, OnlyTheControlSideDrivesTheUnitNeverAProgramOfItNorWhatThatStarts)
{
    oz::test::TestUnitOptions options;
    options.boot = "\\NAND Flash\\OzMain.exe";
    options.prepare = [](const std::filesystem::path& root) {
        oz::test::LayProgram(root, "\\NAND Flash\\OzMain.exe", OZ_CONTROL_PROBE);
    };
    TestUnit unit(options);
    const auto report = unit.Root() / "control-probe.txt";
    ASSERT_TRUE(test::WaitUntil([&] { return std::filesystem::exists(report) || !unit.Control().Ping(1000); },
                                {.limit = std::chrono::seconds(60)}))
        << unit.LogText();
    ASSERT_TRUE(unit.Control().Ping()) << "a program of the unit stopped it\n" << unit.LogText();
    std::ifstream in(report);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const char* const asked[] = {
        "FailInject",       "LogRead",      "TouchInject",  "KeyComponentEvent", "ClockAdvance",  "IdleWait",
        "Screenshot",       "WindowList",   "WindowWait",   "BoardInput",        "SoundSinkRead", "SoundSamplesRead",
        "VideoPlaneStamps", "TunerAirText", "TunerAirLoad", "TunerSignal",       "ControlHello"};
    std::vector<std::string> expected;
    for (const char* prefix : {"escaped ", ""}) {
        for (const char* name : asked) expected.push_back(std::string(prefix) + name + " refused");
    }
    // unitctl run by the program is refused at its hello (status 1).
    expected.push_back("unitctl gear on status 1");
    expected.push_back("unitctl fail TBT0: " + std::to_string(unit::settings::kWriteCode) + " on status 1");
    expected.push_back("Shutdown refused");
    expected.push_back("unitctl shutdown status 1");
    EXPECT_EQ(lines, expected);

    // Nothing it asked took effect, and the control side is served as before.
    const auto values = unit.Control().BoardState();
    const auto gear = std::find_if(values.begin(), values.end(), [](const auto& v) { return v.name == "line 93"; });
    EXPECT_TRUE(gear == values.end() || gear->value == 0) << "reverse gear";
    EXPECT_LT(unit.Control().ClockAdvance(0), 60000u);
    EXPECT_TRUE(unit.Control().SetNumber(u"OZSETUP", u"Volume", 7));
    EXPECT_EQ(unit.Control().GetNumber(u"OZSETUP", u"Volume"), 7u);
    const auto result = unit.Unitctl({"gear", "on"});
    EXPECT_EQ(result.status, 0) << result.err;
    // The log says why a program was cut off; past its first lines the drop log is thinned, so the
    // later refusals (the shutdown among them) show in the probe's report and the unit still
    // running, not each in the log.
    EXPECT_NE(unit.LogText().find("a request of the control side from a program of the unit: FailInject"),
              std::string::npos)
        << unit.LogText();
}

TEST(Unitd, ASecondUnitOnTheSameSocketIsRefused)
{
    TestUnit unit;
    const auto result = oz::test::RunProgram(oz::test::UnitdProgram(),
                                             {"--root", unit.Root().string(), "--socket", unit.Socket().string()});
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err.find("another server is listening"), std::string::npos) << result.err;
    EXPECT_TRUE(unit.Control().Ping());
}

TEST(Unitd, ACorruptStoreIsKeptAsideAndTheUnitStartsOnDefaults)
{
    TestUnit unit;
    ASSERT_TRUE(unit.Control().SetNumber(u"OzSetup", u"Volume", 5));
    unit.Stop();
    // A store cut short; the journal of its writes goes aside with it.
    std::ofstream(unit.BoardFolder() / "settings.store") << "oz-settings 1\n[\"OzSetup\"]\n\"Volume\"=dword:000";
    unit.Start();
    EXPECT_EQ(unit.Control().GetNumber(u"OZSETUP", u"Volume"), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(unit.BoardFolder() / "settings.corrupt-1"));
    EXPECT_TRUE(std::filesystem::exists(unit.BoardFolder() / "settings.corrupt-2"));
    EXPECT_NE(unit.LogText().find("is corrupt"), std::string::npos) << unit.LogText();
    EXPECT_TRUE(unit.Control().SetNumber(u"OzSetup", u"Volume", 6));
    EXPECT_EQ(unit.Control().GetNumber(u"OZSETUP", u"Volume"), 6u);
}

TEST(Unitd, BadCommandLinesAreRefused)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--root"},
                                                 {"--bogus"},
                                                 {"--root", "/tmp", "extra"},
                                                 {"--hello-timeout", "0"},
                                                 {"--hello-timeout", "5s"},
                                                 {"--hello-timeout"}}) {
        const auto result = oz::test::RunProgram(oz::test::UnitdProgram(), args);
        EXPECT_EQ(result.status, 2) << args[0];
        EXPECT_NE(result.err.find("usage"), std::string::npos);
    }
}

}  // namespace
}  // namespace oz::unitd
