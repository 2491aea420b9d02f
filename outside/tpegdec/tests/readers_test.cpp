// The kit's packet decoder and the decoder's frame reader on bytes written here by hand: the
// CRC, one packet, data group and frame read back field by field, and a table of damage that
// must be counted and skipped without losing the good frame after it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame_reader.h"
#include "oz/tpeg/applications.h"
#include "oz/tpeg/crc.h"
#include "oz/tpeg/frame_queue.h"
#include "packet_decoder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using oz::rorude::KitCounts;
using oz::rorude::PacketDecoder;
using oz::tpegdec::DecoderCounts;
using oz::tpegdec::FrameReader;
using oz::tpegdec::Message;

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(TpegCrc, MatchesTheCheckValuesOfTheCcittCrc)
{
    // The check value of the CRC (x^16 + x^12 + x^5 + 1, preset ones, inverted) of "123456789".
    EXPECT_EQ(oz::tpeg::Crc16(Text("123456789")), 0xD64E);
    EXPECT_EQ(oz::tpeg::Crc16(Bytes{}), 0x0000);
    // Cut anywhere, the same.
    const Bytes all = Text("123456789");
    EXPECT_EQ(oz::tpeg::Crc16(std::span(all).first(4), std::span(all).subspan(4)), 0xD64E);
}

// ---- Writers, straight from the standards' field tables -------------------------------------

void Put16(Bytes& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
void PutCrc(Bytes& b) { Put16(b, oz::tpeg::Crc16(b)); }

// A component: SCID, length, header CRC (SCID, length, first 13 data bytes), data, data CRC.
Bytes Component(uint8_t scid, const Bytes& data, int lieLengthBy = 0)
{
    Bytes head{scid};
    Put16(head, static_cast<uint16_t>(data.size() + lieLengthBy));
    Bytes covered = head;
    covered.insert(covered.end(), data.begin(), data.begin() + std::min<long>(13, static_cast<long>(data.size())));
    Put16(head, oz::tpeg::Crc16(covered));
    head.insert(head.end(), data.begin(), data.end());
    Put16(head, oz::tpeg::Crc16(data));
    return head;
}

// A service frame: sync, length, header CRC (sync, length, 12 bytes after the CRC), type 1,
// service id, encryption id, components.
Bytes Frame(const std::vector<Bytes>& components, uint8_t encryption = 0, int lieLengthBy = 0)
{
    Bytes after{1, 0x1E, 0x04, 0x45, encryption};
    for (const Bytes& c : components) after.insert(after.end(), c.begin(), c.end());
    Bytes frame{0xFF, 0x0F};
    Put16(frame, static_cast<uint16_t>(after.size() - 1 + lieLengthBy));
    Bytes covered = frame;
    covered.insert(covered.end(), after.begin(), after.begin() + std::min<long>(12, static_cast<long>(after.size())));
    Put16(frame, oz::tpeg::Crc16(covered));
    frame.insert(frame.end(), after.begin(), after.end());
    return frame;
}

Bytes Sni(uint8_t scid, uint16_t application)
{
    Bytes table{0x01, 1, scid};
    Put16(table, application);
    return Component(0, table);
}

// A data group: extension 0, CRC 1, segment 0, user access 0, type 0; continuity, repetition 0.
Bytes Group(unsigned continuity, const Bytes& data)
{
    Bytes g{0x40, static_cast<uint8_t>(continuity << 4)};
    g.insert(g.end(), data.begin(), data.end());
    PutCrc(g);
    return g;
}

// A packet of LENGTH bytes: length code, continuity, first and last, address, command 0,
// useful length, data padded with zeros, CRC.
Bytes Packet(size_t length, unsigned continuity, bool first, bool last, uint16_t address, const Bytes& data)
{
    Bytes p{static_cast<uint8_t>((length / 24 - 1) << 6 | continuity << 4 | (first ? 8 : 0) | (last ? 4 : 0) |
                                 address >> 8),
            static_cast<uint8_t>(address), static_cast<uint8_t>(data.size())};
    p.insert(p.end(), data.begin(), data.end());
    p.resize(length - 2, 0);
    PutCrc(p);
    return p;
}

// ---- Field by field -------------------------------------------------------------------------

TEST(TpegReaders, ReadBackAPacketAGroupAndAFrameWrittenByHand)
{
    const uint16_t ctt = oz::tpeg::ApplicationByEvent(6124)->id;
    const Bytes frame = Frame({Sni(7, ctt), Component(7, Text("slow"))});
    // The fields as the tables give them, byte for byte.
    EXPECT_EQ(frame[0], 0xFF);
    EXPECT_EQ(frame[1], 0x0F);
    EXPECT_EQ(oz::tpeg::Be16(&frame[2]), frame.size() - 7);
    const Bytes group = Group(3, frame);
    EXPECT_EQ(group[0], 0x40);
    EXPECT_EQ(group[1], 0x30);
    ASSERT_LE(group.size(), 91u);
    const Bytes packet = Packet(96, 2, true, true, 0x123, group);
    EXPECT_EQ(packet[0], 0xED);  // 11 10 11 01
    EXPECT_EQ(packet[1], 0x23);
    EXPECT_EQ(packet[2], group.size());
    EXPECT_EQ(packet.size(), 96u);

    std::vector<Bytes> payloads;
    PacketDecoder decoder(0x123, 0x4000,
                          [&](std::span<const uint8_t> d) { payloads.emplace_back(d.begin(), d.end()); });
    decoder.Feed(packet);
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(payloads[0], frame);
    EXPECT_EQ(decoder.Counts().packets, 1u);
    EXPECT_EQ(decoder.Counts().groups, 1u);

    FrameReader reader;
    std::vector<Message> messages;
    reader.Read(payloads[0], messages);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].event, 6124);
    EXPECT_EQ(messages[0].application, ctt);
    EXPECT_EQ(messages[0].scid, 7);
    EXPECT_EQ(messages[0].serviceId, 0x1E0445u);
    EXPECT_EQ(messages[0].bytes, Text("slow"));
    EXPECT_EQ(reader.Counts().frames, 1u);
}

