// The unit's tuner from test processes on a headless unit whose clock moves only when a test
// moves it: scan reports byte for byte, every frequency, the chip's refusals, the signal that
// unitctl sets, requests of one process that do not wait for each other, several threads and
// processes on the one tuner, and the packet data paced into the callers' buffers.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "oz/air/air.h"
#include "oz/air/tuner_view.h"
#include "oz/unit/board_protocol.h"
#include "oz/unit/setting_layout.h"
#include "oz/unit/wire.h"
#include "ozkernel.h"
#include "oztestunit.h"

namespace {

using oz::test::TestUnit;
namespace air = oz::air;
namespace b = oz::unit::board;

constexpr DWORD kInit = 0xB9002004;
constexpr DWORD kDeinit = 0xB9002008;
constexpr DWORD kScan = 0xB900200C;
constexpr DWORD kGetSignal = 0xB9002010;
constexpr DWORD kTune = 0xB9002014;
constexpr DWORD kSelectService = 0xB900201C;
constexpr DWORD kSelectPacket = 0xB9002020;
constexpr DWORD kMscStart = 0xB9002034;  // the second set, as the TPEG chain uses it
constexpr DWORD kMscStop = 0xB9002038;
constexpr DWORD kMscWait = 0xB900203C;
constexpr DWORD kMscSetup = 0xB9002040;
// Matches scan-time = 500 in kAirText: a scan is answered once the unit clock has moved this far.
constexpr uint32_t kScanTimeMs = 500;
constexpr uint32_t kPacketBytes = 24;
// 1000 packets of 24 bytes make a 24000-byte stream.
constexpr uint32_t kStreamPackets = 1000;
// The 64 kbit/s of the packet services in bytes is 8000 per second, of which 333 whole packets,
// 7992 bytes, come in.
constexpr uint32_t kBytesPerSecond = 64 * 1000 / 8;

const uint32_t k8A = air::BlockFrequency(*air::BlockIndexOfName("8A"));
const uint32_t k8C = air::BlockFrequency(*air::BlockIndexOfName("8C"));
const uint32_t k9A = air::BlockFrequency(*air::BlockIndexOfName("9A"));
const uint32_t k12B = air::BlockFrequency(*air::BlockIndexOfName("12B"));

// Packet k of the test stream: a 24-byte packet (first two bits 0) carrying k.
std::vector<uint8_t> StreamBytes()
{
    std::vector<uint8_t> stream(kStreamPackets * kPacketBytes);
    for (uint32_t k = 0; k < kStreamPackets; ++k) {
        uint8_t* p = stream.data() + k * kPacketBytes;
        // Byte 0 is 0x01, bytes 1 to 4 hold k, and the rest are (k + i) mod 256; e.g. packet 300,
        // byte 5 is 305 mod 256 = 49.
        p[0] = 0x01;
        oz::unit::StoreU32(p + 1, k);
        for (uint32_t i = 5; i < kPacketBytes; ++i) p[i] = static_cast<uint8_t>(k + i);
    }
    return stream;
}

std::vector<uint8_t> RawReport()
{
    std::vector<uint8_t> raw(air::kFicReportBytes);
    // A recognisable pattern, i*7+3 mod 256, that the 9A scan must return unchanged.
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i * 7 + 3);
    return raw;
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// 8A carries three services: TV, FM with two components, and TPEG packets on subchannel 4. 8C
// carries one packet service with wait-index 7, 9A gives a raw report from raw.bin, and 12B has a
// TV service at level 5, below the received level. init-status 7 is what INIT answers.
constexpr const char* kAirText = R"([air]
scan-time = 500
init-status = 7

[ensemble 8A]
label = Nuri
level = 55

[service]
label = Nuri TV
kind = tv
id = 0xE1A10101
subchannel = 1
bitrate = 544
component = 1 0 1 24
media = tv.ts

[service]
label = Nuri FM
kind = radio
id = 0xE1A1
subchannel = 2
bitrate = 128
component = 0 0 2 0
component = 1 0 2 5
media = fm.mp3

[service]
label = Nuri TPEG
kind = packet
id = 0xF1E00445
subchannel = 4
bitrate = 64
component = 3 0 4 5
media = stream.pkt
address = 1

[ensemble 8C]
label = Garam
level = 45

[service]
label = Garam data
kind = packet
id = 0xF1E00245
subchannel = 5
bitrate = 64
component = 3 0 5 5
media = stream.pkt
address = 1
wait-index = 7

[ensemble 9A]
label = Raw
level = 60
raw-report = raw.bin

[ensemble 12B]
label = Solbit
level = 5

[service]
label = Solbit TV
kind = tv
id = 0xE1A30101
subchannel = 1
bitrate = 544
component = 1 0 1 24
media = tv.ts
)";

