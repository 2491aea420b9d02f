// The MSC reader and the TPEG module's set-up in a test process on a headless unit with a
// manual clock: what the reader refuses, a buffer of the air's packets, a driver answer naming
// a buffer that does not exist, a read woken for its stop, and every failing step of the
// module's initialisation releasing both libraries.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Brodix.h"
#include "DMBLiveControl.h"
#include "MSCReader.h"
#include "oz/unit/board_protocol.h"
#include "oztestunit.h"
#include "ozuser.h"
#include "rorude/rorude.h"
#include "tpegdec/tpegdec.h"
#include "wait_until.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t k8A = 181280000;
constexpr uint32_t k8C = 184736000;
// A guard against a hang only: every awaited result comes long before it.
constexpr auto kPatience = std::chrono::seconds(20);

// 8A carries the TPEG stream on subchannel 4; 8C a service whose every wait answers buffer 7.
std::string AirText()
{
    return std::string(R"([air]
scan-time = 200
init-status = 0

[ensemble 8A]
label = Nuri
level = 55

[service]
label = Nuri TPEG
kind = packet
id = 0xF1E00445
subchannel = 4
bitrate = 64
component = 3 0 4 5
media = )") +
           OZ_TPEG_STREAM + R"(
address = 1

[ensemble 8C]
label = Garam
level = 55

[service]
label = Garam TPEG
kind = packet
id = 0xF1E00445
subchannel = 5
bitrate = 64
component = 3 0 5 5
media = )" +
           OZ_TPEG_STREAM + R"(
address = 1
wait-index = 7
)";
}

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class TpegModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oz::test::TestUnitOptions options;
        m_unit = std::make_unique<oz::test::TestUnit>(options);
        m_unit->UseInThisProcess();
        const fs::path air = m_unit->Scratch() / "air";
        fs::create_directories(air);
        std::ofstream(air / "air.txt") << AirText();
        const auto loaded = m_unit->Unitctl({"air", "load", air.string()});
        ASSERT_EQ(loaded.status, 0) << loaded.err;
        fs::create_directories(m_unit->Root() / "Windows" / "TPEGDATA");
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = DefWindowProc;
        windowClass.lpszClassName = u"TpegModuleOwner";
        RegisterClass(&windowClass);
        m_owner =
            CreateWindowEx(0, u"TpegModuleOwner", u"owner", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_owner, nullptr);
    }
    void TearDown() override
    {
        unsetenv("OZ_TPEG_FAIL");
        if (m_owner) DestroyWindow(m_owner);
    }

    // Tunes "DMB1:" to the packet service of `frequency`, subchannel `subchannel`.
    std::unique_ptr<CDMBLiveControl> Tune(uint32_t frequency, int subchannel)
    {
        auto live = std::make_unique<CDMBLiveControl>(1);
        EXPECT_EQ(live->Init(), 0);
        EXPECT_TRUE(live->SelectPacketChannel(brodix::kServicePacketData, subchannel, 1));
        EXPECT_TRUE(live->Tune(frequency));
        return live;
    }

    struct ReadResult {
        DWORD status;
        std::vector<uint8_t> bytes;
    };
    // One Read on a thread of its own, the unit clock moved on until it returns. Once the driver
    // holds a full buffer its notice is on its way to the reader, and the clock stands until
    // the read has it: moved on, it would let the read's own time-out overtake the notice on a
    // busy machine.
    ReadResult ReadMovingClock(CMSCReader& reader)
    {
        auto done = std::async(std::launch::async, [&] {
            uint8_t* buffer = nullptr;
            DWORD length = 0;
            const DWORD status = reader.Read(&buffer, &length);
            return ReadResult{status, std::vector<uint8_t>(buffer, buffer + length)};
        });
        const auto returned = [&] { return done.wait_for(std::chrono::milliseconds(5)) == std::future_status::ready; };
        oz::test::Patience patience{.limit = kPatience, .pause = {}, .step = [&] {
                                        if (!BufferReadyAtTheDriver()) m_unit->Control().ClockAdvance(100);
                                    }};
        if (!oz::test::WaitUntil(returned, patience)) {
            ADD_FAILURE() << "the read never returned";
            // Late is still to be waited for: the read holds the reader.
            patience.limit = {};
            oz::test::WaitUntil(returned, patience);
        }
        return done.get();
    }
    // Whether the newest reader's session (the air lists them oldest first) holds a full buffer.
    bool BufferReadyAtTheDriver()
    {
        const auto air = m_unit->Control().Request("DMB1:", oz::unit::board::kTunerAirText, {}, 60 * 1024);
        const std::string text(air.output.begin(), air.output.end());
        const size_t newest = text.rfind("msc session ");
        return newest != std::string::npos && text.find(" ready ", newest) != std::string::npos;
    }

    std::unique_ptr<oz::test::TestUnit> m_unit;
    HWND m_owner = nullptr;
};

