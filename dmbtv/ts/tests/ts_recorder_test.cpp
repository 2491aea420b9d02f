// The DMB program's transport-stream test on a unit whose clock the test moves: a recording
// that wraps the ring several times is, to the last byte, what "HBT0:" delivered; a stop ends a
// read that waits; a failing port ends either side cleanly; a replay gives the port each packet
// with a good sync byte once and skips the rest, with its pauses.
#include <zlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>
#include <vector>

#include "TsRecorder.h"
#include "oz/unit/board_protocol.h"
#include "oztestunit.h"
#include "ts_air.h"
#include "wait_until.h"

namespace {

namespace b = oz::unit::board;
using oz::test::TestUnit;
using oz::test::TestUnitOptions;

// Three packets every four milliseconds.
constexpr uint32_t kKbps = 1128;
// A step of the unit clock while a test waits for the recorder's threads.
constexpr uint32_t kPumpMs = 50;

// A wait that pumps the clock looks again after each pump, with no pause of its own.
const oz::test::Patience kRealTime{.limit = std::chrono::seconds(60), .pause = std::chrono::milliseconds(1)};
const oz::test::Patience kPumped{.limit = std::chrono::seconds(60), .pause = {}};

std::vector<uint8_t> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TsRecorderTest : public ::testing::Test {
protected:
    TsRecorderTest() : m_unit(TestUnitOptions{}) { m_unit.UseInThisProcess(); }

    oz::test::TsAir Tune(uint32_t packets)
    {
        auto air = oz::test::LayTsAir(m_unit.Scratch() / "air", packets, kKbps);
        oz::test::TuneTsAir(m_unit.Control(), air);
        return air;
    }
    uint32_t Board(const char* name) { return m_unit.Control().BoardValue(name); }
    std::filesystem::path Recording() const { return m_unit.Root() / "NAND Flash" / "rec.ts"; }
    // A replay's start pauses on the caller's thread: the clock moves meanwhile.
    void StartReplay(CTsRecorder& recorder)
    {
        auto started = std::async(std::launch::async, [&] { recorder.ToggleReplay(); });
        ASSERT_TRUE(oz::test::WaitUntil(
            m_unit.Control(), kPumpMs,
            [&] { return started.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, kPumped))
            << "waited in vain for the replay to start";
    }

    TestUnit m_unit;
};

TEST_F(TsRecorderTest, ARecordingThatWrapsTheRingSeveralTimesIsWhatThePortDeliveredToTheLastByte)
{
    const auto air = Tune(1009);
    CTsRecorder recorder;
    recorder.ToggleRecord();
    EXPECT_TRUE(recorder.Recording());
    // 30004 ms at three packets in four: 22503 packets, four rings and more, and a last
    // write of three packets.
    for (int i = 0; i < 30; ++i) m_unit.Control().ClockAdvance(1000);
    m_unit.Control().ClockAdvance(4);
    constexpr int64_t kBytes = 22503 * int64_t{b::kTsPacketBytes};
    static_assert(kBytes > 4 * int64_t{CTsRecorder::kRingBytes});
    ASSERT_TRUE(oz::test::WaitUntil([&] { return recorder.PortBytes() == kBytes; }, kRealTime))
        << "waited in vain for the port's packets";
    recorder.ToggleRecord();
    EXPECT_FALSE(recorder.Recording());
    EXPECT_EQ(Board("ts packets out"), 22503u);
    EXPECT_EQ(recorder.FileBytes(), kBytes);
    const auto recorded = FileBytes(Recording());
    ASSERT_EQ(recorded.size(), static_cast<size_t>(kBytes));
    EXPECT_TRUE(recorded == oz::test::LoopedStream(air, recorded.size()));
    EXPECT_EQ(Board("ts recordings ended"), 1u);
}

TEST_F(TsRecorderTest, AStopWhileAReadWaitsEndsAtOnceWithEveryPacketReadInTheFile)
{
    const auto air = Tune(40);
    CTsRecorder recorder;
    recorder.ToggleRecord();
    m_unit.Control().ClockAdvance(4);
    ASSERT_TRUE(oz::test::WaitUntil([&] { return recorder.PortBytes() == 3 * int64_t{b::kTsPacketBytes}; }, kRealTime))
        << "waited in vain for three packets";
    // The reader waits for more, which the stopped clock never brings: only the stop ends it.
    recorder.ToggleRecord();
    EXPECT_FALSE(recorder.Recording());
    EXPECT_EQ(FileBytes(Recording()), oz::test::LoopedStream(air, 3 * b::kTsPacketBytes));
    ASSERT_TRUE(oz::test::WaitUntil([&] { return Board("ts streams") == 0; }, kRealTime))
        << "waited in vain for the port to be closed";
}

TEST_F(TsRecorderTest, AFailingPortEndsARecordingOrAReplayCleanly)
{
    // The port refuses to open: the recording ends by itself with an empty file.
    m_unit.Control().SetFailure("HBT0:", b::kTsStreamOpen, true);
    {
        CTsRecorder recorder;
        recorder.ToggleRecord();
        ASSERT_TRUE(oz::test::WaitUntil([&] { return !recorder.Recording(); }, kRealTime))
            << "waited in vain for the recording to end";
        EXPECT_EQ(recorder.PortBytes(), -1);
        recorder.ToggleRecord();  // a new start, which fails the same way
        ASSERT_TRUE(oz::test::WaitUntil([&] { return !recorder.Recording(); }, kRealTime))
            << "waited in vain for the second recording to end";
        EXPECT_TRUE(std::filesystem::exists(Recording()));
        EXPECT_EQ(std::filesystem::file_size(Recording()), 0u);

        StartReplay(recorder);
        ASSERT_TRUE(oz::test::WaitUntil([&] { return !recorder.Replaying(); }, kRealTime))
            << "waited in vain for the replay to end";
        EXPECT_EQ(recorder.BlocksSent(), -1);
    }
    m_unit.Control().SetFailure("HBT0:", b::kTsStreamOpen, false);

    // The port goes while a recording runs: what was read is in the file all the same.
    const auto air = Tune(40);
    CTsRecorder recorder;
    recorder.ToggleRecord();
    m_unit.Control().ClockAdvance(400);
    ASSERT_TRUE(
        oz::test::WaitUntil([&] { return recorder.PortBytes() == 300 * int64_t{b::kTsPacketBytes}; }, kRealTime))
        << "waited in vain for 300 packets";
    m_unit.Kill();
    ASSERT_TRUE(oz::test::WaitUntil(
        [&] { return !recorder.Recording() && recorder.FileBytes() == recorder.PortBytes(); }, kRealTime))
        << "waited in vain for the recording to end with every packet written";
    EXPECT_EQ(FileBytes(Recording()), oz::test::LoopedStream(air, 300 * b::kTsPacketBytes));
}

class TsReplayTest : public TsRecorderTest {
protected:
    // Ten good packets among three bad ones, and a packet cut off at the end.
    TsReplayTest()
    {
        const auto air = oz::test::LayTsAir(m_unit.Scratch() / "air", 10, kKbps);
        m_good = air.stream;
        std::vector<uint8_t> file;
        for (size_t i = 0; i < 10; ++i) {
            const auto packet = m_good.begin() + static_cast<ptrdiff_t>(i * b::kTsPacketBytes);
            file.insert(file.end(), packet, packet + b::kTsPacketBytes);
            if (i % 3 == 1) {
                std::vector<uint8_t> bad(b::kTsPacketBytes, 0x47);
                bad[0] = static_cast<uint8_t>(0x50 + i);  // never the sync byte
                file.insert(file.end(), bad.begin(), bad.end());
            }
        }
        file.insert(file.end(), {0x47, 1, 2, 3, 4, 5});
        std::ofstream(Recording(), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }

    std::vector<uint8_t> m_good;
};

TEST_F(TsReplayTest, AReplayGivesThePortEachGoodPacketOnceAndSkipsTheRestBetweenItsPauses)
{
    CTsRecorder recorder;
    const uint64_t before = m_unit.Control().ClockAdvance(0);
    StartReplay(recorder);
    EXPECT_GE(m_unit.Control().ClockAdvance(0), before + CTsRecorder::kReplayPauseMs);
    EXPECT_TRUE(recorder.Replaying());
    ASSERT_TRUE(oz::test::WaitUntil(
        m_unit.Control(), kPumpMs, [&] { return Board("ts packets in") == 10; }, kPumped))
        << "waited in vain for ten packets";
    const uint64_t sent = m_unit.Control().ClockAdvance(0);
    ASSERT_TRUE(oz::test::WaitUntil(
        m_unit.Control(), kPumpMs, [&] { return !recorder.Replaying(); }, kPumped))
        << "waited in vain for the replay's end";
    EXPECT_GE(m_unit.Control().ClockAdvance(0), sent + CTsRecorder::kReplayPauseMs - 4 * kPumpMs);
    EXPECT_EQ(Board("ts packets in"), 10u);
    EXPECT_EQ(Board("ts bad packets"), 0u);
    EXPECT_EQ(Board("ts crc in"), static_cast<uint32_t>(::crc32(0, m_good.data(), static_cast<uInt>(m_good.size()))));
    EXPECT_EQ(recorder.BlocksSent(), 3);  // 4, 4 and the last 2
    EXPECT_EQ(recorder.PacketsSkipped(), 4);
}

TEST_F(TsReplayTest, AStopEndsTheReplaysClosingPause)
{
    CTsRecorder recorder;
    StartReplay(recorder);
    ASSERT_TRUE(oz::test::WaitUntil(
        m_unit.Control(), kPumpMs, [&] { return Board("ts packets in") == 10; }, kPumped))
        << "waited in vain for ten packets";
    // The clock stands still: the pause would never end by itself.
    recorder.ToggleReplay();
    EXPECT_FALSE(recorder.Replaying());
    ASSERT_TRUE(oz::test::WaitUntil([&] { return Board("ts streams") == 0; }, kRealTime))
        << "waited in vain for the port to be closed";
}

}  // namespace
