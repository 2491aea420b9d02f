// The transport-stream test's ring and replay filter alone: a ring wrapped many times by a
// producer and a consumer that use different block sizes gives every packet once, in order; the
// filter passes each packet with a good sync byte once, skips the rest and sends its last,
// part-filled block, however the file's bytes are cut.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "TsPackets.h"

namespace {

using namespace oz::dmb::ts;

// Builds one packet: the sync value at byte 0, id in host byte order at bytes 1 to 4, and every
// other byte id * 13 cut to 8 bits, so packets differ in their filler too. For id 20, 260 wraps to
// 4.
std::vector<uint8_t> Packet(uint32_t id, uint8_t sync = kSyncByte)
{
    std::vector<uint8_t> p(kPacketBytes, static_cast<uint8_t>(id * 13));
    p[0] = sync;
    std::memcpy(p.data() + 1, &id, sizeof id);
    return p;
}

// Reads back the four bytes Packet wrote at offset 1, so each packet's place can be checked after
// the ring or the filter.
uint32_t IdOf(const uint8_t* packet)
{
    uint32_t id = 0;
    std::memcpy(&id, packet + 1, sizeof id);
    return id;
}

TEST(TsPacketRing, EveryPacketComesOutOnceInOrderHoweverTheRingWraps)
{
    struct Case {
        size_t capacity;
        size_t putPackets;
        size_t takePackets;
        uint32_t total;
    };
    // The first case wraps the ring three times and stops 13 packets into a fourth. {7, 3, 2,
    // 1001}: 1001 is odd, so the last take brings one packet, at next = 1000.
    const Case cases[] = {
        {5577, 16, 20, 3 * 5577 + 13},  // the recorder's sizes: 3008-byte reads, 3760-byte writes
        {7, 16, 20, 1000},              // both sides ask for more than the ring holds
        {7, 3, 2, 1001},
        {1, 1, 1, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        PacketRing ring(c.capacity);
        // The producer sends blocks of putPackets, the last one shorter when total is not a
        // multiple of it. Finish then tells the consumer that a Take returning 0 means the end.
        std::thread producer([&] {
            std::vector<uint8_t> block;
            for (uint32_t id = 0; id < c.total;) {
                block.clear();
                size_t n = 0;
                for (; n < c.putPackets && id < c.total; ++n, ++id) {
                    const auto p = Packet(id);
                    block.insert(block.end(), p.begin(), p.end());
                }
                ASSERT_TRUE(ring.Put(block.data(), n));
            }
            ring.Finish();
        });
        std::vector<uint8_t> out(c.takePackets * kPacketBytes);
        uint32_t next = 0;
        bool intact = true;
        // Take returns how many packets it copied; 0 ends the loop once the ring is finished and
        // drained.
        for (size_t got; (got = ring.Take(out.data(), c.takePackets)) != 0;) {
            // Only the last take may come short.
            if (got != c.takePackets) {
                EXPECT_EQ(next + got, c.total);
            }
            for (size_t i = 0; i < got; ++i) {
                // Folding the checks into one flag reports a broken run as a single failure
                // instead of one per packet.
                intact = intact && out[i * kPacketBytes] == kSyncByte && IdOf(out.data() + i * kPacketBytes) == next;
                ++next;
            }
        }
        // The join comes before the checks so the producer's assertions are done and the ring is
        // no longer in use.
        producer.join();
        EXPECT_TRUE(intact);
        EXPECT_EQ(next, c.total);
    }
}

TEST(TsPacketRing, AConsumerThatGivesUpReleasesAProducerWaitingForRoom)
{
    // Three packets can never fit a ring of two, so Put has to wait for room. Cancel may also come
    // before Put starts, and Put must return false either way.
    PacketRing ring(2);
    const auto a = Packet(1);
    std::vector<uint8_t> three;
    for (uint32_t id = 0; id < 3; ++id) three.insert(three.end(), a.begin(), a.end());
    std::thread producer([&] { EXPECT_FALSE(ring.Put(three.data(), 3)); });
    ring.Cancel();
    producer.join();
    std::vector<uint8_t> out(kPacketBytes);
    // After Cancel, Take brings nothing, even if part of the block went in.
    EXPECT_EQ(ring.Take(out.data(), 1), 0u);
}

// The packets are laid back to back, then tailBytes of a cut packet. blocks lists the ids expected
// in each block, and skipped is the expected Skipped().
struct FilterCase {
    const char* name;
    std::vector<std::vector<uint8_t>> packets;
    size_t tailBytes;  // a packet cut off at the end, starting with the sync byte
    std::vector<std::vector<uint32_t>> blocks;
    uint64_t skipped;
};

std::vector<uint8_t> Bytes(const FilterCase& c)
{
    std::vector<uint8_t> bytes;
    for (const auto& p : c.packets) bytes.insert(bytes.end(), p.begin(), p.end());
    // The cut tail is filler 0x11 behind a real sync byte, so only its shortness can make it
    // skipped.
    std::vector<uint8_t> tail(c.tailBytes, 0x11);
    if (!tail.empty()) tail[0] = kSyncByte;
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

TEST(TsReplayFilter, GoodPacketsGoOnceInBlocksOfFourTheRestIsSkippedHoweverTheBytesAreCut)
{
    // "bad among good" skips 3 and sends 0-3, then {4} on Finish. A cut tail counts as one skip,
    // so "only bad" skips 2 packets + 1 tail = 3. "nothing" must send no block at all.
    const FilterCase cases[] = {
        {"nine good",
         {Packet(0), Packet(1), Packet(2), Packet(3), Packet(4), Packet(5), Packet(6), Packet(7), Packet(8)},
         0,
         {{0, 1, 2, 3}, {4, 5, 6, 7}, {8}},
         0},
        {"bad among good",
         {Packet(0), Packet(90, 0x00), Packet(1), Packet(91, 0x48), Packet(2), Packet(3), Packet(92, 0xFF), Packet(4)},
         0,
         {{0, 1, 2, 3}, {4}},
         3},
        {"a cut-off packet at the end", {Packet(0), Packet(1), Packet(2)}, 100, {{0, 1, 2}}, 1},
        {"four exactly", {Packet(0), Packet(1), Packet(2), Packet(3)}, 0, {{0, 1, 2, 3}}, 0},
        {"only bad", {Packet(0, 0x46), Packet(1, 0x00)}, 187, {}, 3},
        {"nothing", {}, 0, {}, 0},
    };
    for (const FilterCase& c : cases) {
        const std::vector<uint8_t> bytes = Bytes(c);
        // One byte, 7 (which does not divide a packet), exactly one packet and 1000 must all give
        // the same blocks, so the filter has to carry part of a packet across Feed calls.
        for (const size_t piece : {size_t{1}, size_t{7}, kPacketBytes, size_t{1000}}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            ReplayFilter filter;
            std::vector<std::vector<uint32_t>> blocks;
            std::vector<uint8_t> block;
            const auto take = [&] {
                // Every block ready after each Feed is drained, and each one must be whole packets
                // that all begin with the sync byte.
                while (filter.TakeBlock(block)) {
                    ASSERT_EQ(block.size() % kPacketBytes, 0u);
                    std::vector<uint32_t> ids;
                    for (size_t at = 0; at < block.size(); at += kPacketBytes) {
                        EXPECT_EQ(block[at], kSyncByte);
                        ids.push_back(IdOf(block.data() + at));
                    }
                    blocks.push_back(ids);
                }
            };
            for (size_t at = 0; at < bytes.size(); at += piece) {
                // The last piece is cut to what remains: min(piece, bytes.size() - at).
                filter.Feed({bytes.data() + at, std::min(piece, bytes.size() - at)});
                take();
            }
            // Finish releases the last part-filled block, such as {8} in "nine good", and the take
            // after it collects that block.
            filter.Finish();
            take();
            EXPECT_EQ(blocks, c.blocks);
            EXPECT_EQ(filter.Skipped(), c.skipped);
        }
    }
}

}  // namespace