// Each call opens a new handle to the tuner, which the caller closes.
HANDLE OpenTuner() { return CreateFile(u"DMB1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr); }

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    // Each value takes four bytes, in order, written by StoreU32.
    std::vector<uint8_t> bytes(words.size() * 4);
    size_t at = 0;
    for (const uint32_t w : words) {
        oz::unit::StoreU32(bytes.data() + at, w);
        at += 4;
    }
    return bytes;
}

// One request; its output, or none when it failed.
std::optional<std::vector<uint8_t>> Ioctl(HANDLE h, DWORD code, std::vector<uint8_t> in = {}, DWORD outSize = 0)
{
    // The output is trimmed to the byte count the call reports; empty buffers go as null pointers.
    std::vector<uint8_t> out(outSize);
    DWORD returned = 0;
    if (!DeviceIoControl(h, code, in.empty() ? nullptr : in.data(), static_cast<DWORD>(in.size()),
                         out.empty() ? nullptr : out.data(), outSize, &returned, nullptr)) {
        return std::nullopt;
    }
    out.resize(returned);
    return out;
}

std::optional<uint32_t> Signal(HANDLE h)
{
    // An answer must be exactly 8 bytes; the level is its first word.
    const auto out = Ioctl(h, kGetSignal, {}, 8);
    if (!out || out->size() != 8) return std::nullopt;
    return oz::unit::LoadU32(out->data());
}

class TunerTest : public ::testing::Test {
protected:
    // Each test gets its own unit. The air folder is written and loaded through unitctl before the
    // tuner is opened, and a failed load is reported with unitctl's stderr.
    TunerTest() : m_unit(Options())
    {
        m_unit.UseInThisProcess();
        m_air = m_unit.Scratch() / "air";
        std::filesystem::create_directories(m_air);
        std::ofstream(m_air / "air.txt") << kAirText;
        // tv.ts and fm.mp3 only need to exist; stream.pkt and raw.bin carry the bytes the tests
        // check.
        for (const char* media : {"tv.ts", "fm.mp3"}) std::ofstream(m_air / media) << "media";
        WriteFile(m_air / "stream.pkt", StreamBytes());
        WriteFile(m_air / "raw.bin", RawReport());
        const auto loaded = m_unit.Unitctl({"air", "load", m_air.string()});
        EXPECT_EQ(loaded.status, 0) << loaded.err;
        m_tuner = OpenTuner();
        EXPECT_NE(m_tuner, INVALID_HANDLE_VALUE);
    }
    ~TunerTest() override { CloseHandle(m_tuner); }

    static oz::test::TestUnitOptions Options()
    {
        oz::test::TestUnitOptions options;
        return options;
    }

    std::string AirText()
    {
        // unitd's text description of the tuner, up to 60 KiB, which the tests search for state
        // such as pending scans, sessions and counters.
        const auto result = m_unit.Control().Request("DMB1:", b::kTunerAirText, {}, 60 * 1024);
        return std::string(result.output.begin(), result.output.end());
    }

    // Waits until unitd's tuner shows `text` (or no longer does).
    void AwaitAir(const std::string& text, bool shown = true)
    {
        while ((AirText().find(text) != std::string::npos) != shown) std::this_thread::yield();
    }

    // A scan as the scan thread sends it, answered once the unit clock has moved on.
    std::optional<std::vector<uint8_t>> Scan(uint32_t frequency)
    {
        // The scan runs on its own thread because it blocks until the clock moves. The clock is
        // moved only after unitd shows the scan as pending; moved earlier, the advance would pass
        // before the scan started, and the scan would keep waiting.
        auto scan = std::async(std::launch::async,
                               [&] { return Ioctl(m_tuner, kScan, Words({frequency}), air::kFicReportBytes); });
        AwaitAir("scans pending 1");
        m_unit.Control().ClockAdvance(kScanTimeMs);
        return scan.get();
    }

    void Advance(uint32_t ms) { m_unit.Control().ClockAdvance(ms); }

    TestUnit m_unit;
    // The air folder loaded at construction, which some tests alter afterwards.
    std::filesystem::path m_air;
    HANDLE m_tuner = INVALID_HANDLE_VALUE;
};

// ---- Scans ----

TEST_F(TunerTest, AScanAnswersTheReportAsWrittenOutByHand)
{
    // The 8A report, field by field from the layout: frequency, n, the ensemble label, each
    // service's bit rate, block (id, component count, label) and components (TMId, ASCTy,
    // subchannel, DSCTy); every other byte 0.
    std::vector<uint8_t> expected(11872, 0);
    // put stores a 32-bit value at an offset; text copies a label without its terminator.
    const auto put = [&](size_t at, uint32_t v) { oz::unit::StoreU32(expected.data() + at, v); };
    const auto text = [&](size_t at, const char* s) { std::memcpy(expected.data() + at, s, std::strlen(s)); };
    put(0, 181280000);
    // Offset 8 holds n, the number of services: 3 for 8A.
    put(8, 3);
    text(26, "Nuri");
    // The bit rates of the three services, at 16-byte steps: 544, 128 and 64.
    put(56, 544);
    put(72, 128);
    put(88, 64);
    // Service blocks start at 1112 and are 1076 bytes apart (2188, 3264); each has the id at +0,
    // the component count at +16 and the label at +20.
    put(1112, 0xE1A10101);
    expected[1112 + 16] = 1;
    text(1112 + 20, "Nuri TV");
    // Component "1 0 1 24" puts TMId 1 at +44 and subchannel 1 at +46; ASCTy 0 leaves +45 at 0,
    // and DSCTy 24 goes to +49.
    expected[1112 + 44] = 1, expected[1112 + 46] = 1, expected[1112 + 49] = 24;
    put(2188, 0xE1A1);
    expected[2188 + 16] = 2;
    text(2188 + 20, "Nuri FM");
    expected[2188 + 46] = 2;
    // FM's first component, "0 0 2 0", only sets subchannel 2 at +46; its second, "1 0 2 5", sits
    // 86 bytes further on, at +130 to +135.
    expected[2188 + 130] = 1, expected[2188 + 132] = 2, expected[2188 + 135] = 5;
    put(3264, 0xF1E00445);
    expected[3264 + 16] = 1;
    text(3264 + 20, "Nuri TPEG");
    expected[3264 + 44] = 3, expected[3264 + 46] = 4, expected[3264 + 49] = 5;
    // The optional compares equal only when the scan succeeded and every byte matches.
    EXPECT_EQ(Scan(k8A), expected);
}

TEST_F(TunerTest, EveryFrequencyOfTheTableScans)
{
    const auto raw = RawReport();
    // Every block of the table is scanned once, each scan taking 500 ms of unit clock.
    for (int block = 0; block < air::kBlockCount; ++block) {
        const uint32_t frequency = air::BlockFrequency(block);
        const auto report = Scan(frequency);
        ASSERT_TRUE(report) << air::BlockName(block);
        ASSERT_EQ(report->size(), air::kFicReportBytes);
        // 9A's report comes from raw.bin, so it has no frequency or count to check.
        if (frequency == k9A) {
            EXPECT_EQ(*report, raw) << "the raw report is answered as it is";
            continue;
        }
        EXPECT_EQ(oz::unit::LoadU32(report->data()), frequency);
        const uint32_t n = oz::unit::LoadU32(report->data() + 8);
        // 12B's ensemble is below the received level: nothing, as where none is.
        const uint32_t expected = frequency == k8A ? 3 : frequency == k8C ? 1 : 0;
        EXPECT_EQ(n, expected) << air::BlockName(block);
    }
    // Pins the frequencies of blocks 0 and 20 of the table.
    EXPECT_EQ(air::BlockFrequency(0), 175280000u);
    EXPECT_EQ(air::BlockFrequency(20), 214736000u);
}

// ---- The chip's codes and their refusals ----

TEST_F(TunerTest, InitDeinitAndRefusedRequests)
{
    const auto status = Ioctl(m_tuner, kInit, {}, 4);
    ASSERT_TRUE(status);
    // The answer is the init-status = 7 of the air text.
    EXPECT_EQ(*status, Words({7})) << "INIT answers the air's status";

    struct Case {
        const char* what;
        DWORD code;
        std::vector<uint8_t> in;
        DWORD outSize;
    };
    // Each request here is refused on its own terms, with the tuner initialised by the INIT above.
    const std::vector<Case> refused = {
        {"a frequency off the table", kTune, Words({181936001}), 0},
        {"no frequency", kTune, {}, 0},
        {"a scan off the table", kScan, Words({100000000}), air::kFicReportBytes},
        {"a scan into a short buffer", kScan, Words({k8A}), air::kFicReportBytes - 1},
        {"a signal into 4 bytes", kGetSignal, {}, 4},
        {"INIT without room for its status", kInit, {}, 0},
        {"kind 0x100", kSelectService, Words({0x100, 1, 0, 0x100}), 0},
        {"kind 0x104", kSelectService, Words({0x104, 1, 0, 0x100}), 0},
        {"a short selection", kSelectService, Words({0x101, 1, 0}), 0},
        {"subchannel 64", kSelectService, Words({0x101, 64, 0, 0x100}), 0},
        {"a packet selection of kind 0x101", kSelectPacket, Words({0x101, 4, 1, 0x100}), 0},
    };
    for (const Case& c : refused) EXPECT_FALSE(Ioctl(m_tuner, c.code, c.in, c.outSize)) << c.what;
    // Kinds 0x101 to 0x103 are accepted, while 0x100 and 0x104, just outside that range, were
    // refused above.
    for (const uint32_t kind : {0x101u, 0x102u, 0x103u}) {
        EXPECT_TRUE(Ioctl(m_tuner, kSelectService, Words({kind, 1, 0, 0x100}))) << kind;
    }

    ASSERT_TRUE(Ioctl(m_tuner, kTune, Words({k8A})));
    // After DEINIT every request below fails, a second DEINIT included, until INIT runs again.
    ASSERT_TRUE(Ioctl(m_tuner, kDeinit));
    EXPECT_FALSE(Signal(m_tuner));
    EXPECT_FALSE(Ioctl(m_tuner, kTune, Words({k8A})));
    EXPECT_FALSE(Ioctl(m_tuner, kScan, Words({k8A}), air::kFicReportBytes));
    EXPECT_FALSE(Ioctl(m_tuner, kSelectService, Words({0x101, 1, 0, 0x100})));
    EXPECT_FALSE(Ioctl(m_tuner, kDeinit));
    EXPECT_TRUE(Ioctl(m_tuner, kInit, {}, 4));
    // Re-initialising leaves nothing tuned, so the signal reads 0 until 8A is tuned and gives its
    // level, 55.
    EXPECT_EQ(Signal(m_tuner), 0u) << "DEINIT left nothing tuned";
    EXPECT_TRUE(Ioctl(m_tuner, kTune, Words({k8A})));
    EXPECT_EQ(Signal(m_tuner), 55u);
}

TEST_F(TunerTest, TheSignalThatUnitctlSetsIsReadBack)
{
    ASSERT_TRUE(Ioctl(m_tuner, kTune, Words({k8A})));
    EXPECT_EQ(Signal(m_tuner), 55u);
    // Without a block, the level goes to the tuned block, so 8A now reads 25.
    ASSERT_EQ(m_unit.Unitctl({"signal", "25"}).status, 0);
    EXPECT_EQ(Signal(m_tuner), 25u);
    // With a block, only that block changes: 8A stays at 25 until 12B is tuned.
    ASSERT_EQ(m_unit.Unitctl({"signal", "12B", "40"}).status, 0);
    EXPECT_EQ(Signal(m_tuner), 25u);
    ASSERT_TRUE(Ioctl(m_tuner, kTune, Words({k12B})));
    EXPECT_EQ(Signal(m_tuner), 40u);
    EXPECT_NE(m_unit.Unitctl({"signal", "14A", "40"}).status, 0);
    EXPECT_NE(m_unit.Unitctl({"signal", "101"}).status, 0);
    const auto shown = m_unit.Unitctl({"air"});
    // unitctl air reports the tuned frequency, its block and its level.
    EXPECT_NE(shown.out.find("frequency " + std::to_string(k12B) + " (12B), level 40"), std::string::npos) << shown.out;
}

TEST_F(TunerTest, TheFailureSwitchFailsOneCode)
{
    ASSERT_TRUE(Ioctl(m_tuner, kTune, Words({k8A})));
    // 0xB9002010 is kGetSignal: only that code fails while the switch is on, and tuning to 8C
    // still works.
    ASSERT_EQ(m_unit.Unitctl({"fail", "DMB1:", "0xB9002010"}).status, 0);
    EXPECT_FALSE(Signal(m_tuner));
    EXPECT_TRUE(Ioctl(m_tuner, kTune, Words({k8C})));
    ASSERT_EQ(m_unit.Unitctl({"fail", "DMB1:", "0xB9002010", "off"}).status, 0);
    // With the switch off, the signal reads 8C's level, 45.
    EXPECT_EQ(Signal(m_tuner), 45u);
}

TEST_F(TunerTest, ABadAirIsRefusedAndTheOldOneKept)
{
    // The fourth line, [ensemble 14A], is the one the error must cite.
    std::ofstream(m_unit.Scratch() / "air.txt") << "[air]\nscan-time = 1\ninit-status = 0\n[ensemble 14A]\n";
    const auto refused = m_unit.Unitctl({"air", "load", m_unit.Scratch().string()});
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.err.find("air.txt:4"), std::string::npos) << refused.err;
    // The earlier air stays loaded: 8A still shows its frequency, label and level.
    EXPECT_NE(AirText().find("8A 181280000 \"Nuri\" level 55"), std::string::npos) << AirText();
}

