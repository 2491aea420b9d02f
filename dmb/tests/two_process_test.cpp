// What two processes of the unit share through the library: the block that starts zeroed and
// goes with the last process, the scan that a killed scanner leaves, the graph mutex, the
// channel file that a saver killed at any moment leaves whole, and the guards of a process that
// moves to another unit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <variant>
#include <vector>

#include "Brodix.h"
#include "BrodixShared.h"
#include "brodix/ChannelTable.h"
#include "brodix/FicReport.h"
#include "oz/air/air.h"
#include "oztestunit.h"
#include "peer_process.h"

namespace {

using oz::test::PeerProcess;
namespace fs = std::filesystem;

oz::test::TestUnitOptions ManualClock()
{
    oz::test::TestUnitOptions options;
    return options;
}

class TwoProcessTest : public ::testing::Test {
protected:
    TwoProcessTest() : m_unit(ManualClock())
    {
        m_unit.UseInThisProcess();
        const auto loaded = m_unit.Unitctl({"air", "load", OZ_DEMO_AIR_DIR});
        EXPECT_EQ(loaded.status, 0) << loaded.err;
        fs::create_directories(FilePath().parent_path());
        std::ofstream(FilePath(), std::ios::binary) << std::string(brodix::kChannelFileBytes, '\0');
    }

    fs::path FilePath() const { return m_unit.Root() / "NAND Flash" / "dmb.chi"; }

