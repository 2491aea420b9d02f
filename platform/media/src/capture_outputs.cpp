/*
 * Records what the media layer hands to video and audio outputs so that callers can inspect it and
 * wait on it. CaptureVideoOutput keeps a packed copy of the last frame and counts frames,
 * placements and stops. CaptureAudioOutput appends PCM bytes and can be told to refuse writes once
 * a byte count is reached. Every mutator changes state under m_lock and then calls notify_all on
 * m_changed, and each Wait method blocks on that condition with a predicate, so a waiter sees any
 * change made before or during its wait. CaptureOutputProvider keeps a shared pointer to each
 * output it makes, and Videos and Audios return copies of those lists.
 */
#include "oz/media/capture_outputs.h"

#include <cstring>

namespace oz::media {

// ---- CaptureVideoOutput ---------------------------------------------------------------------

void CaptureVideoOutput::ShowFrame(const VideoFrame& frame)
{
    // The copy is packed: its rows lie frame.width pixels apart rather than frame.stride, so
    // LastFrame carries no row padding.
    Frame copy;
    copy.width = frame.width;
    copy.height = frame.height;
    copy.time = frame.time;
    // There is one element per pixel, and each row copies width * 2 bytes. For a 320x240 frame
    // that is 76,800 elements, and row y starts at y * 320 in the copy and at y * stride in the
    // source.
    copy.pixels.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(copy.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(frame.width),
                    frame.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(frame.stride),
                    static_cast<size_t>(frame.width) * 2);
    {
        // The copy is built before the lock is taken, so the lock is held only for the move and
        // the count.
        std::lock_guard guard(m_lock);
        m_last = std::move(copy);
        ++m_frames;
    }
    // The waiters are notified after the lock is released, so the woken threads do not block on
    // the mutex at once.
    m_changed.notify_all();
}

void CaptureVideoOutput::Place(const VideoPlacement& placement)
{
    {
        std::lock_guard guard(m_lock);
        m_placement = placement;
        // Every call is counted, including repeats of the same placement.
        ++m_placements;
    }
    m_changed.notify_all();
}

int CaptureVideoOutput::FrameCount() const
{
    std::lock_guard guard(m_lock);
    return m_frames;
}

CaptureVideoOutput::Frame CaptureVideoOutput::LastFrame() const
{
    std::lock_guard guard(m_lock);
    return m_last;
}

VideoPlacement CaptureVideoOutput::Placement() const
{
    std::lock_guard guard(m_lock);
    return m_placement;
}

int CaptureVideoOutput::PlacementCount() const
{
    std::lock_guard guard(m_lock);
    return m_placements;
}

bool CaptureVideoOutput::WaitFrames(int count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_lock);
    // Returns the predicate's final value. It is true as soon as m_frames reaches count, and false
    // if the limit passes first. A count that has already been reached returns true without
    // waiting.
    return m_changed.wait_for(lock, limit, [&] { return m_frames >= count; });
}

void CaptureVideoOutput::Stopped()
{
    {
        std::lock_guard guard(m_lock);
        ++m_stops;
    }
    m_changed.notify_all();
}

int CaptureVideoOutput::StopCount() const
{
    std::lock_guard guard(m_lock);
    return m_stops;
}

bool CaptureVideoOutput::WaitStopped(int count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, limit, [&] { return m_stops >= count; });
}

// ---- CaptureAudioOutput ---------------------------------------------------------------------

bool CaptureAudioOutput::Write(std::span<const std::byte> pcm, const PcmFormat& format)
{
    {
        std::lock_guard guard(m_lock);
        // Once the buffer holds m_failAfter bytes, writes are refused and leave both the PCM and
        // the format untouched. A write that starts below the limit is taken whole. For example,
        // with a limit of 1000 and 900 bytes held, a 400-byte write is accepted and leaves 1300,
        // and the next write is refused.
        if (m_pcm.size() >= m_failAfter) return false;
        m_pcm.insert(m_pcm.end(), pcm.begin(), pcm.end());
        // Only the format of the last accepted write is kept.
        m_format = format;
    }
    m_changed.notify_all();
    return true;
}

void CaptureAudioOutput::FailAfter(size_t bytes)
{
    std::lock_guard guard(m_lock);
    // Takes effect on the next Write. A value at or below the current size makes that write fail.
    m_failAfter = bytes;
}

void CaptureAudioOutput::SetLevel(const AudioLevel& level)
{
    std::lock_guard guard(m_lock);
    m_level = level;
}

std::vector<std::byte> CaptureAudioOutput::Pcm() const
{
    std::lock_guard guard(m_lock);
    return m_pcm;
}

size_t CaptureAudioOutput::ByteCount() const
{
    std::lock_guard guard(m_lock);
    return m_pcm.size();
}

PcmFormat CaptureAudioOutput::Format() const
{
    std::lock_guard guard(m_lock);
    return m_format;
}

AudioLevel CaptureAudioOutput::Level() const
{
    std::lock_guard guard(m_lock);
    return m_level;
}

void CaptureAudioOutput::Clear()
{
    std::lock_guard guard(m_lock);
    // Only the bytes are dropped; the format, level and limit stay. No waiter is woken. Writes are
    // accepted again while the size is below m_failAfter.
    m_pcm.clear();
}

bool CaptureAudioOutput::WaitBytes(size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_lock);
    // Counts the total bytes held, so after Clear the count starts again from zero.
    return m_changed.wait_for(lock, limit, [&] { return m_pcm.size() >= count; });
}

// ---- CaptureOutputProvider ------------------------------------------------------------------

std::shared_ptr<VideoOutput> CaptureOutputProvider::MakeVideoOutput()
{
    auto output = std::make_shared<CaptureVideoOutput>();
    std::lock_guard guard(m_lock);
    // The provider holds its own reference, so each output lives as long as the provider, even
    // after the graph releases it.
    m_videos.push_back(output);
    return output;
}

std::shared_ptr<AudioOutput> CaptureOutputProvider::MakeAudioOutput()
{
    auto output = std::make_shared<CaptureAudioOutput>();
    std::lock_guard guard(m_lock);
    m_audios.push_back(output);
    return output;
}

std::vector<std::shared_ptr<CaptureVideoOutput>> CaptureOutputProvider::Videos() const
{
    std::lock_guard guard(m_lock);
    // Returns a copy, so outputs made later do not appear in a list already returned.
    return m_videos;
}

std::vector<std::shared_ptr<CaptureAudioOutput>> CaptureOutputProvider::Audios() const
{
    std::lock_guard guard(m_lock);
    return m_audios;
}

}  // namespace oz::media
