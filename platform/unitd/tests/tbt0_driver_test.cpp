// "TBT0:" and the board around it: the settings requests' exact layouts, refused records,
// unknown devices and codes, injected failures and the request log.
#include <poll.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "board.h"
#include "oz/base/types.h"
#include "oz/unit/setting_layout.h"
#include "tbt0_driver.h"

namespace oz::unitd {
namespace {

namespace layout = unit::settings;

// Builds one settings record through layout::BuildRecord. If the layout refuses the arguments, the
// test is marked failed but still gets a zeroed record of kRecordSize bytes, so the request that
// follows keeps its size rules and does not crash.
unit::Bytes Record(std::u16string_view section, std::u16string_view name, uint32_t type, uint32_t number = 0,
                   std::u16string_view text = {})
{
    auto record = layout::BuildRecord(section, name, type, number, text);
    EXPECT_TRUE(record);
    return record ? *record : unit::Bytes(layout::kRecordSize, 0);
}

// Each test gets a fresh Board with one Tbt0Driver registered as "TBT0:". Its SettingsStore is
// default-built rather than loaded from a folder as in the on-disk test below, so values never
// outlive the test.
class Tbt0Test : public ::testing::Test {
protected:
    Tbt0Test() { m_board.Add("TBT0:", std::make_unique<Tbt0Driver>(SettingsStore())); }

    // The input is kept in m_lastInput rather than passed as a temporary because Request is handed
    // the buffer itself, and a driver may write into it, as EchoDriver below does. Every request
    // here claims process id 1234.
    DeviceAnswer Send(uint32_t code, unit::Bytes input, uint32_t outputSize, std::string_view device = "TBT0:")
    {
        m_lastInput = std::move(input);
        return m_board.Request(1234, device, code, m_lastInput, outputSize);
    }
    // A write asks for exactly 4 bytes of output: one 32-bit answer word, which is 1 after a
    // stored value. A read asks for kReplySize: the value first, then the found flag at
    // kFoundOffset.
    DeviceAnswer Write(unit::Bytes record) { return Send(layout::kWriteCode, std::move(record), 4); }
    DeviceAnswer Read(unit::Bytes record) { return Send(layout::kReadCode, std::move(record), layout::kReplySize); }

    Board m_board;
    unit::Bytes m_lastInput;
};

// Reads the 32-bit found flag, which is 1 for a stored value and 0 otherwise. The answer must be a
// successful read, because a refused answer's output is empty and has no byte at kFoundOffset.
uint32_t Found(const DeviceAnswer& a) { return unit::LoadU32(a.output.data() + layout::kFoundOffset); }

TEST_F(Tbt0Test, AWriteIsAnsweredWithOneAndReadBackUnderAnyCaseOfTheSection)
{
    const auto w = Write(Record(u"OzSetup", u"Volume", 4, 0x11223344));
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.output, (std::vector<uint8_t>{1, 0, 0, 0}));

    // The section is looked up ignoring case: "OZSETUP" finds what was written under "OzSetup".
    const auto r = Read(Record(u"OZSETUP", u"Volume", 4));
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.output.size(), layout::kReplySize);
    EXPECT_EQ(unit::LoadU32(r.output.data()), 0x11223344u);
    EXPECT_EQ(Found(r), 1u);
    // Nothing but the value and the flag.
    for (size_t i = 4; i < layout::kFoundOffset; ++i) ASSERT_EQ(r.output[i], 0) << i;
}

TEST_F(Tbt0Test, ANeverWrittenValueIsNotFound)
{
    const auto r = Read(Record(u"OZSETUP", u"Nothing", 4));
    ASSERT_TRUE(r.ok);
    // A miss zeroes the whole reply, value bytes included, not just the flag.
    EXPECT_EQ(r.output, std::vector<uint8_t>(layout::kReplySize, 0));
}

