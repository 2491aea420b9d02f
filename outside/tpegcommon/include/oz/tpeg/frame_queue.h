// The queue of TPEG transport frames that the packet-data kit fills and the TPEG decoder reads:
// the object `GetTpegQueue` hands out and `SetTDCQueue` takes. Bounded in bytes; a frame that
// does not fit is dropped whole, never cut. The kit keeps one queue for the life of the process,
// so a decoder that still holds it after the kit's uninit never reads freed memory.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <vector>

namespace oz::tpeg {

class FrameQueue {
public:
    // Empties the queue and sets its bound.
    void Reset(size_t capacityBytes);
    // False (and counted) when the frame does not fit beside what is queued.
    bool Push(std::span<const uint8_t> frame);
    // Waits for a frame; false once `stop` is set and Wake was called.
    bool Pop(std::vector<uint8_t>& frame, const std::atomic<bool>& stop);
    // Lets every Pop look at its stop flag again.
    void Wake();

    uint64_t Dropped() const;
    size_t QueuedBytes() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::vector<uint8_t>> m_frames;
    size_t m_bytes = 0;
    size_t m_capacity = 0;
    uint64_t m_dropped = 0;
};

}  // namespace oz::tpeg
