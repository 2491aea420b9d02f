// CCommon's board, codec and video-input services against a private unit: what each sends, what
// the driver keeps, and the result each reports when its request fails or its device is gone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common.h"
#include "oz/unit/board_protocol.h"
#include "oz/user/sip.h"
#include "oztestunit.h"
#include "ozuser.h"

namespace {

using oz::test::TestUnit;

// Each word goes out as four bytes, lowest first: 49 becomes 0x31, 0, 0, 0. This is the layout the
// logged request inputs are compared against.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    for (const uint32_t w : words) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    }
    return bytes;
}

class CommonBoardTest : public ::testing::Test {
protected:
    // The fixture's unit is used by this process, so CCommon's requests reach it and show up in
    // its log.
    CommonBoardTest() { m_unit.UseInThisProcess(); }

    uint64_t Mark() { return m_unit.Control().LastLogSequence(); }
    // Since returns every request logged after the mark; the empty name passes requests from any
    // device.
    std::vector<oz::unit::RequestLogEntry> Since(uint64_t mark) { return m_unit.Control().Log({}, mark); }
    uint32_t Value(const std::string& name) { return m_unit.Control().BoardValue(name); }
    // From then on in the test, the named device's request with that code fails; each check below
    // sets this before the call it examines.
    void Fail(const char* device, uint32_t code) { m_unit.Control().SetFailure(device, code, true); }

    TestUnit m_unit;
};

struct Sent {
    const char* device;
    uint32_t code;
    std::vector<uint8_t> input;
};

struct ServiceCase {
    const char* name;
    std::function<BOOL()> call;
    std::vector<Sent> sent;
    const char* state;  // the board value the call leaves, or null
    // expected is compared with the board value named by state, and it is ignored when state is
    // null.
    uint32_t expected;
};

