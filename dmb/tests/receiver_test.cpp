// The receiver in a test process on a headless unit with the demo air and a manual clock:
// the channel file through the unit's file system, the scan, tuning as the tuner's request log
// shows it, the monitor's signal, and the stored channel.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include "Brodix.h"
#include "DMBContext.h"
#include "brodix/ChannelTable.h"
#include "brodix/FicReport.h"
#include "oz/air/air.h"
#include "oztestunit.h"
#include "wait_until.h"

namespace {

using oz::test::TestUnit;
namespace fs = std::filesystem;

constexpr uint32_t kScanCode = 0xB900200C;
constexpr uint32_t kTuneCode = 0xB9002014;
constexpr uint32_t kSelectServiceCode = 0xB900201C;
constexpr uint32_t kSelectPacketCode = 0xB9002020;
constexpr const char* kChannelFile = "NAND Flash/dmb.chi";

// One owner per implementation object: a copy would delete it twice.
static_assert(!std::is_copy_constructible_v<CBrodix> && !std::is_copy_assignable_v<CBrodix>);

oz::test::TestUnitOptions ManualClock()
{
    oz::test::TestUnitOptions options;
    return options;
}

class ReceiverTest : public ::testing::Test {
protected:
    ReceiverTest() : m_unit(ManualClock())
    {
        m_unit.UseInThisProcess();
        const auto loaded = m_unit.Unitctl({"air", "load", OZ_DEMO_AIR_DIR});
        EXPECT_EQ(loaded.status, 0) << loaded.err;
    }