TEST_F(Tbt0Test, StringsOfEveryTypeButFourRoundTripWithTheirTerminator)
{
    // Every type but 4 stores the value as text, and a read of type 1 finds it whatever type it
    // was written with. The last letter differs per type so an old value can't pass: type 7 gives
    // u'A' + 7 = 'H', and 0xFFFFFFFF % 26 = 21 gives 'V'.
    for (const uint32_t type : {1u, 0u, 2u, 7u, 0xFFFFFFFFu}) {
        const std::u16string text = u"값 " + std::u16string(1, static_cast<char16_t>(u'A' + type % 26));
        ASSERT_TRUE(Write(Record(u"OzText", u"Name", type, 0, text)).ok) << type;
        const auto r = Read(Record(u"OZTEXT", u"Name", 1));
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(Found(r), 1u);
        // The text is taken up to its terminator within the first kValueBytes of the reply.
        EXPECT_EQ(layout::TerminatedText(std::span(r.output).first(layout::kValueBytes)), text) << type;
    }
}

TEST_F(Tbt0Test, AValueIsFoundOnlyAsTheKindItWasWrittenAs)
{
    ASSERT_TRUE(Write(Record(u"S", u"Number", 4, 5)).ok);
    ASSERT_TRUE(Write(Record(u"S", u"Text", 1, 0, u"abc")).ok);
    // A number read as text, or text read as a number, is reported as not found.
    EXPECT_EQ(Found(Read(Record(u"S", u"Number", 1))), 0u);
    EXPECT_EQ(Found(Read(Record(u"S", u"Text", 4))), 0u);
}

TEST_F(Tbt0Test, TheLongestStringFillsTheReplyWithItsTerminator)
{
    const std::u16string text(255, u'x');
    ASSERT_TRUE(Write(Record(u"S", u"Long", 1, 0, text)).ok);
    const auto r = Read(Record(u"S", u"Long", 1));
    // 255 units plus the terminator make 256 UTF-16 units. The last 'x' is unit 254 at byte 508,
    // and the terminator is unit 255 at bytes 510–511.
    EXPECT_EQ(unit::LoadU16(r.output.data() + 2 * 254), u'x');
    EXPECT_EQ(unit::LoadU16(r.output.data() + 2 * 255), 0);
}

TEST_F(Tbt0Test, RecordsThatDoNotFitTheirFieldsAreRefusedAndStoreNothing)
{
    // Fills a field with 'a' bytes, so every UTF-16 unit is 0x6161 and none is a terminator. Type
    // 1 makes the value field count as a string, so its terminator is checked too.
    const auto full = [](size_t offset, size_t bytes) {
        auto record = unit::Bytes(layout::kRecordSize, 0);
        for (size_t i = 0; i < bytes; ++i) record[offset + i] = 'a';  // no zero unit anywhere in the field
        unit::StoreU32(record.data() + layout::kTypeOffset, 1);
        return record;
    };
    const struct {
        const char* what;
        unit::Bytes input;
        uint32_t code;
        uint32_t outputSize;
        uint32_t error;
    } cases[] = {
        {"section without terminator", full(layout::kSectionOffset, layout::kNameBytes), layout::kWriteCode, 4,
         ERROR_INVALID_PARAMETER},
        {"name without terminator", full(layout::kNameOffset, layout::kNameBytes), layout::kWriteCode, 4,
         ERROR_INVALID_PARAMETER},
        {"string without terminator", full(layout::kValueOffset, layout::kValueBytes), layout::kWriteCode, 4,
         ERROR_INVALID_PARAMETER},
        {"read: section without terminator", full(layout::kSectionOffset, layout::kNameBytes), layout::kReadCode,
         layout::kReplySize, ERROR_INVALID_PARAMETER},
        {"short record", unit::Bytes(layout::kRecordSize - 1, 0), layout::kWriteCode, 4, ERROR_INVALID_PARAMETER},
        {"no room for the answer", Record(u"S", u"v", 4), layout::kWriteCode, 3, ERROR_INSUFFICIENT_BUFFER},
        {"no room for the reply", Record(u"S", u"v", 4), layout::kReadCode, layout::kReplySize - 1,
         ERROR_INSUFFICIENT_BUFFER},
    };
    // Every refusal, whether a bad field, a short record or too small an output, fails with its
    // own error and returns no output at all.
    for (const auto& c : cases) {
        const auto a = Send(c.code, c.input, c.outputSize);
        EXPECT_FALSE(a.ok) << c.what;
        EXPECT_EQ(a.error, c.error) << c.what;
        EXPECT_TRUE(a.output.empty()) << c.what;
    }
    // The name with its terminator in the last unit of its field is the longest that fits.
    auto edge = full(layout::kNameOffset, layout::kNameBytes - 2);
    edge[layout::kSectionOffset] = 'S';
    EXPECT_TRUE(Send(layout::kWriteCode, edge, 4).ok);
    bool more = false;
    // An empty device filter reads every entry, and refused requests are logged too: 7 refused
    // cases plus the edge write give 8 entries.
    EXPECT_EQ(m_board.Log().Read("", 0, 1 << 20, more).size(), std::size(cases) + 1);
}