// Every service sends exactly its requests, with exactly its layouts, and the driver keeps what
// it was told.
TEST_F(CommonBoardTest, EachServiceSendsItsRequestsAndTheDriverKeepsTheValue)
{
    // clang-format off
    const std::vector<ServiceCase> cases = {
        {"SetGPIO on", [] { return CCommon::SetGPIO(49, 0x101); }, {{"TBT0:", 0xE2002430, Words({49})}}, "line 49", 1},
        {"SetGPIO off by low byte", [] { return CCommon::SetGPIO(49, 0x100); }, {{"TBT0:", 0xE200242C, Words({49})}},
         "line 49", 0},
        {"SetAudioLines",
         [] {
             CCommon::SetAudioLines(TRUE);
             return TRUE;
         },
         {{"TBT0:", 0xE2002430, Words({41})}, {"TBT0:", 0xE2002430, Words({42})}}, "line 42", 1},
        {"FMTransmitterOn", [] { return CCommon::FMTransmitterOn(98500, 3); },
         {{"TBT0:", 0xE2002404, Words({98500})}, {"TBT0:", 0xE200240C, Words({3})}}, "fm frequency", 98500},
        {"FMTransmitterOff", [] { return CCommon::FMTransmitterOff(); }, {{"TBT0:", 0xE2002408, {}}}, "fm on", 0},
        {"SetFMTransmitterLevel", [] { return CCommon::SetFMTransmitterLevel(5); },
         {{"TBT0:", 0xE200240C, Words({5})}}, "fm level", 5},
        {"SelectVideoSource 1", [] { return CCommon::SelectVideoSource(1); }, {{"TBT0:", 0xE2002474, {}}},
         "video source", 1},
        {"SelectVideoSource 2 sends nothing", [] { return CCommon::SelectVideoSource(2); }, {}, nullptr, 0},
        {"SetBacklight", [] { return CCommon::SetBacklight(CCommon::BacklightValue(1)); },
         {{"TBT0:", 0xE2002434, Words({30})}}, "backlight", 30},
        {"SetOutputEnable", [] {
             // A nonzero argument goes out as 1; here 7 is sent as 1.
             CCommon::SetOutputEnable(7);
             return TRUE;
         },
         {{"TBT0:", 0xE2002438, Words({1})}}, "output enable", 1},
        {"WriteBoardValue", [] {
             // The whole 0x1234 is sent, but the driver keeps 0x234, its low ten bits. A later
             // write of 0x3FF reads back whole.
             CCommon::WriteBoardValue(0x1234);
             return TRUE;
         },
         {{"TBT0:", 0xE2002444, Words({0x1234})}}, "board value", 0x234},
        {"SetI2SMode", [] { return CCommon::SetI2SMode(1); }, {{"I2S1:", 0xF0002014, Words({1})}}, "i2s mode", 1},
        {"SetMute", [] { return CCommon::SetMute(1); }, {{"I2S1:", 0xF0002018, Words({1})}}, "mute", 1},
        {"SetCodecReg4", [] { return CCommon::SetCodecReg4(0x44); }, {{"I2S1:", 0xF000200C, Words({4, 0x44})}},
         "codec reg 4", 0x44},
        {"SetCodecReg5", [] { return CCommon::SetCodecReg5(CODEC_REG5_SILENT); },
         {{"I2S1:", 0xF000200C, Words({5, 0x8000})}}, "codec reg 5", 0x8000},
        {"SetVolume", [] { return CCommon::SetVolume(CCommon::VolumeValue(11)); },
         {{"I2S1:", 0xF0002010, Words({7, 0})}}, "codec reg 7", 0},
        {"SetCodecReg9", [] { return CCommon::SetCodecReg9(CODEC_REG9_FM_ON); },
         {{"I2S1:", 0xF0002010, Words({9, 0x0800})}}, "codec reg 9", 0x0800},
        {"SetCodecReg9Flag counts the low byte only", [] { return CCommon::SetCodecReg9Flag(0x100); },
         {{"I2S1:", 0xF0002010, Words({9, 0})}}, "codec reg 9", 0},
        {"SetEqualizer", [] { return CCommon::SetEqualizer(0, 6); }, {{"I2S1:", 0xF0002050, Words({0, 6})}},
         "equalizer", 6},
        {"CodecCommand", [] { return CCommon::CodecCommand(); }, {{"I2S1:", 0xF0002004, {}}}, "codec commands", 1},
        {"SetRemoteEnable", [] {
             CCommon::SetRemoteEnable(0);
             return TRUE;
         },
         {{"RMC0:", 0xE3002404, Words({0})}}, "remote enable", 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t mark = Mark();
        // Every case must report TRUE and send exactly its listed requests in order, each one
        // answered with result 1.
        EXPECT_TRUE(c.call());
        const auto log = Since(mark);
        ASSERT_EQ(log.size(), c.sent.size());
        for (size_t i = 0; i < log.size(); ++i) {
            EXPECT_EQ(log[i].device, c.sent[i].device);
            EXPECT_EQ(log[i].code, c.sent[i].code);
            EXPECT_EQ(log[i].input, c.sent[i].input);
            EXPECT_EQ(log[i].result, 1u);
        }
        if (c.state) {
            EXPECT_EQ(Value(c.state), c.expected);
        }
    }
}

TEST_F(CommonBoardTest, ReadingsComeFromTheDriver)
{
    EXPECT_EQ(CCommon::GetGPIO(45), 0u) << "the unit root has a card";
    EXPECT_EQ(CCommon::GetGPIO(93), 0u);
    m_unit.Control().BoardInput(oz::unit::board::kBoardGear, true);
    EXPECT_NE(CCommon::GetGPIO(93), 0u);
    CCommon::WriteBoardValue(0x3FF);
    EXPECT_EQ(CCommon::ReadBoardValue(), 0x3FFu);

    EXPECT_FALSE(CCommon::GetVIPStatus());
    m_unit.Control().BoardInput(oz::unit::board::kBoardCamera, true);
    const uint64_t mark = Mark();
    // GetVIPStatus turns TRUE once the camera input is set, and it sends one request to VIP0: with
    // the word 136.
    EXPECT_TRUE(CCommon::GetVIPStatus());
    const auto log = Since(mark);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].device, "VIP0:");
    EXPECT_EQ(log[0].input, Words({136}));
}