    fs::path FilePath() const { return m_unit.Root() / kChannelFile; }
    void LayChannelFile(size_t bytes)
    {
        fs::create_directories(FilePath().parent_path());
        std::ofstream(FilePath(), std::ios::binary) << std::string(bytes, '\0');
    }
    std::vector<char> FileBytes() const
    {
        std::ifstream in(FilePath(), std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    }

    // Runs `work` on a thread of its own and moves the unit clock until it has returned.
    template <typename Work>
    auto Advancing(Work work, uint32_t stepMs = 10)
    {
        auto done = std::async(std::launch::async, work);
        oz::test::WaitUntil([&] { return Returned(done); },
                            {.limit = {}, .pause = {}, .step = [&] { m_unit.Control().ClockAdvance(stepMs); }});
        return done.get();
    }

    // Moves the clock until `condition` holds.
    template <typename Condition>
    void AdvanceUntil(Condition condition, uint32_t stepMs = 10)
    {
        oz::test::WaitUntil(condition, {.limit = {}, .pause = std::chrono::microseconds(200), .step = [&] {
                                            m_unit.Control().ClockAdvance(stepMs);
                                        }});
    }

    // Whether `work` has returned, given a millisecond to.
    template <typename Result>
    static bool Returned(std::future<Result>& work)
    {
        return work.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready;
    }

    // A receiver that owns the tuner, as the shell's window has it.
    std::unique_ptr<CBrodix> Tuner()
    {
        auto receiver = std::make_unique<CBrodix>();
        receiver->InitTpegModule(nullptr, nullptr);
        return receiver;
    }

    void FullScan(CBrodix& receiver, unsigned long dwell = 30)
    {
        receiver.ScanChannel(dwell);
        AdvanceUntil([&] { return receiver.IsScanEnd(); });
    }

    size_t Logged(const std::vector<oz::unit::RequestLogEntry>& log, uint32_t code)
    {
        return static_cast<size_t>(
            std::count_if(log.begin(), log.end(), [&](const auto& e) { return e.code == code; }));
    }

    TestUnit m_unit;
};

// What a scan of block `index` of the demo air must leave in its record.
brodix::EnsembleRecord AirRecord(const oz::air::Air& air, int index)
{
    brodix::EnsembleRecord record{};
    const oz::air::Ensemble* ensemble = air.AtBlock(index);
    const auto report = oz::air::FicReport(ensemble, brodix::DmbFrequency(index), ensemble ? ensemble->level : 0);
    EXPECT_TRUE(brodix::ParseFicReport(report, record));
    return record;
}

// Every record of the table, compared through a save: the file holds the table byte for byte.
std::vector<brodix::EnsembleRecord> SavedTable(const std::vector<char>& file)
{
    std::vector<brodix::EnsembleRecord> table(brodix::kUsedEnsembles);
    std::memcpy(table.data(), file.data() + 4, brodix::kTableBytes);
    return table;
}

// ---- Channel table and file ----

TEST_F(ReceiverTest, AMissingFileIsNeitherLoadedNorCreated)
{
    CBrodix receiver;
    EXPECT_EQ(receiver.LoadChannelList(), 0);
    EXPECT_EQ(receiver.SaveChannelList(), 0);
    EXPECT_FALSE(fs::exists(FilePath()));
}

TEST_F(ReceiverTest, AShortFileGrowsAndLoadsBack)
{
    LayChannelFile(1000);
    auto receiver = Tuner();
    EXPECT_EQ(receiver->LoadChannelList(), 0);  // zeros match no CRC
    FullScan(*receiver);
    ASSERT_EQ(receiver->SaveChannelList(), 1);
    const auto file = FileBytes();
    ASSERT_EQ(file.size(), brodix::kChannelFileBytes);
    EXPECT_EQ(std::memcmp(file.data(), file.data() + brodix::kBackupOffset, 4 + brodix::kTableBytes), 0);

    // A second process's view: a fresh receiver loads what was saved.
    CBrodix other;
    EXPECT_EQ(other.LoadChannelList(), 1);
    EXPECT_EQ(other.ParseChannelInfo(), 1);
    EXPECT_EQ(other.GetCount(), 7);
    EXPECT_EQ(other.GetDMBCount(), 4);
}

// The file held open by another process (its load or save) is retried briefly: one that is
// let go meanwhile loads, one held for good gives 0.
TEST_F(ReceiverTest, AFileHeldElsewhereIsRetriedBriefly)
{
    LayChannelFile(brodix::kChannelFileBytes);
    auto receiver = Tuner();
    FullScan(*receiver);
    ASSERT_EQ(receiver->SaveChannelList(), 1);

    HANDLE holder =
        CreateFile(u"\\NAND Flash\\dmb.chi", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    auto load = std::async(std::launch::async, [&] { return receiver->LoadChannelList(); });
    // Let go after a fifth of the retry time, while a load that retries is still at it.
    const auto step = [&] { m_unit.Control().ClockAdvance(10); };
    oz::test::WaitUntil([&] { return Returned(load); }, {.limit = {}, .pause = {}, .looks = 21, .step = step});
    CloseHandle(holder);
    oz::test::WaitUntil([&] { return Returned(load); }, {.limit = {}, .pause = {}, .step = step});
    EXPECT_EQ(load.get(), 1);

    holder = CreateFile(u"\\NAND Flash\\dmb.chi", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(Advancing([&] { return receiver->LoadChannelList(); }), 0);
    CloseHandle(holder);
}

TEST_F(ReceiverTest, LabelsAndMarksOfTheList)
{
    auto receiver = Tuner();
    FullScan(*receiver);
    ASSERT_EQ(receiver->ParseChannelInfo(), 1);
    EXPECT_EQ(receiver->GetLabel(0), CString(u"누리 TV"));
    EXPECT_TRUE(receiver->GetTpegChannel(0));
    EXPECT_EQ(receiver->GetLabel(4), CString(u"누리 FM"));
    EXPECT_EQ(receiver->GetLabel(7), CString(u"누리 TPEG"));  // packet data after the radio
    EXPECT_EQ(receiver->GetLabel(9), CString());
    EXPECT_EQ(receiver->GetLabel(-1), CString());
    EXPECT_FALSE(receiver->GetTpegChannel(1000));
}

// The shared block is the unit's: a process that moves on to another unit (a test process does,
// one unit per case) finds that unit's table, not the list of the unit before.
TEST_F(ReceiverTest, AnotherUnitHasATableOfItsOwn)
{
    auto receiver = Tuner();
    FullScan(*receiver);
    ASSERT_EQ(receiver->ParseChannelInfo(), 1);
    ASSERT_EQ(receiver->GetCount(), 7);
    receiver.reset();
    TestUnit next(ManualClock());
    next.UseInThisProcess();
    EXPECT_EQ(CBrodix().GetCount(), 0);
}

// ---- Scan ----

TEST_F(ReceiverTest, AFullScanOfTheDemoAir)
{
    LayChannelFile(brodix::kChannelFileBytes);
    auto receiver = Tuner();
    receiver->ScanChannel(30);
    EXPECT_FALSE(receiver->IsScanEnd());
    EXPECT_EQ(receiver->GetScanIndex(), 0);
    AdvanceUntil([&] { return receiver->IsScanEnd(); });
    EXPECT_EQ(receiver->GetScanIndex(), 21);
    EXPECT_EQ(receiver->GetScanCount(), 7);
    EXPECT_EQ(receiver->GetScanEnsemble(), CString(u"솔빛미디어"));

    ASSERT_EQ(receiver->SaveChannelList(), 1);
    const auto air = std::get<oz::air::Air>(oz::air::LoadAir(OZ_DEMO_AIR_DIR));
    const auto table = SavedTable(FileBytes());
    for (int i = 0; i < brodix::kUsedEnsembles; ++i) {
        const auto expected = AirRecord(air, i);
        EXPECT_EQ(std::memcmp(&table[i], &expected, sizeof(expected)), 0) << "record " << i;
    }
}

// A frequency whose scan the driver fails stays zero; the scan goes on.
TEST_F(ReceiverTest, AFailedFrequencyStaysZero)
{
    LayChannelFile(brodix::kChannelFileBytes);
    auto receiver = Tuner();
    m_unit.Control().SetFailure("DMB1:", kScanCode, true, 0);
    receiver->ScanChannel(30);
    // Frequencies 0 to 2 fail as well (they carry nothing); 3 (8A) is the one that matters.
    AdvanceUntil([&] { return receiver->GetScanIndex() >= 4; });
    m_unit.Control().SetFailure("DMB1:", kScanCode, false);
    AdvanceUntil([&] { return receiver->IsScanEnd(); });
    ASSERT_EQ(receiver->SaveChannelList(), 1);
    const auto table = SavedTable(FileBytes());
    const brodix::EnsembleRecord zero{};
    EXPECT_EQ(std::memcmp(&table[3], &zero, sizeof(zero)), 0);
    EXPECT_NE(table[5].nFrequency, 0u);  // 8C was scanned
    EXPECT_EQ(receiver->GetScanCount(), 4);
}

// ScanEnd during frequency 5 returns after it and its dwell; the index ends at 22, and the
// stopped scan leaves the old list; a second ScanChannel while one runs changes nothing.
TEST_F(ReceiverTest, AStoppedScanKeepsTheOldList)
{
    auto receiver = Tuner();
    FullScan(*receiver);
    ASSERT_EQ(receiver->ParseChannelInfo(), 1);
    const CString first = receiver->GetLabel(0);

    receiver->ScanChannel(30);
    AdvanceUntil([&] { return receiver->GetScanIndex() == 5; });
    receiver->ScanChannel(3000);  // ignored: the dwell stays 30
    CBrodix other;
    Advancing([&] {
        other.ScanEnd();
        return 0;
    });
    EXPECT_TRUE(receiver->IsScanEnd());
    EXPECT_EQ(receiver->GetScanIndex(), 22);
    ASSERT_EQ(receiver->ParseChannelInfo(), 1);
    EXPECT_EQ(receiver->GetLabel(0), first);
    EXPECT_EQ(receiver->GetCount(), 7);
}

TEST_F(ReceiverTest, AFruitlessScanKeepsTheOldList)
{
    auto receiver = Tuner();
    FullScan(*receiver);
    ASSERT_EQ(receiver->ParseChannelInfo(), 1);
    for (const char* block : {"8A", "8C", "12B"}) ASSERT_EQ(m_unit.Unitctl({"signal", block, "0"}).status, 0);
    FullScan(*receiver);
    EXPECT_EQ(receiver->GetScanCount(), 0);
    ASSERT_EQ(receiver->ParseChannelInfo(), 1);
    EXPECT_EQ(receiver->GetCount(), 7);
}

TEST_F(ReceiverTest, AnInstanceWithoutTunerDoesNotScan)
{
    CBrodix receiver;
    receiver.ScanChannel(30);
    EXPECT_TRUE(receiver.IsScanEnd());
    EXPECT_EQ(Logged(m_unit.Control().Log("DMB1:"), kScanCode), 0u);
}

// ---- Tuning ----

TEST_F(ReceiverTest, TuningARadioChannelOfTheTpegEnsemble)
{
    auto receiver = Tuner();
    FullScan(*receiver);
    ASSERT_EQ(receiver->ParseChannelInfo(), 1);
    const uint64_t before = m_unit.Control().LastLogSequence();
    ASSERT_EQ(receiver->GetLabel(4), CString(u"누리 FM"));
    EXPECT_EQ(receiver->SetChannel(4), 1);
    EXPECT_TRUE(receiver->IsTpegChannel());
    std::vector<uint32_t> codes;
    for (const auto& e : m_unit.Control().Log("DMB1:", before)) {
        if (e.code == kSelectPacketCode || e.code == kSelectServiceCode || e.code == kTuneCode) codes.push_back(e.code);
    }
    EXPECT_EQ(codes, (std::vector<uint32_t>{kSelectPacketCode, kSelectServiceCode, kTuneCode}));
    receiver->UninitTpegModule();
}

TEST_F(ReceiverTest, TuningRefusals)
{
    auto receiver = Tuner();
    FullScan(*receiver);
    ASSERT_EQ(receiver->ParseChannelInfo(), 1);
    uint64_t before = m_unit.Control().LastLogSequence();
    // Not in the list: nothing reaches the tuner.
    for (int index : {9, 50, -1}) EXPECT_EQ(receiver->SetChannel(index), 0) << index;
    EXPECT_EQ(m_unit.Control().Log("DMB1:", before).size(), 0u);

    // A channel outside the TPEG ensemble: no packet selection; a refused tuning gives 0.
    ASSERT_EQ(receiver->GetLabel(3), CString(u"솔빛 TV"));
    m_unit.Control().SetFailure("DMB1:", kTuneCode, true, 1);
    before = m_unit.Control().LastLogSequence();
    EXPECT_EQ(receiver->SetChannel(3), 0);
    EXPECT_FALSE(receiver->IsTpegChannel());
    const auto log = m_unit.Control().Log("DMB1:", before);
    EXPECT_EQ(Logged(log, kSelectPacketCode), 0u);
    EXPECT_EQ(Logged(log, kTuneCode), 1u);
    EXPECT_EQ(receiver->SetChannel(3), 1);
    receiver->UninitTpegModule();
}

// The monitor reads the signal every 2000 ms into the shared block, where every instance
// sees it.
TEST_F(ReceiverTest, TheSignalReachesTheSharedBlock)
{
    auto receiver = Tuner();
    FullScan(*receiver);
    ASSERT_EQ(receiver->ParseChannelInfo(), 1);
    ASSERT_EQ(receiver->SetChannel(0), 1);
    CBrodix reader;
    for (const char* level : {"37", "12"}) {
        ASSERT_EQ(m_unit.Unitctl({"signal", "8A", level}).status, 0);
        AdvanceUntil([&] { return reader.GetSignal() == std::stoul(level); }, 100);
    }
    receiver->UninitTpegModule();
}

// An owner that deletes its receiver without stopping it first: the scan and the monitor end
// with the receiver, never running on into its freed state.
TEST_F(ReceiverTest, DeletingAReceiverEndsItsThreads)
{
    auto receiver = Tuner();
    FullScan(*receiver);
    ASSERT_EQ(receiver->ParseChannelInfo(), 1);
    ASSERT_EQ(receiver->SetChannel(0), 1);
    receiver->ScanChannel(30);
    m_unit.Control().ClockAdvance(600);
    Advancing([&] {
        receiver.reset();
        return 0;
    });
    CBrodix other;
    EXPECT_TRUE(other.IsScanEnd());
    const uint64_t after = m_unit.Control().LastLogSequence();
    m_unit.Control().ClockAdvance(5000);
    EXPECT_EQ(m_unit.Control().Log("DMB1:", after).size(), 0u);
}

// ---- Stored channel ----

// An air of two ensembles, 8A and 8C, each with a television and a radio service (list indices
// 0 to 3) and the packet services given as "id subchannel" of 8A, then of 8C: the list takes
// them from index 4 on, in that order.
std::string ChoiceAir(const std::vector<std::pair<uint32_t, int>>& packetsOf8A,
                      const std::vector<std::pair<uint32_t, int>>& packetsOf8C)
{
    const std::string media = std::string(OZ_DEMO_AIR_DIR) + "/";
    std::string text = "[air]\nscan-time = 200\ninit-status = 0\n";
    int label = 0;
    for (const auto& [block, packets] : {std::pair{"8A", packetsOf8A}, std::pair{"8C", packetsOf8C}}) {
        text += std::string("\n[ensemble ") + block + "]\nlabel = E" + block + "\nlevel = 55\n";
        text += "\n[service]\nlabel = TV" + std::to_string(++label) +
                "\nkind = tv\nid = 0xE1A10101\nsubchannel = 1\n"
                "bitrate = 544\ncomponent = 1 0 1 24\nmedia = " +
                media + "nuri_tv.ts\n";
        text += "\n[service]\nlabel = FM" + std::to_string(++label) +
                "\nkind = radio\nid = 0xE1A1\nsubchannel = 2\n"
                "bitrate = 128\ncomponent = 0 0 2 0\nmedia = " +
                media + "nuri_fm.mp3\n";
        for (const auto& [id, subchannel] : packets) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08X", id);
            text += "\n[service]\nlabel = P" + std::to_string(++label) + "\nkind = packet\nid = " + hex +
                    "\nsubchannel = " + std::to_string(subchannel) + "\nbitrate = 64\ncomponent = 3 0 " +
                    std::to_string(subchannel) + " 5\nmedia = " + media + "tpeg.pkt\naddress = 1\n";
        }
    }
    return text;
}

// SetTPEGChannel over the list a scan of the air leaves: two compressed services take turns,
// an uncompressed one alone is chosen each time. The last choice is the process's, kept from
// the library's load, so the turns start where an earlier case (or repeat) left them.
TEST_F(ReceiverTest, TheTpegServiceChosenOnTestAirs)
{
    constexpr uint32_t kZip = 0xF1E00448, kZip2 = 0xF1E00248, kPlain = 0xF1E00445;
    struct Case {
        const char* name;
        std::string air;
        std::vector<uint32_t> subchannels;  // tuned by successive calls, from either turn
    } cases[] = {
        {"compressed at 4 and 9",
         ChoiceAir({{kZip, 4}, {0xF1E00101, 5}, {0xF1E00102, 6}, {0xF1E00103, 7}, {0xF1E00104, 8}}, {{kZip2, 9}}),
         {4, 9, 4}},
        {"uncompressed only, at 5", ChoiceAir({{0xF1E00101, 4}}, {{kPlain, 5}}), {5, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = m_unit.Scratch() / "choice";
        fs::create_directories(folder);
        std::ofstream(folder / "air.txt", std::ios::trunc) << c.air;
        const auto loaded = m_unit.Unitctl({"air", "load", folder.string()});
        ASSERT_EQ(loaded.status, 0) << loaded.err;
        auto receiver = Tuner();
        FullScan(*receiver);
        ASSERT_EQ(receiver->ParseChannelInfo(), 1);
        std::vector<uint32_t> tuned;
        for (size_t call = 0; call < c.subchannels.size(); ++call) {
            EXPECT_EQ(receiver->SetTPEGChannel(), 1);
            EXPECT_TRUE(receiver->IsTpegChannel());
            tuned.push_back(Tuning().nSubChId);
        }
        std::vector<uint32_t> otherTurn(c.subchannels);
        for (uint32_t& subchannel : otherTurn)
            subchannel = subchannel == c.subchannels[0] ? c.subchannels[1] : c.subchannels[0];
        EXPECT_TRUE(tuned == c.subchannels || tuned == otherTurn) << ::testing::PrintToString(tuned);
        receiver->UninitTpegModule();
    }
}

// One receiver driven from two threads, as an owner may: tuning, starting and stopping the
// graph, its volume and video window on one; the graph's events, the label and the volume on
// the other; the monitor runs and stops the radio graph on signal changes meanwhile. The
// graph's interfaces must never be used while another thread releases them.
TEST_F(ReceiverTest, TwoThreadsDriveOneReceiverAndItsGraph)
{
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = DefWindowProc;
    windowClass.lpszClassName = u"ReceiverTestOwner";
    ::RegisterClass(&windowClass);
    const HWND owner =
        ::CreateWindowEx(0, u"ReceiverTestOwner", u"owner", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    auto receiver = Tuner();
    FullScan(*receiver);
    ASSERT_EQ(receiver->ParseChannelInfo(), 1);
    ASSERT_EQ(receiver->GetLabel(0), CString(u"누리 TV"));
    ASSERT_EQ(receiver->GetLabel(4), CString(u"누리 FM"));
    receiver->InitDMBLiveSource(owner);

    std::atomic<bool> done{false};
    std::thread events([&] {
        for (long volume = 0; !done; volume = (volume - 100) % 3000) {
            receiver->OnGraphNotify(0, 0);
            receiver->SetVolume(static_cast<unsigned long>(volume));
            (void)receiver->GetDLS();
        }
    });
    constexpr int kRounds = 24;
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_EQ(receiver->SetChannel(round % 2 == 0 ? 4 : 0), 1) << round;
        ASSERT_EQ(receiver->StartDMBControl(), 1) << round;
        receiver->SetVolume(static_cast<unsigned long>(-500L));
        receiver->MoveVideoWindow(10 * round, 0, 320, 240);
        // The monitor's next signal readings stop and run a radio graph while it is in use.
        m_unit.Unitctl({"signal", "8A", round % 4 < 2 ? "20" : "55"});
        m_unit.Control().ClockAdvance(2000);
        ASSERT_EQ(receiver->StopDMBControl(), 1) << round;
    }
    done = true;
    events.join();
    receiver->UninitTpegModule();
    ::DestroyWindow(owner);
}

TEST_F(ReceiverTest, TheStoredChannel)
{
    CBrodix receiver;
    int mode = -1;
    unsigned long channel = 77;
    ASSERT_EQ(m_unit.Unitctl({"setting", "set", "OZDMB", "CChannel", "4"}).status, 0);
    EXPECT_EQ(receiver.LoadConfig(mode, channel), 0);
    EXPECT_EQ(mode, -1);
    EXPECT_EQ(channel, 77u);
    ASSERT_EQ(receiver.SaveConfig(1, 6), 1);
    EXPECT_EQ(receiver.LoadConfig(mode, channel), 1);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(channel, 6u);
    // Without a graph the volume is dropped.
    receiver.SetVolume(static_cast<unsigned long>(-2000));
    EXPECT_EQ(receiver.Context()->m_lVolume, 0);
}

}  // namespace
