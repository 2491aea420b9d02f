/*
 * Keeps one lane of pending interleaved frames per stream and a count of frames played; Place
 * appends to a lane, while Pull from the device thread or Skip from the clock go through Advance,
 * which sums and removes the lanes' next frames and forgets lanes long dry.
 */
#include "board_sound_timeline.h"

#include <algorithm>
#include <vector>

namespace oz::unitd {

SoundTimeline::Placed SoundTimeline::Place(uint64_t stream, std::span<const int16_t> stereo)
{
    std::lock_guard guard(m_lock);
    Placed placed;
    auto found = m_lanes.find(stream);
    if (found == m_lanes.end()) {
        placed.fresh = true;
        found = m_lanes.emplace(stream, Lane{m_played, {}}).first;
    }
    Lane& lane = found->second;
    // A lane that ran dry moves up to the play position: played 5000 and end 4000 give 1000 frames
    // of silence.
    if (lane.end < m_played) {
        placed.silence = m_played - lane.end;
        lane.end = m_played;
    }
    // Not negative: here the lane's end is at least the play position and never passes it by more
    // than kMaxAhead.
    const uint64_t room = m_played + kMaxAhead - lane.end;
    placed.frames = static_cast<size_t>(std::min<uint64_t>(stereo.size() / 2, room));
    lane.pending.insert(lane.pending.end(), stereo.begin(), stereo.begin() + static_cast<long>(placed.frames * 2));
    lane.end += placed.frames;
    return placed;
}

void SoundTimeline::Drop(uint64_t stream)
{
    std::lock_guard guard(m_lock);
    m_lanes.erase(stream);
}

bool SoundTimeline::Knows(uint64_t stream) const
{
    std::lock_guard guard(m_lock);
    return m_lanes.contains(stream);
}

void SoundTimeline::Pull(std::span<int16_t> stereo)
{
    std::lock_guard guard(m_lock);
    Advance(stereo.size() / 2, stereo);
}

void SoundTimeline::Skip(uint64_t frames)
{
    std::lock_guard guard(m_lock);
    Advance(frames, {});
}

uint64_t SoundTimeline::Played() const
{
    std::lock_guard guard(m_lock);
    return m_played;
}

void SoundTimeline::Advance(uint64_t frames, std::span<int16_t> stereo)
{
    // Callers hold the lock. Skip passes no samples, so sums is empty and lanes' frames are
    // dropped unmixed.
    std::vector<int32_t> sums(stereo.size(), 0);
    for (auto& [stream, lane] : m_lanes) {
        const size_t taken = static_cast<size_t>(std::min<uint64_t>(frames, lane.pending.size() / 2)) * 2;
        for (size_t i = 0; i < std::min(taken, sums.size()); ++i) sums[i] += lane.pending[i];
        lane.pending.erase(lane.pending.begin(), lane.pending.begin() + static_cast<long>(taken));
    }
    for (size_t i = 0; i < stereo.size(); ++i)
        stereo[i] = static_cast<int16_t>(std::clamp<int32_t>(sums[i], -32768, 32767));
    m_played += frames;
    // A lane whose end fell more than kForget behind is erased, so its next Place is fresh.
    std::erase_if(m_lanes, [&](const auto& entry) { return entry.second.end + kForget < m_played; });
}

}  // namespace oz::unitd
