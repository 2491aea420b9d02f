// The transport-stream test's pure parts: the ring that carries a recording from the port's
// reader to the file's writer, and the filter that cuts a recorded file into the blocks a replay
// writes to the port. No window or platform headers: tests and the fuzzer use them alone.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <vector>

namespace oz::dmb::ts {

inline constexpr size_t kPacketBytes = 188;
inline constexpr uint8_t kSyncByte = 0x47;
inline constexpr size_t kPacketsPerBlock = 4;  // what a replay writes to the port at once

// One producer and one consumer share a ring of whole packets, so both wrap it at the same
// place. The positions are guarded; the packets are copied outside the lock, each side touching
// only the part the positions give it. A full ring holds the producer back, never overwrites.
class PacketRing {
public:
    explicit PacketRing(size_t packets);

    // Producer: copies `packets` whole packets in, waiting for room as needed. False when the
    // consumer gave up, with what did not fit dropped.
    bool Put(const uint8_t* data, size_t packets);
    // Producer: nothing more comes; the consumer takes what is left.
    void Finish();

    // Consumer: waits until `want` packets are stored (fewer once the producer finished), then
    // copies up to `want` out. 0 only when the producer finished and the ring is empty.
    size_t Take(uint8_t* out, size_t want);
    // Consumer: stops taking; the producer's waits and puts end.
    void Cancel();

    size_t Capacity() const { return m_capacity; }

private:
    const size_t m_capacity;  // packets
    std::vector<uint8_t> m_bytes;
    std::mutex m_lock;
    std::condition_variable m_changed;
    uint64_t m_written = 0;  // packets put so far
    uint64_t m_read = 0;     // packets taken so far
    bool m_finished = false;
    bool m_cancelled = false;
};

// The replay's sync filter over a recorded file's bytes, in whatever pieces they come: each
// 188-byte packet that starts with the sync byte goes into the next block, every other packet
// (and a cut-off one at the end) is skipped. Blocks hold four packets; the last may hold fewer.
class ReplayFilter {
public:
    void Feed(std::span<const uint8_t> bytes);
    // The file's end: a packet cut short is skipped, a part-filled block becomes ready.
    void Finish();
    // The oldest ready block, if any.
    bool TakeBlock(std::vector<uint8_t>& block);

    uint64_t Delivered() const { return m_delivered; }
    uint64_t Skipped() const { return m_skipped; }

private:
    void EndPacket();

    std::vector<uint8_t> m_packet;
    std::vector<uint8_t> m_block;
    std::deque<std::vector<uint8_t>> m_ready;
    uint64_t m_delivered = 0;
    uint64_t m_skipped = 0;
};

}  // namespace oz::dmb::ts