// A failed request: a reading reads 0 (the card line "no card"), TRUE-on-success services
// report FALSE, TRUE-when-opened services still TRUE.
TEST_F(CommonBoardTest, FailedRequestsGiveEachServiceItsFailureResult)
{
    Fail("TBT0:", 0xE2002428);
    EXPECT_EQ(CCommon::GetGPIO(45), 1u) << "a failed read of the card line must not report a card";
    m_unit.Control().BoardInput(oz::unit::board::kBoardGear, true);
    EXPECT_EQ(CCommon::GetGPIO(93), 0u);
    Fail("TBT0:", 0xE2002440);
    CCommon::WriteBoardValue(5);
    // Once the read request fails, ReadBoardValue gives 0 even though 5 was written.
    EXPECT_EQ(CCommon::ReadBoardValue(), 0u);
    Fail("VIP0:", 0xE0032640);
    m_unit.Control().BoardInput(oz::unit::board::kBoardCamera, true);
    EXPECT_FALSE(CCommon::GetVIPStatus());

    Fail("TBT0:", 0xE2002434);
    EXPECT_FALSE(CCommon::SetBacklight(50));
    Fail("TBT0:", 0xE2002474);
    EXPECT_FALSE(CCommon::SelectVideoSource(1));
    // Source 3 does not use the failed request, so it reports TRUE because the device opened.
    EXPECT_TRUE(CCommon::SelectVideoSource(3)) << "another source: TRUE once the device opened";
    Fail("I2S1:", 0xF0002010);
    EXPECT_FALSE(CCommon::SetVolume(0));
    EXPECT_FALSE(CCommon::SetCodecReg9Flag(1));
    Fail("I2S1:", 0xF000200C);
    EXPECT_FALSE(CCommon::SetCodecReg5(7680));
    Fail("I2S1:", 0xF0002004);
    EXPECT_FALSE(CCommon::CodecCommand());

    // SetI2SMode, SetMute and SetEqualizer report TRUE even when their request fails, and the
    // failed mute request leaves the kept value at 0.
    Fail("I2S1:", 0xF0002014);
    EXPECT_TRUE(CCommon::SetI2SMode(1));
    Fail("I2S1:", 0xF0002018);
    EXPECT_TRUE(CCommon::SetMute(1));
    Fail("I2S1:", 0xF0002050);
    EXPECT_TRUE(CCommon::SetEqualizer(0, 3));
    EXPECT_EQ(Value("mute"), 0u) << "a failed request leaves the codec as it was";
}

TEST_F(CommonBoardTest, TheFmLevelIsSentEvenWhenTheFrequencyFails)
{
    // The frequency request fails, yet the level request still follows and succeeds. The level is
    // kept at 9 while the call reports FALSE.
    Fail("TBT0:", 0xE2002404);
    const uint64_t mark = Mark();
    EXPECT_FALSE(CCommon::FMTransmitterOn(107900, 9));
    const auto log = Since(mark);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].result, 0u);
    EXPECT_EQ(log[1].code, 0xE200240Cu);
    EXPECT_EQ(log[1].result, 1u);
    EXPECT_EQ(Value("fm level"), 9u);
}