// ---- Damage ---------------------------------------------------------------------------------

// A stream of packets at address 1: the SNI, then messages "m0" ... "m5", each frame its own
// group of two packets of 48 bytes, so that losing a middle packet is possible.
struct Unit {
    Bytes frame;
    uint16_t address = 1;
    bool restart = false;  // packet and group indices start again here, as where a loop wraps
};

std::vector<Unit> GoodUnits()
{
    std::vector<Unit> units;
    Bytes sniFrame = Frame({Sni(9, oz::tpeg::ApplicationByEvent(6129)->id)});
    units.push_back({sniFrame});
    for (int i = 0; i < 6; ++i) units.push_back({Frame({Component(9, Text("message number " + std::to_string(i)))})});
    return units;
}

struct Damage {
    const char* name;
    // Changes the units before they are cut into packets (frame or address level).
    std::function<void(std::vector<Unit>&)> units;
    // Changes the packets after cutting: [unit][0] is a unit's first packet, [unit][1] its last.
    std::function<void(std::vector<std::vector<Bytes>>&)> packets;
    std::function<uint64_t(const KitCounts&, const DecoderCounts&)> counted;
    uint64_t times;
    std::vector<int> lost;  // messages that cannot arrive
};

std::vector<std::vector<Bytes>> Cut(const std::vector<Unit>& units)
{
    std::vector<std::vector<Bytes>> packets;
    std::map<uint16_t, unsigned> continuity;
    unsigned group = 0;
    for (const Unit& u : units) {
        if (u.restart) continuity.clear(), group = 0;
        const Bytes g = Group(group++ & 0xF, u.frame);
        const size_t half = (g.size() + 1) / 2;
        if (half > 43) throw std::logic_error("a unit must fit two 48-byte packets");
        unsigned& index = continuity[u.address];
        packets.push_back({Packet(48, index++ & 3, true, false, u.address, Bytes(g.begin(), g.begin() + half)),
                           Packet(48, index++ & 3, false, true, u.address, Bytes(g.begin() + half, g.end()))});
    }
    return packets;
}

