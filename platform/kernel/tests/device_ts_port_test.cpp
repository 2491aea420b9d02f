// The transport-stream port "HBT0:" through ReadFile and WriteFile on a device handle: the tuned
// service's packets, looped and paced on the unit clock; whole-packet writes, sync-checked and
// counted by the board; a read that waits ends with its handle or with the unit.
#include <sys/syscall.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "oz/unit/board_protocol.h"
#include "ozkernel.h"
#include "oztestunit.h"
#include "ts_air.h"
#include "wait_until.h"

namespace {

namespace b = oz::unit::board;
using oz::test::TestUnit;
using oz::test::TestUnitOptions;

// 1128 kbit/s is three packets every four milliseconds.
constexpr uint32_t kKbps = 1128;

// Tests the HBT0: port, each test with a fresh TestUnit from the TsPortTest fixture, reading board
// counters by name through Board. Reads follow the unit's own clock, moved on with ClockAdvance,
// so packet counts follow from the bit rate rather than from real time; kRealTime bounds only the
// waits for the unit to catch up. PendingRead runs a ReadFile on its own thread, and Sleeping lets
// a test know that read is blocked before acting on it.
HANDLE OpenPort(DWORD access = GENERIC_READ | GENERIC_WRITE)
{
    return CreateFile(u"HBT0:", access, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

// Real-time waits poll every millisecond and give up after 20 seconds.
const oz::test::Patience kRealTime{.limit = std::chrono::seconds(20), .pause = std::chrono::milliseconds(1)};

// True while thread `tid` of this process sleeps in the kernel (a read waiting for packets).
bool Sleeping(pid_t tid)
{
    // The state field follows the last ')' and a space; rfind is used because the thread's name in
    // parentheses may itself contain ')'.
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    // Only 'S', an interruptible sleep, counts as waiting.
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S';
}

// A ReadFile on another thread, and the means to know it waits.
struct PendingRead {
    // Set on the reading thread before ReadFile, so a nonzero tid means the thread exists but not
    // yet that it waits.
    std::atomic<pid_t> tid{0};
    // 3008 bytes: room for sixteen 188-byte packets.
    std::vector<uint8_t> buffer = std::vector<uint8_t>(3008);
    // Starts at 99 so that a read answering 0 bytes shows.
    DWORD got = 99;
    DWORD error = 0;
    std::future<BOOL> result;

    explicit PendingRead(HANDLE port)
    {
        // The future's destructor waits for the read, so a PendingRead whose read never ends holds
        // the test up.
        result = std::async(std::launch::async, [this, port] {
            tid = static_cast<pid_t>(::syscall(SYS_gettid));
            const BOOL ok = ReadFile(port, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr);
            // Read on the reading thread, since the last error belongs to the thread; the future's
            // get makes it visible to the test.
            error = GetLastError();
            return ok;
        });
    }
    void WaitUntilWaiting()
    {
        ASSERT_TRUE(oz::test::WaitUntil([&] { return tid != 0 && Sleeping(tid); }, kRealTime))
            << "waited in vain for the read to wait";
    }
};

class TsPortTest : public ::testing::Test {
protected:
    TsPortTest() : m_unit(TestUnitOptions{}) { m_unit.UseInThisProcess(); }

    // Reads the named board counter through the unit's control connection.
    uint32_t Board(const char* name) { return m_unit.Control().BoardValue(name); }

    TestUnit m_unit;
};

TEST_F(TsPortTest, ReadsGiveTheTunedServicesPacketsWholeAndLoopedAtItsBitRate)
{
    const auto air = oz::test::LayTsAir(m_unit.Scratch() / "air", 40, kKbps);
    oz::test::TuneTsAir(m_unit.Control(), air);
    HANDLE port = OpenPort();
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    std::vector<uint8_t> buffer(3008);
    DWORD got = 0;
    SetLastError(0);
    // A buffer too small for one whole packet is refused with ERROR_INSUFFICIENT_BUFFER.
    EXPECT_FALSE(ReadFile(port, buffer.data(), 100, &got, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    // 400 ms: 300 packets, the 40 of the stream seven times and a half.
    m_unit.Control().ClockAdvance(400);
    std::vector<uint8_t> received;
    // Buffers that hold no whole number of packets get whole packets all the same.
    const DWORD sizes[] = {3008, 500, 188, 1000};
    for (size_t i = 0; received.size() < 300 * b::kTsPacketBytes; ++i) {
        // Sizes cycle through 3008, 500, 188 and 1000, cut to the bytes still wanted.
        const DWORD size = std::min<DWORD>(sizes[i % 4], static_cast<DWORD>(300 * b::kTsPacketBytes - received.size()));
        // Never below 188, so the last read can still take one packet.
        ASSERT_TRUE(ReadFile(port, buffer.data(), std::max<DWORD>(size, 188), &got, nullptr));
        ASSERT_GT(got, 0u);
        ASSERT_EQ(got % b::kTsPacketBytes, 0u);
        received.insert(received.end(), buffer.begin(), buffer.begin() + got);
    }
    // The 40-packet stream repeated from its start, as long as what was read.
    EXPECT_EQ(received, oz::test::LoopedStream(air, received.size()));
    EXPECT_EQ(Board("ts packets out"), 300u);
    EXPECT_EQ(Board("ts streams"), 1u);
    EXPECT_TRUE(CloseHandle(port));
    // The stream count drops after the close on the unit's side, hence the wait.
    ASSERT_TRUE(oz::test::WaitUntil([&] { return Board("ts streams") == 0; }, kRealTime))
        << "waited in vain for the stream to close";
}

TEST_F(TsPortTest, WithNothingTunedAReadAnswersNoPacketsAfterASecond)
{
    HANDLE port = OpenPort(GENERIC_READ);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    PendingRead read(port);
    read.WaitUntilWaiting();
    // One second of unit clock ends the waiting read with success and zero bytes.
    m_unit.Control().ClockAdvance(1000);
    EXPECT_TRUE(read.result.get());
    EXPECT_EQ(read.got, 0u);
    EXPECT_TRUE(CloseHandle(port));
}

TEST_F(TsPortTest, AReadThatWaitsEndsWhenItsHandleClosesOrTheUnitGoes)
{
    HANDLE closed = OpenPort(GENERIC_READ);
    HANDLE orphaned = OpenPort(GENERIC_READ);
    ASSERT_NE(closed, INVALID_HANDLE_VALUE);
    ASSERT_NE(orphaned, INVALID_HANDLE_VALUE);
    PendingRead first(closed);
    first.WaitUntilWaiting();
    // Closing the handle under a waiting read ends it with ERROR_OPERATION_ABORTED.
    EXPECT_TRUE(CloseHandle(closed));
    EXPECT_FALSE(first.result.get());
    EXPECT_EQ(first.error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));

    PendingRead second(orphaned);
    second.WaitUntilWaiting();
    m_unit.Kill();
    // Killing the unit ends the other waiting read with ERROR_DEVICE_NOT_CONNECTED; its handle
    // must still be closed.
    EXPECT_FALSE(second.result.get());
    EXPECT_EQ(second.error, static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    CloseHandle(orphaned);
}

TEST_F(TsPortTest, WritesTakeWholePacketsWhichTheBoardChecksCountsAndSums)
{
    HANDLE port = OpenPort(GENERIC_WRITE);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    const auto packet = [](uint8_t sync, uint8_t fill) {
        std::vector<uint8_t> p(b::kTsPacketBytes, fill);
        p[0] = sync;
        return p;
    };
    struct Case {
        std::vector<std::vector<uint8_t>> packets;
        size_t extra;  // bytes beyond the packets
        bool accepted;
    };
    // A bad sync byte is still taken and counted as bad; an empty write passes; trailing partial
    // bytes, five packets in one write while four pass, and 100 bytes without a whole packet are
    // refused.
    const Case cases[] = {
        {{packet(0x47, 1), packet(0x47, 2), packet(0x47, 3), packet(0x47, 4)}, 0, true},
        {{packet(0x47, 5)}, 0, true},
        {{packet(0x47, 6), packet(0x00, 7), packet(0x48, 8)}, 0, true},
        {{}, 0, true},
        {{packet(0x47, 9)}, 12, false},
        {{packet(0x47, 10), packet(0x47, 11), packet(0x47, 12), packet(0x47, 13), packet(0x47, 14)}, 0, false},
        {{}, 100, false},
    };
    // crc32's starting value, to which every accepted write's bytes are added in order.
    uLong crc = ::crc32(0, nullptr, 0);
    uint32_t good = 0, bad = 0;
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        for (const auto& p : c.packets) bytes.insert(bytes.end(), p.begin(), p.end());
        bytes.resize(bytes.size() + c.extra, 0x47);
        DWORD written = 99;
        SetLastError(0);
        EXPECT_EQ(WriteFile(port, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != FALSE,
                  c.accepted)
            << bytes.size() << " bytes";
        // A refused write reports ERROR_INVALID_PARAMETER, writes nothing and adds nothing to the
        // counts or the sum.
        if (!c.accepted) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
            EXPECT_EQ(written, 0u);
            continue;
        }
        EXPECT_EQ(written, bytes.size());
        if (!bytes.empty()) crc = ::crc32(crc, bytes.data(), static_cast<uInt>(bytes.size()));
        // Across the cases this gives 6 good and 2 bad.
        for (const auto& p : c.packets) (p[0] == 0x47 ? good : bad) += 1;
    }
    // The board counts asynchronously, so the test waits until all 8 packets are seen.
    ASSERT_TRUE(
        oz::test::WaitUntil([&] { return Board("ts packets in") + Board("ts bad packets") == good + bad; }, kRealTime))
        << "waited in vain for the packets";
    EXPECT_EQ(Board("ts packets in"), good);
    EXPECT_EQ(Board("ts bad packets"), bad);
    EXPECT_EQ(Board("ts crc in"), static_cast<uint32_t>(crc));
    // A handle that only writes is given nothing to read.
    m_unit.Control().ClockAdvance(1000);
    EXPECT_EQ(Board("ts packets out"), 0u);
    const auto shown = m_unit.Unitctl({"board"});
    // The same count must also appear in unitctl's board listing.
    EXPECT_NE(shown.out.find("ts packets in: " + std::to_string(good) + "\n"), std::string::npos) << shown.out;
    EXPECT_TRUE(CloseHandle(port));
}

TEST_F(TsPortTest, TheEndOfARecordingIsCountedAndThePortsRequestsAreLoggedAndFailable)
{
    HANDLE port = OpenPort(GENERIC_READ);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    // The CreateFile above already logged the stream open, so the log below starts with it.
    EXPECT_TRUE(DeviceIoControl(port, b::kTsEndRecording, nullptr, 0, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(Board("ts recordings ended"), 1u);
    // An unknown code fails but is still logged.
    EXPECT_FALSE(DeviceIoControl(port, 0xE1002408, nullptr, 0, nullptr, 0, nullptr, nullptr));
    std::vector<uint32_t> codes;
    for (const auto& entry : m_unit.Control().Log("HBT0:")) codes.push_back(entry.code);
    EXPECT_EQ(codes, (std::vector<uint32_t>{b::kTsStreamOpen, b::kTsEndRecording, 0xE1002408}));

    m_unit.Control().SetFailure("HBT0:", b::kTsEndRecording, true);
    EXPECT_FALSE(DeviceIoControl(port, b::kTsEndRecording, nullptr, 0, nullptr, 0, nullptr, nullptr));
    // A failed end of recording leaves the count at 1.
    EXPECT_EQ(Board("ts recordings ended"), 1u);
    // With the trailing 1, the next open below fails with ERROR_GEN_FAILURE and the one after it
    // succeeds.
    m_unit.Control().SetFailure("HBT0:", b::kTsStreamOpen, true, 1);
    SetLastError(0);
    EXPECT_EQ(OpenPort(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
    HANDLE again = OpenPort();
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
    CloseHandle(port);

    // unitd keeps a descriptor per open handle, and a program has only so many of them.
    ASSERT_TRUE(oz::test::WaitUntil([&] { return Board("ts streams") == 0; }, kRealTime))
        << "waited in vain for the streams to close";
    std::vector<HANDLE> many;
    // Opens until one fails, stopping at 100 handles; with every earlier stream closed, eight
    // opens succeed and the ninth fails with ERROR_TOO_MANY_OPEN_FILES.
    for (HANDLE h; (h = OpenPort()) != INVALID_HANDLE_VALUE && many.size() < 100;) many.push_back(h);
    EXPECT_EQ(many.size(), 8u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_OPEN_FILES));
    for (HANDLE h : many) CloseHandle(h);
}

}  // namespace