TEST_F(Tbt0Test, UnknownDevicesAndCodesFail)
{
    // An unregistered device fails with ERROR_FILE_NOT_FOUND, both from Request and from Open.
    const auto unknownDevice = Send(layout::kReadCode, Record(u"S", u"v", 4), layout::kReplySize, "XYZ9:");
    EXPECT_FALSE(unknownDevice.ok);
    EXPECT_EQ(unknownDevice.error, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(m_board.Open("XYZ9:"), static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
    // Device names match ignoring case, so "tbt0:" opens the driver added as "TBT0:".
    EXPECT_EQ(m_board.Open("tbt0:"), 0u);

    // The board's other codes come with the board's other features.
    for (const uint32_t code : {0xE2002428u, 0xE2002434u, 0u}) {
        const auto a = Send(code, unit::Bytes(4, 0), 4, "tbt0:");
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.error, ERROR_INVALID_FUNCTION);
    }
}

TEST_F(Tbt0Test, ACountedFailureStopsOnlyTheNextRequests)
{
    // With a count of 2, exactly the next two write requests fail. The third write, and every one
    // after it, is handled normally.
    m_board.SetFailure("TBT0:", layout::kWriteCode, true, 2);
    EXPECT_FALSE(Write(Record(u"S", u"v", 4, 1)).ok);
    EXPECT_FALSE(Write(Record(u"S", u"v", 4, 1)).ok);
    EXPECT_TRUE(Write(Record(u"S", u"v", 4, 1)).ok);
    EXPECT_TRUE(Write(Record(u"S", u"v", 4, 2)).ok);
}

TEST_F(Tbt0Test, AnInjectedFailureStopsOneCodeOfOneDeviceUntilLifted)
{
    // With no count, the failure holds until SetFailure is called again with false. The device
    // name is matched ignoring case here as well.
    m_board.SetFailure("tbt0:", layout::kWriteCode, true);
    const auto failed = Write(Record(u"S", u"v", 4, 1));
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.error, ERROR_GEN_FAILURE);
    // The injected failure is tied to the write code only. The read still answers, and shows that
    // the failed write stored nothing.
    EXPECT_EQ(Found(Read(Record(u"S", u"v", 4))), 0u);  // nothing stored, and reads still work

    m_board.SetFailure("TBT0:", layout::kWriteCode, false);
    EXPECT_TRUE(Write(Record(u"S", u"v", 4, 1)).ok);

    // What a client can make the board keep is bounded.
    EXPECT_EQ(m_board.SetFailure(std::string(65, 'D'), 1, true), static_cast<uint32_t>(ERROR_INVALID_NAME));
    // A device that is not on the board, "X0:", is still accepted. kMaxFailures distinct codes
    // fill every slot; one more new code fails with ERROR_NOT_ENOUGH_MEMORY, while re-setting an
    // existing entry takes no slot and succeeds.
    for (uint32_t code = 0; code < Board::kMaxFailures; ++code) ASSERT_EQ(m_board.SetFailure("X0:", code, true), 0u);
    EXPECT_EQ(m_board.SetFailure("X0:", 0xFFFF, true), static_cast<uint32_t>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(m_board.SetFailure("X0:", 0, true), 0u);  // already set

    bool more = false;
    // Only the requests to TBT0: are logged, and SetFailure calls are not: the injected write
    // failure, the read, and the successful write give three entries.
    const auto log = m_board.Log().Read("TBT0:", 0, 1 << 20, more);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].injected, 1);
    EXPECT_EQ(log[0].result, 0u);
    EXPECT_EQ(log[0].error, static_cast<uint32_t>(ERROR_GEN_FAILURE));
    EXPECT_EQ(log[1].injected, 0);
    EXPECT_EQ(log[2].result, 1u);
}