TEST_F(TpegModuleTest, TheReaderRefusesBuffersOutsideItsBounds)
{
    struct Case {
        DWORD count, size, threshold;
    };
    for (const Case& c : {Case{6, 0x8000, 0x6000}, Case{3, 1127, 0}, Case{3, 0x8000, 0x8001}, Case{1, 0x100001, 0}}) {
        CMSCReader reader(1, 2);
        EXPECT_FALSE(reader.Setup(c.count, c.size, c.threshold)) << c.count << " " << c.size << " " << c.threshold;
    }
    CMSCReader reader(1, 2);
    EXPECT_TRUE(reader.Setup(5, 1128, 1128));
}

TEST_F(TpegModuleTest, AReadGivesABufferOfTheAirsPacketsAndADriverIndexOutsideTheBuffersFails)
{
    const auto live = Tune(k8A, 4);
    CMSCReader reader(1, 2);
    // A buffer takes 3 s of air at 64 kbit/s: the first wait of 2000 ms may end before it.
    ReadResult good = ReadMovingClock(reader);
    if (good.status == MSC_READ_TIMEOUT) good = ReadMovingClock(reader);
    ASSERT_EQ(good.status, MSC_READ_OK);
    ASSERT_GE(good.bytes.size(), 0x6000u);
    std::vector<uint8_t> stream = ReadBytes(OZ_TPEG_STREAM);
    stream.insert(stream.end(), stream.begin(), stream.end());  // the air repeats its stream
    EXPECT_NE(std::search(stream.begin(), stream.end(), good.bytes.begin(), good.bytes.end()), stream.end());

    ASSERT_TRUE(live->SelectPacketChannel(brodix::kServicePacketData, 5, 1));
    ASSERT_TRUE(live->Tune(k8C));
    CMSCReader misled(1, 2);
    ReadResult bad = ReadMovingClock(misled);
    if (bad.status == MSC_READ_TIMEOUT) bad = ReadMovingClock(misled);
    EXPECT_EQ(bad.status, MSC_READ_FAILED);
    EXPECT_TRUE(bad.bytes.empty());
}

TEST_F(TpegModuleTest, AWakeEndsAReadThatWaitsWithoutTheClockMoving)
{
    const auto live = Tune(k8A, 4);
    m_unit->Unitctl({"signal", "5"});  // nothing is received: the read waits for its 2000 ms
    CMSCReader reader(1, 2);
    ASSERT_TRUE(reader.Setup(3, 0x8000, 0x6000));
    ASSERT_TRUE(reader.Start());
    auto done = std::async(std::launch::async, [&] {
        uint8_t* buffer = nullptr;
        DWORD length = 0;
        return reader.Read(&buffer, &length);
    });
    EXPECT_EQ(done.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout) << "it did not wait";
    reader.Wake();
    const bool woken = done.wait_for(kPatience) == std::future_status::ready;
    if (!woken) m_unit->Control().ClockAdvance(2000);
    EXPECT_TRUE(woken) << "the read waited for its time-out";
    EXPECT_EQ(done.get(), MSC_READ_FAILED);
}

TEST_F(TpegModuleTest, EveryFailingStepOfTheInitReleasesBothLibraries)
{
    for (const char* step : {"", "InitTDC", "InitTpegLibrary", "RegisterEventHandler", "RegisterLogHandler",
                             "SetLogLevel", "SetTSP", "SetTransferDataPath"}) {
        SCOPED_TRACE(step);
        setenv("OZ_TPEG_FAIL", step, 1);
        auto brodix = std::make_unique<CBrodix>();
        const int result = brodix->InitTpegModule(m_owner, nullptr);
        unsetenv("OZ_TPEG_FAIL");
        const bool initialised = GetTpegQueue() != nullptr || GetTSP() != -1;
        if (*step) {
            EXPECT_EQ(result, 0);
            EXPECT_FALSE(initialised) << "a library stayed initialised";
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_TRUE(initialised);
        }
        EXPECT_EQ(brodix->UninitTpegModule(), 1);
        EXPECT_EQ(GetTpegQueue(), nullptr);
    }
}

}  // namespace
