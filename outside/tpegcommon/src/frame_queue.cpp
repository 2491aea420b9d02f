/*
 * A FIFO of frames bounded in bytes and guarded by one mutex: Push copies a whole frame in and
 * wakes one waiter, Pop blocks until there is a frame or the stop flag is set, and Wake, called
 * after the owner sets that flag, lets every blocked Pop return false.
 */
#include "oz/tpeg/frame_queue.h"

namespace oz::tpeg {

void FrameQueue::Reset(size_t capacityBytes)
{
    std::lock_guard lock(m_mutex);
    m_frames.clear();
    m_bytes = 0;
    m_capacity = capacityBytes;
}

bool FrameQueue::Push(std::span<const uint8_t> frame)
{
    {
        std::lock_guard lock(m_mutex);
        // Example: capacity 100 with 80 queued refuses a 30-byte frame but takes a 20-byte one;
        // with capacity 0 every non-empty frame is dropped.
        if (m_bytes + frame.size() > m_capacity) {
            ++m_dropped;
            return false;
        }
        m_frames.emplace_back(frame.begin(), frame.end());
        m_bytes += frame.size();
    }
    m_ready.notify_one();
    return true;
}

bool FrameQueue::Pop(std::vector<uint8_t>& frame, const std::atomic<bool>& stop)
{
    std::unique_lock lock(m_mutex);
    m_ready.wait(lock, [&] { return stop.load() || !m_frames.empty(); });
    // Stop wins over queued frames: they stay queued and are not handed out.
    if (stop.load()) return false;
    frame = std::move(m_frames.front());
    m_frames.pop_front();
    m_bytes -= frame.size();
    return true;
}

void FrameQueue::Wake()
{
    // Taking the lock orders the waker's stop flag before a waiter's look at it.
    {
        std::lock_guard lock(m_mutex);
    }
    m_ready.notify_all();
}

uint64_t FrameQueue::Dropped() const
{
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

size_t FrameQueue::QueuedBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

}  // namespace oz::tpeg