TEST(TpegReaders, DamageIsCountedAndSkippedAndTheNextGoodFrameDecoded)
{
    const auto k = [](auto field) { return [field](const KitCounts& c, const DecoderCounts&) { return c.*field; }; };
    const auto d = [](auto field) { return [field](const KitCounts&, const DecoderCounts& c) { return c.*field; }; };
    const auto resign = [](Bytes& frame) {  // a new header CRC for a frame changed after it
        Bytes covered(frame.begin(), frame.begin() + 4);
        covered.insert(covered.end(), frame.begin() + 6,
                       frame.begin() + std::min<long>(18, static_cast<long>(frame.size())));
        oz::tpeg::PutBe16(&frame[4], oz::tpeg::Crc16(covered));
    };
    const std::vector<Damage> table{
        {"flipped bit", nullptr, [](auto& p) { p[3][0][20] ^= 0x10; }, k(&KitCounts::badPackets), 1, {2}},
        {"lost packet", nullptr, [](auto& p) { p[3].erase(p[3].begin()); }, k(&KitCounts::lostPackets), 1, {2}},
        {"foreign address", [](auto& u) { u[3].address = 5; }, nullptr, k(&KitCounts::foreign), 2, {2}},
        {"truncated group: its last packet never came",
         nullptr,
         [](auto& p) {
             // The last packet of unit 3 never came; unit 4 follows on with the next index.
             p[3].pop_back();
             for (size_t u = 4; u < p.size(); ++u)
                 for (Bytes& packet : p[u]) {
                     packet[0] = static_cast<uint8_t>((packet[0] & ~0x30) | (((packet[0] >> 4) - 1) & 3) << 4);
                     oz::tpeg::PutBe16(&packet[46], oz::tpeg::Crc16(std::span<const uint8_t>(packet).first(46)));
                 }
         },
         k(&KitCounts::truncatedGroups),
         1,
         {2}},
        {"bad group CRC",
         nullptr,
         [](auto& p) {
             Bytes& last = p[3][1];
             last[3 + last[2] - 1] ^= 0xFF;  // the group CRC's last byte, under a good packet CRC
             oz::tpeg::PutBe16(&last[46], oz::tpeg::Crc16(std::span<const uint8_t>(last).first(46)));
         },
         k(&KitCounts::badGroups),
         1,
         {2}},
        {"bad frame header CRC", [](auto& u) { u[3].frame[5] ^= 1; }, nullptr, d(&DecoderCounts::badHeaders), 1, {2}},
        {"bad component header CRC",
         [resign](auto& u) {
             u[3].frame[15] ^= 1;
             resign(u[3].frame);
         },
         nullptr,
         d(&DecoderCounts::badComponents),
         1,
         {2}},
        {"bad data CRC", [](auto& u) { u[3].frame.back() ^= 1; }, nullptr, d(&DecoderCounts::badData), 1, {2}},
        {"garbage between frames",
         [](auto& u) {
             u[3].frame.insert(u[3].frame.begin(), {0xFF, 0x00, 0x12, 0x0F});
         },
         nullptr,
         d(&DecoderCounts::garbage),
         1,
         {}},
        {"frame length lying",
         [resign](auto& u) {
             u[3].frame[3] += 40;
             resign(u[3].frame);
         },
         nullptr,
         d(&DecoderCounts::badLengths),
         1,
         {2}},
        {"component length lying",
         [](auto& u) { u[3].frame = Frame({Component(9, Text("message number 2"), 30)}); },
         nullptr,
         d(&DecoderCounts::badLengths),
         1,
         {2}},
        {"encrypted frame",
         [](auto& u) { u[3].frame = Frame({Component(9, Text("message number 2"))}, 1); },
         nullptr,
         d(&DecoderCounts::encrypted),
         1,
         {2}},
        {"the loop's continuity jump",
         [](auto& u) { u[3].restart = true; },
         nullptr,
         [](const KitCounts& c, const DecoderCounts&) { return c.lostPackets + c.groupGaps; },
         2,
         {}},
    };
    for (const Damage& damage : table) {
        SCOPED_TRACE(damage.name);
        std::vector<Unit> units = GoodUnits();
        if (damage.units) damage.units(units);
        std::vector<std::vector<Bytes>> packets = Cut(units);
        if (damage.packets) damage.packets(packets);

        FrameReader reader;
        std::vector<Message> messages;
        PacketDecoder decoder(1, 0x4000, [&](std::span<const uint8_t> payload) { reader.Read(payload, messages); });
        for (const auto& unit : packets)
            for (const Bytes& packet : unit) decoder.Feed(packet);

        EXPECT_EQ(damage.counted(decoder.Counts(), reader.Counts()), damage.times);
        std::vector<std::string> got;
        for (const Message& m : messages) got.emplace_back(m.bytes.begin(), m.bytes.end());
        std::vector<std::string> expected;
        for (int i = 0; i < 6; ++i)
            if (std::find(damage.lost.begin(), damage.lost.end(), i) == damage.lost.end())
                expected.push_back("message number " + std::to_string(i));
        EXPECT_EQ(got, expected);
    }
}

TEST(TpegReaders, AnUndamagedStreamCountsNothingBad)
{
    const auto packets = Cut(GoodUnits());
    FrameReader reader;
    std::vector<Message> messages;
    PacketDecoder decoder(1, 0x4000, [&](std::span<const uint8_t> payload) { reader.Read(payload, messages); });
    for (const auto& unit : packets)
        for (const Bytes& packet : unit) decoder.Feed(packet);
    const KitCounts& k = decoder.Counts();
    const DecoderCounts& c = reader.Counts();
    EXPECT_EQ(k.badPackets + k.lostPackets + k.badGroups + k.truncatedGroups + k.groupGaps + k.foreign, 0u);
    EXPECT_EQ(c.badHeaders + c.badLengths + c.badComponents + c.badData + c.garbage + c.encrypted + c.unknownScid, 0u);
    EXPECT_EQ(messages.size(), 6u);
}

TEST(TpegFrameQueue, AFullQueueDropsWholeFramesAndKeepsTheirOrder)
{
    oz::tpeg::FrameQueue queue;
    queue.Reset(10);
    EXPECT_TRUE(queue.Push(Text("abcd")));
    EXPECT_TRUE(queue.Push(Text("efgh")));
    EXPECT_FALSE(queue.Push(Text("ijk")));  // 11 bytes would not fit: none of it goes in
    EXPECT_TRUE(queue.Push(Text("ij")));
    EXPECT_EQ(queue.Dropped(), 1u);
    std::atomic<bool> stop{false};
    Bytes frame;
    for (const char* expected : {"abcd", "efgh", "ij"}) {
        ASSERT_TRUE(queue.Pop(frame, stop));
        EXPECT_EQ(frame, Text(expected));
    }
    EXPECT_EQ(queue.QueuedBytes(), 0u);
    stop = true;
    queue.Wake();
    EXPECT_FALSE(queue.Pop(frame, stop));
}

}  // namespace
