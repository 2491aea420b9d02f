// CCommon::ReadSetting and CCommon::WriteSetting against a private unit: the programs' edge
// cases, the exact record they send, and what they refuse to send.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common.h"
#include "oz/unit/setting_layout.h"
#include "oztestunit.h"

namespace {

using oz::test::FakeUnit;
using oz::test::TestUnit;

// The type codes that callers pass. Type 4 is read and written as a four-byte DWORD; every other
// value is treated as a string.
constexpr int TYPE_DWORD = 4;
constexpr int TYPE_STRING = 1;

class CommonSettingsTest : public ::testing::Test {
protected:
    CommonSettingsTest() { m_unit.UseInThisProcess(); }

    uint64_t LogMark() { return m_unit.Control().LastLogSequence(); }
    // Only requests to the settings device that were logged after the mark.
    std::vector<oz::unit::RequestLogEntry> LogSince(uint64_t mark) { return m_unit.Control().Log("TBT0:", mark); }

    TestUnit m_unit;
};

TEST_F(CommonSettingsTest, ANeverWrittenValueLeavesTheDefault)
{
    // A value never written makes the read return 0 and leaves the caller's default as it was.
    DWORD volume = 1234;
    EXPECT_EQ(CCommon::ReadSetting(_T("OZSETUP"), _T("Volume"), TYPE_DWORD, &volume), 0);
    EXPECT_EQ(volume, 1234u);
    WCHAR text[1024];
    // Every unit is filled with 0x7F7F, so any unit that the failed read wrote would show in the
    // loop below.
    std::memset(text, 0x7F, sizeof text);
    EXPECT_EQ(CCommon::ReadSetting(_T("OZMAIN"), _T("APPSTATE"), TYPE_STRING, text), 0);
    for (const WCHAR c : text) ASSERT_EQ(c, 0x7F7F);
}

TEST_F(CommonSettingsTest, NumbersRoundTripAndATypeFourReadCopiesExactlyFourBytes)
{
    // Every byte of the value is distinct and nonzero, so a byte lost or reordered in the round
    // trip would show.
    const DWORD written = 0x89ABCDEF;
    // Written under "OzSetup" and read under "OZSETUP": the section is found without regard to
    // case.
    EXPECT_EQ(CCommon::WriteSetting(_T("OzSetup"), _T("Brightness"), TYPE_DWORD, &written), 1u);
    BYTE buffer[8];
    std::memset(buffer, 0xAA, sizeof buffer);
    EXPECT_NE(CCommon::ReadSetting(_T("OZSETUP"), _T("Brightness"), TYPE_DWORD, buffer), 0);
    DWORD read = 0;
    std::memcpy(&read, buffer, 4);
    EXPECT_EQ(read, written);
    // Bytes 4 to 7 keep their 0xAA fill, so the read stops after four bytes.
    for (int i = 4; i < 8; ++i) EXPECT_EQ(buffer[i], 0xAA) << i;
}

TEST_F(CommonSettingsTest, TheRecordIsExactlyWhatTheDriverExpects)
{
    const uint64_t mark = LogMark();
    const DWORD volume = 7;
    ASSERT_EQ(CCommon::WriteSetting(_T("OzSetup"), _T("Volume"), TYPE_DWORD, &volume), 1u);
    ASSERT_EQ(CCommon::WriteSetting(_T("OZMAIN"), _T("APPSTATE"), TYPE_STRING, _T("0;3;")), 1u);
    const auto log = LogSince(mark);
    ASSERT_EQ(log.size(), 2u);

    EXPECT_EQ(log[0].code, 0xE2002468u);
    // The DWORD record must equal, byte for byte, the one the unit's layout module builds for the
    // same setting.
    EXPECT_EQ(log[0].input, *oz::unit::settings::BuildRecord(u"OzSetup", u"Volume", 4, 7, {}));
    // The string record built by hand: 772 bytes, with the section at 0 and the name at 128 (64
    // units each), the type at 256, and the value at 260. That leaves 512 bytes, or 256 units, for
    // the value, and 260 + 512 = 772.
    std::vector<uint8_t> expected(772, 0);
    const char16_t* section = u"OZMAIN";
    const char16_t* name = u"APPSTATE";
    const char16_t* value = u"0;3;";
    // 12 bytes are the six UTF-16 units of the section name. Its terminator comes from the zero
    // fill.
    std::memcpy(expected.data(), section, 12);
    std::memcpy(expected.data() + 128, name, 16);
    expected[256] = 1;
    std::memcpy(expected.data() + 260, value, 8);
    EXPECT_EQ(log[1].input, expected);
}

TEST_F(CommonSettingsTest, TheLongestStringFillsTwoHundredFiftySixUnits)
{
    // 255 copies of one non-ASCII unit plus a terminator fill the 256-unit value field exactly.
    std::vector<WCHAR> text(255, u'가');
    text.push_back(0);
    ASSERT_EQ(CCommon::WriteSetting(_T("OzAudio"), _T("PLAYED PATH"), TYPE_STRING, text.data()), 1u);
    std::vector<WCHAR> buffer(1024, 0x7F7F);
    EXPECT_NE(CCommon::ReadSetting(_T("OZAUDIO"), _T("PLAYED PATH"), TYPE_STRING, buffer.data()), 0);
    for (size_t i = 0; i < 255; ++i) ASSERT_EQ(buffer[i], u'가') << i;
    EXPECT_EQ(buffer[255], 0);
    // Unit 256 keeps its fill, so the read copies no more than the 256-unit field.
    EXPECT_EQ(buffer[256], 0x7F7F);
}

TEST_F(CommonSettingsTest, AnEmptyStringIsSentAsAnAllZeroValueAndReadBack)
{
    const uint64_t mark = LogMark();
    ASSERT_EQ(CCommon::WriteSetting(_T("OzText"), _T("LAST"), TYPE_STRING, _T("")), 1u);
    const auto log = LogSince(mark);
    ASSERT_EQ(log.size(), 1u);
    ASSERT_EQ(log[0].input.size(), 772u);
    // For an empty string the whole value field, bytes 260 to 771, is zero.
    for (size_t i = 260; i < 772; ++i) ASSERT_EQ(log[0].input[i], 0) << i;

    WCHAR buffer[8] = {u'x', u'x', u'x'};
    EXPECT_NE(CCommon::ReadSetting(_T("OZTEXT"), _T("LAST"), TYPE_STRING, buffer), 0);
    EXPECT_EQ(buffer[0], 0);
    // Only the terminator is copied, so unit 1 keeps its 'x'.
    EXPECT_EQ(buffer[1], u'x');
}

TEST_F(CommonSettingsTest, EveryTypeButFourIsAString)
{
    for (const int type : {1, 0, 2, 3, 7, -1}) {
        // Each pass gets distinct text ending in the digit (type + 1) % 10: type −1 gives "type 0"
        // and type 7 gives "type 8".
        const std::u16string text = u"type " + std::u16string(1, static_cast<char16_t>(u'0' + (type + 1) % 10));
        ASSERT_EQ(CCommon::WriteSetting(_T("OzVideo"), _T("Value"), type, text.c_str()), 1u) << type;
        WCHAR buffer[1024] = {};
        // The value is read once as type 1 and once with the type it was written with, and both
        // reads must give the same text.
        EXPECT_NE(CCommon::ReadSetting(_T("OZVIDEO"), _T("Value"), TYPE_STRING, buffer), 0) << type;
        EXPECT_EQ(std::u16string(buffer), text) << type;
        std::memset(buffer, 0, sizeof buffer);
        EXPECT_NE(CCommon::ReadSetting(_T("OZVIDEO"), _T("Value"), type, buffer), 0) << type;
        EXPECT_EQ(std::u16string(buffer), text) << type;
    }
}

TEST_F(CommonSettingsTest, NamesAndStringsTooLongAreRefusedWithoutARequest)
{
    // A 63-unit name plus its terminator fills a 64-unit name field, so 64 units leave no room for
    // the terminator. The same holds for 255- and 256-unit values.
    const std::u16string name63(63, u'n'), name64(64, u'n');
    const std::u16string text255(255, u't'), text256(256, u't');
    const DWORD one = 1;
    const uint64_t mark = LogMark();
    // Each over-long argument is refused with 0 before any request goes out, as the empty log
    // below confirms.
    EXPECT_EQ(CCommon::WriteSetting(name64.c_str(), _T("v"), TYPE_DWORD, &one), 0u);
    EXPECT_EQ(CCommon::WriteSetting(_T("S"), name64.c_str(), TYPE_DWORD, &one), 0u);
    EXPECT_EQ(CCommon::WriteSetting(_T("S"), _T("v"), TYPE_STRING, text256.c_str()), 0u);
    DWORD value = 5;
    // The refused reads leave the DWORD at its default of 5.
    EXPECT_EQ(CCommon::ReadSetting(name64.c_str(), _T("v"), TYPE_DWORD, &value), 0);
    EXPECT_EQ(CCommon::ReadSetting(_T("S"), name64.c_str(), TYPE_DWORD, &value), 0);
    EXPECT_EQ(value, 5u);
    EXPECT_TRUE(LogSince(mark).empty());

    // The limits themselves fit.
    EXPECT_EQ(CCommon::WriteSetting(name63.c_str(), name63.c_str(), TYPE_STRING, text255.c_str()), 1u);
    std::vector<WCHAR> buffer(1024, 0);
    EXPECT_NE(CCommon::ReadSetting(name63.c_str(), name63.c_str(), TYPE_STRING, buffer.data()), 0);
    EXPECT_EQ(std::u16string(buffer.data()), text255);
}

TEST_F(CommonSettingsTest, InjectedFailuresLeaveDefaultsAndStoreNothing)
{
    const DWORD first = 1, second = 2;
    // A good value is stored first, so a later read can show that the failed write stored nothing.
    ASSERT_EQ(CCommon::WriteSetting(_T("OzSetup"), _T("Mute"), TYPE_DWORD, &first), 1u);
    // Failing the write request's code makes the write return 0.
    m_unit.Control().SetFailure("TBT0:", 0xE2002468, true);
    EXPECT_EQ(CCommon::WriteSetting(_T("OzSetup"), _T("Mute"), TYPE_DWORD, &second), 0u);
    // Failing the read code as well makes the read return 0 and keep the default of 99.
    m_unit.Control().SetFailure("TBT0:", 0xE2002464, true);
    DWORD mute = 99;
    EXPECT_EQ(CCommon::ReadSetting(_T("OZSETUP"), _T("Mute"), TYPE_DWORD, &mute), 0);
    EXPECT_EQ(mute, 99u);
    m_unit.Control().SetFailure("TBT0:", 0xE2002464, false);
    // With reads allowed again, the stored value is still 1, the one written before the failure.
    EXPECT_NE(CCommon::ReadSetting(_T("OZSETUP"), _T("Mute"), TYPE_DWORD, &mute), 0);
    EXPECT_EQ(mute, 1u);
}

TEST_F(CommonSettingsTest, WithoutTheUnitEveryCallReturnsZero)
{
    const DWORD one = 1;
    ASSERT_EQ(CCommon::WriteSetting(_T("OzSetup"), _T("Volume"), TYPE_DWORD, &one), 1u);
    // With the unit stopped, reads of both types keep the caller's defaults and writes of both
    // types return 0.
    m_unit.Stop();
    DWORD volume = 42;
    EXPECT_EQ(CCommon::ReadSetting(_T("OZSETUP"), _T("Volume"), TYPE_DWORD, &volume), 0);
    EXPECT_EQ(volume, 42u);
    WCHAR text[1024] = {u'd', u'e', u'f', 0};
    EXPECT_EQ(CCommon::ReadSetting(_T("OZMAIN"), _T("APPSTATE"), TYPE_STRING, text), 0);
    EXPECT_EQ(std::u16string(text), u"def");
    EXPECT_EQ(CCommon::WriteSetting(_T("OzSetup"), _T("Volume"), TYPE_DWORD, &one), 0u);
    EXPECT_EQ(CCommon::WriteSetting(_T("OzSetup"), _T("Name"), TYPE_STRING, _T("x")), 0u);
}

// A driver that answers a string read with 256 units and no terminator: the copy into the
// caller's buffer must still end within 256 units.
TEST(CommonSettings, AReplyWithoutTerminatorIsCutAtTwoHundredFiftyFiveUnits)
{
    // Every request is answered with result 1 and its own input echoed. The output is 516 bytes:
    // 256 UTF-16 units of 'z' with no zero among them, then four bytes starting with 1.
    FakeUnit fake([](oz::unit::DeviceRequest& request) {
        oz::unit::DeviceReply reply;
        reply.result = 1;
        reply.input = request.input;
        reply.output.assign(516, 0);
        for (size_t i = 0; i < 512; i += 2) reply.output[i] = 'z';
        reply.output[512] = 1;
        return reply;
    });
    fake.UseInThisProcess();
    std::vector<WCHAR> buffer(1024, 0x7F7F);
    EXPECT_NE(CCommon::ReadSetting(_T("OZMAIN"), _T("APPSTATE"), TYPE_STRING, buffer.data()), 0);
    // Units 0 to 254 are copied, unit 255 gets a zero in place of the 256th 'z', and unit 256
    // keeps its fill.
    for (size_t i = 0; i < 255; ++i) ASSERT_EQ(buffer[i], u'z') << i;
    EXPECT_EQ(buffer[255], 0);
    EXPECT_EQ(buffer[256], 0x7F7F);
}

}  // namespace