// With the store on disk, the loop hands a write to the store and goes on: a read meanwhile is
// answered at once from the values already acknowledged, and the write is answered (and logged)
// only when the loop takes its result, once it is durable.
TEST(Tbt0OnDisk, AWriteIsAnsweredLaterAndReadsMeanwhileAreAnsweredAtOnce)
{
    // mkdtemp replaces the XXXXXX suffix in place, which is why the template is a writable
    // std::string passed by data().
    std::string folder = ::testing::TempDir() + "oz-tbt0-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder.data()));
    {
        std::string error;
        auto store = SettingsStore::Load(folder, error);
        ASSERT_TRUE(store) << error;
        Board board;
        auto driver = std::make_unique<Tbt0Driver>(std::move(*store));
        // A reference is kept before ownership moves to the board, so the test can poll
        // CompletionFd and call Complete itself.
        Tbt0Driver& tbt0 = *driver;
        board.Add("TBT0:", std::move(driver));

        std::vector<DeviceAnswer> later;
        auto write = Record(u"OzSetup", u"Volume", 4, 9);
        const auto first = board.Request(1, "TBT0:", layout::kWriteCode, write, 4,
                                         [&later](DeviceAnswer a) { later.push_back(std::move(a)); });
        EXPECT_TRUE(first.deferred);
        auto read = Record(u"OZSETUP", u"Volume", 4);
        const auto meanwhile = board.Request(1, "TBT0:", layout::kReadCode, read, layout::kReplySize,
                                             [](DeviceAnswer) { FAIL() << "a read is never deferred"; });
        ASSERT_FALSE(meanwhile.deferred);
        // The read sees only acknowledged values, so the pending write is not found yet.
        EXPECT_EQ(Found(meanwhile), 0u);
        bool more = false;
        // Only the read is logged so far; the write is logged when its answer is delivered.
        EXPECT_EQ(board.Log().Read("TBT0:", 0, 1 << 20, more).size(), 1u);

        // Waits up to 60 seconds for the completion fd to become readable, then lets Complete
        // deliver finished results. It repeats until the write's callback has run.
        while (later.empty()) {
            pollfd p{tbt0.CompletionFd(), POLLIN, 0};
            ASSERT_EQ(::poll(&p, 1, 60000), 1);
            tbt0.Complete();
        }
        ASSERT_EQ(later.size(), 1u);
        EXPECT_TRUE(later[0].ok);
        EXPECT_EQ(later[0].output, (std::vector<uint8_t>{1, 0, 0, 0}));
        const auto log = board.Log().Read("TBT0:", 0, 1 << 20, more);
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[1].code, layout::kWriteCode);
        EXPECT_EQ(log[1].result, 1u);
        const auto after = board.Request(1, "TBT0:", layout::kReadCode, read, layout::kReplySize);
        EXPECT_EQ(Found(after), 1u);
        EXPECT_EQ(unit::LoadU32(after.output.data()), 9u);
    }
    std::filesystem::remove_all(folder);
}