// The files the tuner reads for a request are regular files of a bounded size, opened without
// waiting: a FIFO nobody writes or a device as the description, or as a file of the air swapped
// in after it was loaded, is refused at once, and the unit goes on serving with the air it had.
TEST_F(TunerTest, AFileOfTheAirThatIsNoRegularFileIsRefusedWithoutWaiting)
{
    const auto hostile = m_unit.Scratch() / "hostile";
    std::filesystem::create_directories(hostile);
    const auto description = hostile / "air.txt";
    // Two descriptions that are no regular file: a FIFO nobody writes and a link to /dev/zero.
    const std::function<void()> lays[] = {
        [&] { ASSERT_EQ(::mkfifo(description.c_str(), 0600), 0); },
        [&] { std::filesystem::create_symlink("/dev/zero", description); },
    };
    for (const auto& lay : lays) {
        // Clears the previous lay first; the first time there is nothing to remove.
        std::filesystem::remove(description);
        lay();
        const auto refused = m_unit.Unitctl({"air", "load", hostile.string()});
        EXPECT_NE(refused.status, 0);
        EXPECT_NE(refused.err.find("no regular file"), std::string::npos) << refused.err;
    }
    // The scan of 9A answers the raw report, which is now a FIFO.
    std::filesystem::remove(m_air / "raw.bin");
    ASSERT_EQ(::mkfifo((m_air / "raw.bin").c_str(), 0600), 0);
    // The 9A scan is refused while 8A, which needs no raw file, still scans, and the old air stays
    // shown.
    EXPECT_FALSE(Scan(k9A));
    EXPECT_TRUE(Scan(k8A));
    EXPECT_NE(AirText().find("8A 181280000 \"Nuri\" level 55"), std::string::npos) << AirText();
}

