// The message table's encoders and checked decoders.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "oz/unit/protocol.h"

namespace oz::unit {
namespace {

// A known-good request with a string, a code above 0x10000, a short byte array and a number,
// shared by several tests.
DeviceRequest SampleRequest()
{
    DeviceRequest m;
    m.device = "TBT0:";
    m.code = 0xE2002464;
    m.input = {1, 2, 3, 4, 5};
    m.outputSize = 516;
    return m;
}

TEST(Protocol, HeaderIsLittleEndianSizeKindFlagsId)
{
    const auto bytes = Encode(Ping{}, 0x01020304u);
    ASSERT_EQ(bytes.size(), kHeaderSize);
    // Size 12 at offset 0, kind 3 at 4, flags 0 at 6, and id 0x01020304 stored low byte first as
    // 04 03 02 01.
    const std::vector<uint8_t> expected = {12, 0, 0, 0, 0x03, 0x00, 0, 0, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(bytes, expected);
}

TEST(Protocol, MessagesRoundTrip)
{
    const auto bytes = Encode(SampleRequest(), 7);
    const auto header = ReadHeader(bytes);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->id, 7u);
    EXPECT_EQ(header->kind, static_cast<uint16_t>(MessageKind::DeviceRequest));
    const auto back = Decode<DeviceRequest>(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->device, "TBT0:");
    EXPECT_EQ(back->code, 0xE2002464u);
    EXPECT_EQ(back->input, (Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(back->outputSize, 516u);

    LogReadReply log;
    log.more = 1;
    log.entries.resize(2);
    // A sequence above 32 bits checks that the high word survives. The second entry leaves its
    // device empty.
    log.entries[0].sequence = 1ull << 40;
    log.entries[0].device = "TBT0:";
    log.entries[1].input = {9, 9};
    log.entries[1].injected = 1;
    const auto logBack = Decode<LogReadReply>(Encode(log, 1));
    ASSERT_TRUE(logBack);
    ASSERT_EQ(logBack->entries.size(), 2u);
    EXPECT_EQ(logBack->entries[0].sequence, 1ull << 40);
    EXPECT_EQ(logBack->entries[0].device, "TBT0:");
    EXPECT_EQ(logBack->entries[1].input, (Bytes{9, 9}));
    EXPECT_EQ(logBack->entries[1].injected, 1);
    EXPECT_EQ(logBack->more, 1);
}

TEST(Protocol, EveryCutOfAMessageIsRefused)
{
    const auto bytes = Encode(SampleRequest(), 1);
    // Tries every prefix, from 0 bytes up to one byte short of the full message.
    for (size_t size = 0; size < bytes.size(); ++size) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(size));
        // Fix the size field where there is one, so that only the payload is short.
        if (cut.size() >= 4) StoreU32(cut.data(), static_cast<uint32_t>(cut.size()));
        // Below 4 bytes there is no size field. From 4 to 11 bytes the header is too short, and
        // from 12 bytes on only the payload decoder can refuse the prefix.
        EXPECT_FALSE(Decode<DeviceRequest>(cut)) << "cut at " << size;
        // Dispatch must call every cut Malformed, not Unexpected. The no-op generic visitor
        // accepts any type.
        EXPECT_EQ(Dispatch(cut, [](const Header&, auto&) {}), DispatchResult::Malformed) << "cut at " << size;
    }
}

TEST(Protocol, BadHeadersAndPayloadsAreRefused)
{
    const auto good = Encode(SampleRequest(), 1);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    // Each case spoils one thing in a copy of the good packet. The string case overwrites the
    // device length, the first payload field, with a count far past the packet.
    const Case cases[] = {
        {"size larger than the packet", [](auto& b) { StoreU32(b.data(), static_cast<uint32_t>(b.size() + 1)); }},
        {"size smaller than the packet", [](auto& b) { StoreU32(b.data(), static_cast<uint32_t>(b.size() - 1)); }},
        {"unknown kind", [](auto& b) { StoreU16(b.data() + 4, 0x7777); }},
        {"unknown flag", [](auto& b) { StoreU16(b.data() + 6, 0x8000); }},
        {"trailing byte",
         [](auto& b) {
             // The size is raised to match, so the header passes and only the leftover byte after
             // the last field can cause the refusal.
             b.push_back(0);
             StoreU32(b.data(), static_cast<uint32_t>(b.size()));
         }},
        {"string length past the end", [](auto& b) { StoreU32(b.data() + kHeaderSize, 0xFFFFFFF0u); }},
    };
    for (const auto& c : cases) {
        auto bytes = good;
        c.spoil(bytes);
        EXPECT_FALSE(Decode<DeviceRequest>(bytes)) << c.what;
        EXPECT_EQ(Dispatch(bytes, [](const Header&, auto&) {}), DispatchResult::Malformed) << c.what;
    }
}

// Encoding reuses one buffer per thread: each message must still come out whole and alone,
// after a larger one, and while the thread ends (destructors that still send requests).
TEST(Protocol, EachEncodingIsItsOwnAfterALargerOneAndWhileTheThreadEnds)
{
    // The reference bytes, encoded before any larger message.
    const auto small = Encode(SampleRequest(), 9);
    DeviceRequest large = SampleRequest();
    // 40000 bytes of input grow the per-thread writer well beyond the 16 KiB it keeps.
    large.input.assign(40000, 0xAB);
    const auto big = Encode(large, 8);
    // Encoding the small message again after the large one must give identical bytes, with nothing
    // left over from the larger buffer.
    EXPECT_EQ(Encode(SampleRequest(), 9), small);
    ASSERT_TRUE(Decode<DeviceRequest>(big));
    EXPECT_EQ(Decode<DeviceRequest>(big)->input, large.input);

    // Its destructor encodes while the thread is ending, after the thread's scratch writer may
    // already be destroyed.
    struct AtThreadEnd {
        std::vector<uint8_t>* out = nullptr;
        ~AtThreadEnd()
        {
            if (out) *out = Encode(SampleRequest(), 9);
        }
    };
    std::vector<uint8_t> atEnd;
    std::thread([&atEnd] {
        // Made before the thread's first encoding, so destroyed after what that encoding made.
        thread_local AtThreadEnd last;
        last.out = &atEnd;
        // This first encoding creates the thread's scratch writer after last was constructed.
        // Thread-locals are destroyed in reverse order, so last's destructor runs after the writer
        // is gone and must still produce the same bytes as small.
        Encode(Ping{}, 1);
    }).join();
    EXPECT_EQ(atEnd, small);
}

TEST(Protocol, ARecordCountLargerThanThePayloadIsRefusedBeforeAllocating)
{
    // A hand-built LogReadReply: a size placeholder, the kind, flags 0 and id 1, then a record
    // count of 0xFFFFFFFF followed by a single byte.
    Writer w;
    w.U32(0);
    w.U16(static_cast<uint16_t>(MessageKind::LogReadReply));
    w.U16(0);
    w.U32(1);
    w.U32(0xFFFFFFFFu);  // entries
    w.U8(0);
    auto bytes = w.Take();
    // The size is patched afterwards so the header passes. One byte cannot hold 4294967295
    // entries, so the count alone must cause the refusal.
    StoreU32(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_FALSE(Decode<LogReadReply>(bytes));
}

TEST(Protocol, DispatchOffersOnlyTheTypesAVisitorTakes)
{
    // Only a Ping overload exists, so Dispatch reports a Pong as Unexpected without calling the
    // visitor.
    struct Visitor {
        int pings = 0;
        void operator()(const Header&, const Ping&) { ++pings; }
    } visitor;
    EXPECT_EQ(Dispatch(Encode(Ping{}, 1), visitor), DispatchResult::Handled);
    EXPECT_EQ(Dispatch(Encode(Pong{}, 1), visitor), DispatchResult::Unexpected);
    EXPECT_EQ(visitor.pings, 1);
}

TEST(Protocol, KindsHaveNamesAndDirections)
{
    EXPECT_STREQ(KindName(static_cast<uint16_t>(MessageKind::DeviceReply)), "DeviceReply");
    // A kind missing from the table has no name.
    EXPECT_EQ(KindName(0x7777), nullptr);
    EXPECT_EQ(KindDirection(static_cast<uint16_t>(MessageKind::Hello)), Direction::Request);
    EXPECT_EQ(KindDirection(static_cast<uint16_t>(MessageKind::HelloReply)), Direction::Reply);
}

TEST(Protocol, TraceShowsKindIdAndFields)
{
    const std::string line = Describe(Encode(SampleRequest(), 42));
    // The device is quoted, the code is above 0x10000 so it prints in hex, and the input shows its
    // count and hex bytes.
    EXPECT_NE(line.find("DeviceRequest id=42"), std::string::npos) << line;
    EXPECT_NE(line.find("device=\"TBT0:\""), std::string::npos) << line;
    EXPECT_NE(line.find("code=0xE2002464"), std::string::npos) << line;
    EXPECT_NE(line.find("input=<5 bytes 0102030405>"), std::string::npos) << line;
    // Three bytes are shorter than the header, so only the length is reported.
    EXPECT_NE(Describe(std::vector<uint8_t>{1, 2, 3}).find("malformed"), std::string::npos);
}

}  // namespace
}  // namespace oz::unit