    std::vector<std::byte> FileBytes() const
    {
        std::ifstream in(FilePath(), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        std::vector<std::byte> out(bytes.size());
        std::memcpy(out.data(), bytes.data(), bytes.size());
        return out;
    }

    // The demo air's scan written into the file as a save leaves it.
    void WriteDemoTable()
    {
        const auto air = std::get<oz::air::Air>(oz::air::LoadAir(OZ_DEMO_AIR_DIR));
        std::vector<brodix::EnsembleRecord> table(brodix::kUsedEnsembles);
        for (int i = 0; i < brodix::kUsedEnsembles; ++i) {
            table[i] = {};
            const oz::air::Ensemble* ensemble = air.AtBlock(i);
            brodix::ParseFicReport(
                oz::air::FicReport(ensemble, brodix::DmbFrequency(i), ensemble ? ensemble->level : 0), table[i]);
        }
        brodix::CrcTable crc;
        brodix::FillCrcTable(crc);
        auto file = FileBytes();
        std::span<std::byte, brodix::kChannelFileBytes> bytes(file.data(), brodix::kChannelFileBytes);
        std::span<const brodix::EnsembleRecord, brodix::kUsedEnsembles> records(table.data(), brodix::kUsedEnsembles);
        brodix::WriteCopy(bytes, brodix::kPrimaryOffset, crc, records);
        brodix::WriteCopy(bytes, brodix::kBackupOffset, crc, records);
        std::ofstream(FilePath(), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }

    fs::path Folder() const { return m_unit.Scratch(); }

    oz::test::TestUnit m_unit;
};

// The block is zero for the first process, shared while one has it, and zero again once the
// last one has gone. (This test process never attaches it.)
TEST_F(TwoProcessTest, TheSharedBlockLivesWithItsProcesses)
{
    WriteDemoTable();
    {
        PeerProcess first(OZ_WINDOW_PEER, Folder(), "first", {"report"});
        EXPECT_EQ(first.WaitForPrefix("count"), "count 0 index 0 scanning 0");
    }
    PeerProcess holder(OZ_WINDOW_PEER, Folder(), "holder", {"load-hold"});
    EXPECT_EQ(holder.WaitForPrefix("loaded"), "loaded 1");
    EXPECT_EQ(holder.WaitForPrefix("count"), "count 7 index 0 scanning 0");
    {
        PeerProcess beside(OZ_WINDOW_PEER, Folder(), "beside", {"report"});
        EXPECT_EQ(beside.WaitForPrefix("count"), "count 7 index 0 scanning 0");
    }
    holder.Kill();
    PeerProcess after(OZ_WINDOW_PEER, Folder(), "after", {"report"});
    EXPECT_EQ(after.WaitForPrefix("count"), "count 0 index 0 scanning 0");
}

// A scanner killed in the middle leaves no scan behind: the other process scans.
TEST_F(TwoProcessTest, AKilledScannerLetsTheOtherScan)
{
    PeerProcess scanner(OZ_WINDOW_PEER, Folder(), "scanner", {"scan"});
    ASSERT_EQ(scanner.WaitForPrefix("scanning"), "scanning");
    CBrodix receiver;
    receiver.InitTpegModule(nullptr, nullptr);
    EXPECT_FALSE(receiver.IsScanEnd());
    scanner.Kill();
    EXPECT_TRUE(receiver.IsScanEnd());
    receiver.ScanChannel(30);
    EXPECT_FALSE(receiver.IsScanEnd());
    while (!receiver.IsScanEnd()) m_unit.Control().ClockAdvance(50);
    EXPECT_EQ(receiver.GetScanIndex(), 21);
    EXPECT_EQ(receiver.GetScanCount(), 7);
    receiver.UninitTpegModule();
}

// StartDMBControl waits while another process holds the graph mutex and goes on when that
// process dies holding it.
TEST_F(TwoProcessTest, TheGraphMutexOfAKilledHolderIsTaken)
{
    PeerProcess holder(OZ_WINDOW_PEER, Folder(), "holder", {"hold-mutex"});
    ASSERT_EQ(holder.WaitForPrefix("held"), "held");
    CBrodix receiver;
    auto start = std::async(std::launch::async, [&] { return receiver.StartDMBControl(); });
    EXPECT_EQ(start.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    holder.Kill();
    EXPECT_EQ(start.get(), 1);
    EXPECT_EQ(receiver.StopDMBControl(), 1);
}

// A process that moves to another unit guards the table and follows the scan there with that
// unit's mutexes, not with those of the first unit it used them on.
TEST_F(TwoProcessTest, AProcessThatMovesUnitsUsesTheNewUnitsMutexes)
{
    {
        // A scan on the first unit takes both its scan and its table mutex.
        CBrodix receiver;
        receiver.InitTpegModule(nullptr, nullptr);
        receiver.ScanChannel(30);
        while (!receiver.IsScanEnd()) m_unit.Control().ClockAdvance(50);
        ASSERT_EQ(receiver.GetScanCount(), 7);
        receiver.UninitTpegModule();
    }
    oz::test::TestUnit next(ManualClock());
    next.UseInThisProcess();
    const auto loaded = next.Unitctl({"air", "load", OZ_DEMO_AIR_DIR});
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    {
        TableLock held;
        PeerProcess probe(OZ_WINDOW_PEER, next.Scratch(), "probe", {"try-table"});
        EXPECT_EQ(probe.WaitForPrefix("table"), "table busy");
    }
    PeerProcess scanner(OZ_WINDOW_PEER, next.Scratch(), "scanner", {"scan"});
    ASSERT_EQ(scanner.WaitForPrefix("scanning"), "scanning");
    CBrodix receiver;
    EXPECT_FALSE(receiver.IsScanEnd());
    scanner.Kill();
    EXPECT_TRUE(receiver.IsScanEnd());
}

// On a full flash a short channel file loads as a bad file and a save fails, each with the file
// left as it was: neither is ever a fault on a page the flash has no room for.
TEST_F(TwoProcessTest, AShortChannelFileOnAFullFlashLoadsAsBadAndFailsToSaveUntouched)
{
    PeerProcess peer(OZ_WINDOW_PEER, Folder(), "full", {"full-flash"});
    EXPECT_EQ(peer.Wait(), 0);
    const auto lines = peer.Lines();
    if (lines == std::vector<std::string>{"flash unavailable"}) GTEST_SKIP() << "no mount namespace may be made here";
    EXPECT_EQ(lines,
              (std::vector<std::string>{"flash full", "loaded 0", "file unchanged", "saved 0", "file unchanged"}));
}

// A saver killed at any moment leaves a file whose load gives one of its two tables whole.
TEST_F(TwoProcessTest, ASaverKilledAnywhereLeavesAWholeTable)
{
    brodix::CrcTable crc;
    brodix::FillCrcTable(crc);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        {
            PeerProcess saver(OZ_WINDOW_PEER, Folder(), "saver" + std::to_string(round), {"save-loop"});
            // Killed after a number of saves that differs from round to round.
            const std::string wanted = "saved " + std::to_string(1 + round * 3);
            ASSERT_EQ(saver.WaitFor([&](const std::string& line) { return line == wanted; }), wanted);
        }
        auto file = FileBytes();
        ASSERT_EQ(file.size(), brodix::kChannelFileBytes);
        std::vector<brodix::EnsembleRecord> table(brodix::kUsedEnsembles);
        ASSERT_EQ(brodix::ReadChannelFile(
                      std::span<const std::byte, brodix::kChannelFileBytes>(file.data(), file.size()), crc,
                      std::span<brodix::EnsembleRecord, brodix::kUsedEnsembles>(table.data(), brodix::kUsedEnsembles)),
                  1);
        const auto* bytes = reinterpret_cast<const unsigned char*>(table.data());
        const unsigned char fill = bytes[0];
        EXPECT_TRUE(fill == 0xA1 || fill == 0xB2);
        EXPECT_EQ(std::count(bytes, bytes + brodix::kTableBytes, fill), static_cast<long>(brodix::kTableBytes));
    }
}

}  // namespace