// A driver that answers into its input buffer, as the board's query words do.
class EchoDriver final : public DeviceDriver {
public:
    // Increments every input byte in place and answers with 10 more bytes of 0xEE than the caller
    // asked for. This checks that the board trims the output and logs the input as it arrived.
    DeviceAnswer Control(DeviceCall& call) override
    {
        for (auto& b : call.input) b = static_cast<uint8_t>(b + 1);
        return {true, 0, std::vector<uint8_t>(call.outputSize + 10, 0xEE)};
    }
};

TEST(Board, LogsEveryRequestAsItCameInAndKeepsTheLastOnes)
{
    Board board;
    board.Add("Echo0:", std::make_unique<EchoDriver>());
    std::vector<uint8_t> input = {1, 2, 3};
    // The driver was added as "Echo0:" and is found as "ECHO0:".
    const auto a = board.Request(77, "ECHO0:", 9, input, 2);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.output.size(), 2u);  // never more than the caller has room for
    // The driver's change reaches the caller's buffer, yet the log entry below still holds {1, 2,
    // 3}.
    EXPECT_EQ(input, (std::vector<uint8_t>{2, 3, 4}));

    bool more = false;
    auto log = board.Log().Read("", 0, 1 << 20, more);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].device, "ECHO0:");
    EXPECT_EQ(log[0].pid, 77u);
    EXPECT_EQ(log[0].code, 9u);
    EXPECT_EQ(log[0].input, (unit::Bytes{1, 2, 3}));

    // Adds kCapacity + 5 entries with codes 0 to kCapacity + 4, for kCapacity + 6 in all. The 6
    // oldest fall out: the first request (code 9), then codes 0 to 4. That leaves code 5 at the
    // front and kCapacity + 4 at the back.
    for (size_t i = 0; i < RequestLog::kCapacity + 5; ++i)
        board.Request(1, "echo0:", static_cast<uint32_t>(i), input, 0);
    log = board.Log().Read("", 0, 1 << 30, more);
    ASSERT_EQ(log.size(), RequestLog::kCapacity);
    EXPECT_EQ(log.front().code, 5u);
    EXPECT_EQ(log.back().code, RequestLog::kCapacity + 4);
    EXPECT_TRUE(
        std::is_sorted(log.begin(), log.end(), [](const auto& x, const auto& y) { return x.sequence < y.sequence; }));
    // A budget of 1 << 30 takes everything, so more stays false.
    EXPECT_FALSE(more);
    // An entry that takes an old one's place keeps nothing of it.
    std::vector<uint8_t> shorter = {7};
    // This entry pushes out code 5, so code 6 is now oldest. Its 1-byte input replaces a 3-byte
    // one and keeps no leftover bytes.
    board.Request(2, "echo0:", 1, shorter, 0);
    log = board.Log().Read("", 0, 1 << 30, more);
    EXPECT_EQ(log.back().input, (unit::Bytes{7}));
    EXPECT_EQ(log.back().inputSize, 1u);
    EXPECT_EQ(log.front().code, 6u);

    // A small budget pages the log; `after` continues where the last page ended.
    const auto page = board.Log().Read("ECHO0:", 0, 200, more);
    EXPECT_TRUE(more);
    ASSERT_FALSE(page.empty());
    const auto next = board.Log().Read("ECHO0:", page.back().sequence, 1 << 30, more);
    EXPECT_EQ(page.size() + next.size(), RequestLog::kCapacity);
    EXPECT_TRUE(board.Log().Read("OTHER:", 0, 1 << 30, more).empty());
}

}  // namespace
}  // namespace oz::unitd