TEST_F(TunerTest, UnitdStartsWithTheAirOfItsBoardFolder)
{
    // A unit started without a board air logs nothing about it.
    EXPECT_EQ(m_unit.LogText().find("no air"), std::string::npos) << "no air is no news";
    std::filesystem::copy(m_air, m_unit.BoardFolder() / "air");
    m_unit.Stop();
    // Restarted with the air copied into its board folder, unitd loads it with four ensembles: 8A,
    // 8C, 9A and 12B.
    m_unit.Start();
    EXPECT_NE(AirText().find("air " + (m_unit.BoardFolder() / "air").string()), std::string::npos) << AirText();
    EXPECT_NE(m_unit.LogText().find("the air: " + (m_unit.BoardFolder() / "air").string() + ", 4 ensembles"),
              std::string::npos)
        << m_unit.LogText();
}

// ---- One process, many threads; many processes ----

// A process's requests used to share one connection under one lock: a signal read waited for
// the scan thread's scan, which waits for the unit clock.
TEST_F(TunerTest, ARequestIsAnsweredWhileAnotherThreadWaitsForAScan)
{
    ASSERT_TRUE(Ioctl(m_tuner, kTune, Words({k8A})));
    // The scan of 8C blocks on the clock until it is moved below.
    auto scan =
        std::async(std::launch::async, [&] { return Ioctl(m_tuner, kScan, Words({k8C}), air::kFicReportBytes); });
    AwaitAir("scans pending 1");
    auto others = std::async(std::launch::async, [&] {
        // A settings read on another device, then a signal read and a tune, all run while the scan
        // is pending.
        HANDLE settings = CreateFile(u"TBT0:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        auto record = *oz::unit::settings::BuildRecord(u"OZDMB", u"Mode", oz::unit::settings::kTypeNumber, 0, {});
        std::vector<uint8_t> reply(oz::unit::settings::kReplySize);
        const bool read =
            DeviceIoControl(settings, oz::unit::settings::kReadCode, record.data(), static_cast<DWORD>(record.size()),
                            reply.data(), static_cast<DWORD>(reply.size()), nullptr, nullptr) != FALSE;
        CloseHandle(settings);
        // The signal reads 8A's 55 because the 8C tune comes after it; && stops at the first
        // failure.
        return Signal(m_tuner) == 55u && Ioctl(m_tuner, kTune, Words({k8C})).has_value() && read;
    });
    // A bound for a hang only: the answers need nothing but unitd. Held up, they are let go
    // by the scan's answer, so that the test ends.
    const bool answered = others.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // If the requests were held up, moving the clock answers the scan and releases them, so the
    // test does not hang.
    if (!answered) Advance(kScanTimeMs);
    ASSERT_TRUE(answered) << "held up by the scan";
    EXPECT_TRUE(others.get());
    // The scan is still pending; only the next advance answers it, with 8C's single service.
    EXPECT_NE(scan.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "the scan waits for the clock";
    Advance(kScanTimeMs);
    const auto report = scan.get();
    ASSERT_TRUE(report);
    EXPECT_EQ(oz::unit::LoadU32(report->data() + 8), 1u);
}

TEST_F(TunerTest, ThreeThreadsAndTwoProcessesShareOneTuner)
{
    // 8A is tuned before the fork, so the child sees a tuned state from its first view.
    ASSERT_TRUE(Ioctl(m_tuner, kTune, Words({k8A})));
    int toParent[2];
    ASSERT_EQ(::pipe(toParent), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other process plays what is tuned: it reads the view and tunes too.
        HANDLE mine = OpenTuner();
        bool ok = mine != INVALID_HANDLE_VALUE;
        for (int i = 0; ok && i < 100; ++i) {
            const auto view = Ioctl(mine, air::kIoctlTunerView, {}, sizeof(air::TunerView));
            air::TunerView v;
            ok = view && view->size() == sizeof v;
            if (ok) std::memcpy(&v, view->data(), sizeof v);
            // Tunes from every thread and process alternate between 8A and 8C, so each view must
            // show one of their frequencies and one of their levels, 55 or 45.
            ok = ok && (v.frequency == k8A || v.frequency == k8C) && (v.level == 55 || v.level == 45);
            ok = ok && Ioctl(mine, kTune, Words({i % 2 ? k8A : k8C}));
        }
        CloseHandle(mine);
        const char c = ok ? 'y' : 'n';
        ::_exit(::write(toParent[1], &c, 1) == 1 && ok ? 0 : 1);
    }
    std::atomic<int> wrong = 0;
    std::atomic<bool> scanning = true;
    // Five 8A scans, each needing 500 ms of unit clock; every report must list 3 services.
    std::thread scanner([&] {
        for (int i = 0; i < 5; ++i) {
            const auto report = Ioctl(m_tuner, kScan, Words({k8A}), air::kFicReportBytes);
            if (!report || oz::unit::LoadU32(report->data() + 8) != 3) ++wrong;
        }
        scanning = false;
    });
    // 200 signal reads, each 55 or 45 depending on the last tune.
    std::thread monitor([&] {
        for (int i = 0; i < 200; ++i) {
            const auto level = Signal(m_tuner);
            if (!level || (*level != 55 && *level != 45)) ++wrong;
        }
    });
    std::thread ui([&] {
        for (int i = 0; i < 100; ++i) {
            if (!Ioctl(m_tuner, kTune, Words({i % 2 ? k8C : k8A}))) ++wrong;
        }
    });
    while (scanning) Advance(100);
    // The scanner finishes only because the loop above kept advancing the clock 100 ms at a time.
    scanner.join();
    monitor.join();
    ui.join();
    char c = 0;
    // The child's byte arrives whatever it wrote; success is judged by its exit status.
    EXPECT_EQ(::read(toParent[0], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(wrong, 0);
    ::close(toParent[0]);
    ::close(toParent[1]);
}

// ---- Packet data ----

class PacketTest : public TunerTest {
protected:
    PacketTest()
    {
        // Auto-reset and initially unset; the tests wait on it for a ready buffer.
        m_event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
        // Kind 0x103 on subchannel 4 with address 1 is the Nuri TPEG service; 8A is tuned after
        // the selection.
        EXPECT_TRUE(Ioctl(m_tuner, kSelectPacket, Words({0x103, 4, 1, 0x100})));
        EXPECT_TRUE(Ioctl(m_tuner, kTune, Words({k8A})));
    }
    ~PacketTest() override { CloseHandle(m_event); }

    bool SetUpBuffers(DWORD count, DWORD size, DWORD threshold)
    {
        // Buffers start filled with 0xEE, so bytes the unit has not written are visible.
        m_buffers.assign(count, std::vector<uint8_t>(size, 0xEE));
        MscBufferSetup setup{};
        setup.bufferSize = size;
        setup.bufferCount = count;
        setup.threshold = threshold;
        // The setup holds at most five pointers, but the count is passed as given, so larger
        // counts still reach the unit.
        for (DWORD i = 0; i < count && i < 5; ++i) {
            setup.buffers[i] = MapPtrToProcess(m_buffers[i].data(), nullptr);
        }
        setup.event = m_event;
        return DeviceIoControl(m_tuner, kMscSetup, &setup, sizeof setup, nullptr, 0, nullptr, nullptr) != FALSE;
    }

    std::optional<std::pair<uint32_t, uint32_t>> Wait()
    {
        // A ready buffer as (index, byte count), from the two words of an 8-byte answer; none when
        // the wait fails.
        const auto out = Ioctl(m_tuner, kMscWait, {}, 8);
        if (!out || out->size() != 8) return std::nullopt;
        return std::make_pair(oz::unit::LoadU32(out->data()), oz::unit::LoadU32(out->data() + 4));
    }

    uint64_t MscBytes()
    {
        const std::string text = AirText();
        const auto at = text.find("MSC bytes ");
        // The number after "MSC bytes " in the air text, or 0 when there is none.
        return at == std::string::npos ? 0 : std::stoull(text.substr(at + 10));
    }

    uint64_t Dropped()
    {
        const std::string text = AirText();
        const auto at = text.find("dropped ");
        // The number after "dropped " in the air text, or 0 when there is none.
        return at == std::string::npos ? 0 : std::stoull(text.substr(at + 8));
    }

    bool EventSet() { return WaitForSingleObject(m_event, 0) == WAIT_OBJECT_0; }

    HANDLE m_event = nullptr;
    std::vector<std::vector<uint8_t>> m_buffers;
};

TEST_F(PacketTest, BytesPerUnitSecondFollowTheBitRateAndBuffersComeAtTheThreshold)
{
    const auto stream = StreamBytes();
    // Three 32768-byte buffers, each made ready at 24000 bytes.
    ASSERT_TRUE(SetUpBuffers(3, 32768, 24000));
    ASSERT_TRUE(Ioctl(m_tuner, kMscStart));
    for (uint64_t second = 1; second <= 2; ++second) {
        Advance(1000);
        // Whole packets per unit second: 8000/24 = 333 packets, which is 7992 bytes after one
        // second and 15984 after two.
        EXPECT_EQ(MscBytes(), second * kBytesPerSecond / kPacketBytes * kPacketBytes);
        EXPECT_FALSE(EventSet()) << "below the threshold";
        EXPECT_EQ(m_buffers[0][0], 0xEE) << "the caller's buffer is untouched until it is full";
    }
    Advance(1000);
    // After three seconds, 1000 packets or 24000 bytes have come in, which is both the threshold
    // and the whole stream.
    EXPECT_EQ(MscBytes(), 24000u);
    ASSERT_EQ(WaitForSingleObject(m_event, INFINITE), WAIT_OBJECT_0);
    const auto ready = Wait();
    ASSERT_TRUE(ready);
    EXPECT_EQ(*ready, std::make_pair(0u, 24000u));
    EXPECT_TRUE(std::equal(stream.begin(), stream.begin() + 24000, m_buffers[0].begin()));
    // Only buffer 0 was filled, so a second wait is refused.
    EXPECT_FALSE(Wait()) << "one buffer was full";
    ASSERT_TRUE(Ioctl(m_tuner, kMscStop));
    // Stopping removes the session from unitd's description.
    AwaitAir("msc session", false);
}

TEST_F(PacketTest, NothingArrivesOffTheBlockUnselectedOrBelowTheReceivedLevel)
{
    // With the threshold equal to the size, MscBytes is the only sign of data here.
    ASSERT_TRUE(SetUpBuffers(2, 32768, 32768));
    ASSERT_TRUE(Ioctl(m_tuner, kMscStart));
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    // Each case changes one thing from the last: another block, then the right block with
    // subchannel 9, then subchannel 4 again at level 9.
    const std::vector<Case> silent = {
        {"another block", [&] { Ioctl(m_tuner, kTune, Words({k8C})); }},
        {"another subchannel",
         [&] {
             Ioctl(m_tuner, kTune, Words({k8A}));
             Ioctl(m_tuner, kSelectPacket, Words({0x103, 9, 1, 0x100}));
         }},
        {"level 9",
         [&] {
             Ioctl(m_tuner, kSelectPacket, Words({0x103, 4, 1, 0x100}));
             m_unit.Unitctl({"signal", "9"});
         }},
    };
    for (const Case& c : silent) {
        c.make();
        Advance(5000);
        EXPECT_EQ(MscBytes(), 0u) << c.what;
    }
    // Level 10 is enough again: one second brings 7992 bytes.
    m_unit.Unitctl({"signal", "10"});
    Advance(1000);
    EXPECT_EQ(MscBytes(), kBytesPerSecond / kPacketBytes * kPacketBytes);
}

TEST_F(PacketTest, AStalledReaderLosesPacketsButNeverTheBufferItHolds)
{
    const auto stream = StreamBytes();
    // 2400-byte buffers hold 100 packets each and are ready when full.
    ASSERT_TRUE(SetUpBuffers(3, 2400, 2400));
    ASSERT_TRUE(Ioctl(m_tuner, kMscStart));
    // 300 ms at 8000 bytes/s is 2400 bytes, which fills buffer 0.
    Advance(300);
    ASSERT_EQ(WaitForSingleObject(m_event, INFINITE), WAIT_OBJECT_0);
    ASSERT_EQ(Wait(), std::make_pair(0u, 2400u));
    const std::vector<uint8_t> held = m_buffers[0];
    // 10 s is 80000 bytes: buffers 1 and 2 take 4800 of them, and with buffer 0 still held, the
    // rest is dropped.
    Advance(10000);
    EXPECT_GT(Dropped(), 0u);
    EXPECT_EQ(m_buffers[0], held) << "the held buffer was written over";
    // The next two buffers hold the packets that followed, in order; then the losses.
    for (const uint32_t index : {1u, 2u}) {
        const auto ready = Wait();
        ASSERT_TRUE(ready);
        EXPECT_EQ(ready->first, index);
        // Buffer 1 holds stream bytes 2400 to 4799, which are packets 100 to 199, and buffer 2
        // holds packets 200 to 299.
        EXPECT_TRUE(std::equal(m_buffers[index].begin(), m_buffers[index].end(), stream.begin() + 2400 * index));
    }
    EXPECT_EQ(m_buffers[0], held) << "buffer 0 is free again only after the next wait";
}

TEST_F(PacketTest, BuffersOfOneMebibyte)
{
    // Refused setups: six buffers, a size of 1127, a threshold above the size, and a size one byte
    // over 1 MiB.
    for (const auto& [count, size, threshold] :
         {std::tuple{6u, 32768u, 0u}, {3u, 1127u, 0u}, {3u, 32768u, 32769u}, {1u, 0x100001u, 0u}}) {
        EXPECT_FALSE(SetUpBuffers(count, size, threshold)) << count << " " << size << " " << threshold;
    }
    const auto stream = StreamBytes();
    ASSERT_TRUE(SetUpBuffers(2, 0x100000, 0x100000));
    ASSERT_TRUE(Ioctl(m_tuner, kMscStart));
    // 1048576/8000 = 131 whole seconds plus one more, 132000 ms in all, brings more than the
    // buffer holds.
    Advance(0x100000 / kBytesPerSecond * 1000 + 1000);
    ASSERT_EQ(WaitForSingleObject(m_event, INFINITE), WAIT_OBJECT_0);
    const auto ready = Wait();
    ASSERT_TRUE(ready);
    // Whole packets only: the buffer is ready when the next one no longer fits.
    EXPECT_EQ(*ready, std::make_pair(0u, 0x100000u / kPacketBytes * kPacketBytes));
    // The 24000-byte stream repeats: 43 whole copies, then a last part of 16560 bytes.
    for (size_t at = 0; at < ready->second; at += stream.size()) {
        const size_t n = std::min<size_t>(stream.size(), ready->second - at);
        ASSERT_TRUE(std::equal(stream.begin(), stream.begin() + static_cast<long>(n),
                               m_buffers[0].begin() + static_cast<long>(at)))
            << at;
    }
}

TEST_F(PacketTest, BothSetsOfAHandleReceiveApart)
{
    constexpr DWORD kFirstSet = 0xB9002024;  // start, stop, wait, setup of stream 1
    const auto stream = StreamBytes();
    HANDLE firstEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    std::vector<uint8_t> first(2400, 0xEE);
    MscBufferSetup setup{};
    setup.bufferSize = 2400;
    setup.bufferCount = 1;
    setup.threshold = 2400;
    setup.buffers[0] = first.data();
    setup.event = firstEvent;
    // kFirstSet + 12 is the first set's setup, with its own buffer and event.
    ASSERT_TRUE(DeviceIoControl(m_tuner, kFirstSet + 12, &setup, sizeof setup, nullptr, 0, nullptr, nullptr));
    ASSERT_TRUE(SetUpBuffers(1, 2400, 2400));
    // Both sets are started, so each receives the stream from its beginning into its own buffer.
    ASSERT_TRUE(Ioctl(m_tuner, kFirstSet));
    ASSERT_TRUE(Ioctl(m_tuner, kMscStart));
    Advance(300);
    ASSERT_EQ(WaitForSingleObject(firstEvent, INFINITE), WAIT_OBJECT_0);
    ASSERT_EQ(WaitForSingleObject(m_event, INFINITE), WAIT_OBJECT_0);
    // kFirstSet + 8 is the first set's wait; it answers buffer 0 with 2400 bytes, as the second
    // set does.
    const auto firstReady = Ioctl(m_tuner, kFirstSet + 8, {}, 8);
    EXPECT_EQ(firstReady, Words({0, 2400}));
    EXPECT_EQ(Wait(), std::make_pair(0u, 2400u));
    EXPECT_TRUE(std::equal(first.begin(), first.end(), stream.begin()));
    EXPECT_TRUE(std::equal(m_buffers[0].begin(), m_buffers[0].end(), stream.begin()));
    // Stopping one set leaves the other's session.
    ASSERT_TRUE(Ioctl(m_tuner, kFirstSet + 4));
    // kFirstSet + 4 stopped set 1, and set 2 must still show as started.
    AwaitAir("set 1", false);
    EXPECT_NE(AirText().find("set 2, started"), std::string::npos) << AirText();
    CloseHandle(firstEvent);
}

TEST_F(PacketTest, TheWaitIndexKeyAnswersItsIndex)
{
    // 8C's packet service is on subchannel 5, and its entry in the air gives wait-index = 7.
    ASSERT_TRUE(Ioctl(m_tuner, kSelectPacket, Words({0x103, 5, 1, 0x100})));
    ASSERT_TRUE(Ioctl(m_tuner, kTune, Words({k8C})));
    ASSERT_TRUE(SetUpBuffers(3, 2400, 2400));
    ASSERT_TRUE(Ioctl(m_tuner, kMscStart));
    const auto answer = Wait();
    ASSERT_TRUE(answer);
    // The first wait answers index 7, without any clock advance.
    EXPECT_EQ(answer->first, 7u);
}

TEST_F(PacketTest, AClosedHandleAndAKilledReaderLeaveNothingInUnitd)
{
    ASSERT_TRUE(SetUpBuffers(2, 2400, 2400));
    // Setting up buffers alone opens a session, and closing the handle has to end it.
    AwaitAir("msc session");
    CloseHandle(m_tuner);
    m_tuner = OpenTuner();
    AwaitAir("msc session", false);

    int toParent[2];
    ASSERT_EQ(::pipe(toParent), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HANDLE mine = OpenTuner();
        static std::vector<uint8_t> buffer(0x100000);
        MscBufferSetup setup{};
        setup.bufferSize = 0x100000;
        setup.bufferCount = 1;
        // With a threshold of 1200 bytes, 50 packets, the 1000 ms advance below brings 7992 bytes,
        // well over it.
        setup.threshold = 1200;
        setup.buffers[0] = buffer.data();
        setup.event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
        const bool ok = DeviceIoControl(mine, kMscSetup, &setup, sizeof setup, nullptr, 0, nullptr, nullptr) &&
                        DeviceIoControl(mine, kMscStart, nullptr, 0, nullptr, 0, nullptr, nullptr);
        const char c = ok ? 'y' : 'n';
        if (::write(toParent[1], &c, 1) != 1) ::_exit(1);
        // The child then waits forever, so only the kill ends it while its session is live.
        for (;;) ::pause();
    }
    char c = 0;
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    AwaitAir("msc session");
    // Data flows into the child's session before the child is killed.
    Advance(1000);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // unitd drops the session of a killed process.
    AwaitAir("msc session", false);
    ::close(toParent[0]);
    ::close(toParent[1]);
}

}  // namespace