TEST_F(CommonBoardTest, TheLatchHoldsTheOutputOffAgainstPlainCalls)
{
    // Latching 0 sets remote enable to 0 and makes later SetAudioOutput calls send nothing, so
    // output enable stays 0.
    CCommon::SetAudioOutputLatched(0);
    EXPECT_EQ(Value("remote enable"), 0u);
    const uint64_t mark = Mark();
    CCommon::SetAudioOutput(1);
    EXPECT_TRUE(Since(mark).empty());
    EXPECT_EQ(Value("output enable"), 0u);
    // Latching 1 sets remote enable and both output enables to 1 and releases the hold. The next
    // plain call with 0 then turns output enable 2 off.
    CCommon::SetAudioOutputLatched(1);
    EXPECT_EQ(Value("remote enable"), 1u);
    EXPECT_EQ(Value("output enable"), 1u);
    EXPECT_EQ(Value("output enable 2"), 1u);
    CCommon::SetAudioOutput(0);
    EXPECT_EQ(Value("output enable 2"), 0u) << "released: plain calls act again";
}

TEST_F(CommonBoardTest, TablesTakeTheirNearestEndOutOfRange)
{
    // An index out of range takes the nearest end of its table. For backlight, -1 gives the first
    // entry, 20, and both 4 and 99 give the last, 255. For volume, -5 gives 0x1F00 like 0, and 12
    // gives 0 like 11.
    EXPECT_EQ(CCommon::BacklightValue(-1), 20u);
    EXPECT_EQ(CCommon::BacklightValue(4), 255u);
    EXPECT_EQ(CCommon::BacklightValue(99), 255u);
    EXPECT_EQ(CCommon::VolumeValue(0), 0x1F00u);
    EXPECT_EQ(CCommon::VolumeValue(12), 0u);
    EXPECT_EQ(CCommon::VolumeValue(-5), 0x1F00u);
}

TEST_F(CommonBoardTest, ShowSipNeedsTheKeyboardAndHidingReportsFalse)
{
    // ShowSip needs the keyboard window. It returns FALSE before the window exists and TRUE when
    // it shows it. Hiding returns FALSE again, though the window does become hidden.
    EXPECT_FALSE(CCommon::ShowSip(TRUE)) << "no keyboard";
    const HWND keyboard = CreateSipWindow();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_TRUE(CCommon::ShowSip(TRUE));
    EXPECT_TRUE(IsWindowVisible(keyboard));
    EXPECT_FALSE(CCommon::ShowSip(FALSE));
    EXPECT_FALSE(IsWindowVisible(keyboard));
}

// With no unit to open devices on, every service gives its failure result, and the readings
// theirs.
TEST_F(CommonBoardTest, MissingDevicesGiveTheFailureResults)
{
    // With the unit stopped there are no devices to open, so each call takes its failure result.
    m_unit.Stop();
    EXPECT_EQ(CCommon::GetGPIO(45), 1u);
    EXPECT_EQ(CCommon::GetGPIO(89), 0u);
    EXPECT_EQ(CCommon::ReadBoardValue(), 0u);
    EXPECT_FALSE(CCommon::GetVIPStatus());
    EXPECT_FALSE(CCommon::SetI2SMode(1));
    EXPECT_FALSE(CCommon::SetMute(0));
    EXPECT_FALSE(CCommon::SetEqualizer(0, 1));
    EXPECT_FALSE(CCommon::SelectVideoSource(2));
    EXPECT_FALSE(CCommon::SetBacklight(255));
    // Each of these setters gives FALSE here, including SetI2SMode, SetMute and SetEqualizer,
    // which report TRUE on a failed request once their device is open.
    EXPECT_FALSE(CCommon::FMTransmitterOn(107900, 1));
    EXPECT_FALSE(CCommon::SetDisplayDeviceEnable(0, 1, 1));
    EXPECT_FALSE(CCommon::SetLayerWindow(0, 330, 720, 480, 1));
    void* buffer = &buffer;
    CCommon::GetLayerBuffer(&buffer);
    EXPECT_EQ(buffer, &buffer) << "the caller's variable stays as it was";
    // IsExternalPower reports TRUE with no unit running.
    EXPECT_TRUE(CCommon::IsExternalPower());
}

}  // namespace
