// What the codec's output still has to play, stream by stream: each stream's samples follow
// what it gave before, and the output takes the sum of every stream as it plays. A stream that
// ran dry starts again at the next sample to be played, which is heard as silence in that
// stream. The output's device takes samples on its own thread; everything here is locked.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <span>

namespace oz::unitd {

class SoundTimeline {
public:
    static constexpr uint32_t kRate = 44100;
    // A stream runs ahead of the output by at most this much; more is not kept.
    static constexpr uint64_t kMaxAhead = 10 * kRate;
    // A stream that comes back within this much of running dry is still the same sound.
    static constexpr uint64_t kForget = kRate;

    struct Placed {
        bool fresh = false;    // a new sound: the stream was new, dropped or forgotten
        uint64_t silence = 0;  // frames the stream was silent just before these
        size_t frames = 0;     // frames taken (fewer when the stream ran too far ahead)
    };

    // Interleaved stereo frames of one stream, to play after what it gave before.
    Placed Place(uint64_t stream, std::span<const int16_t> stereo);
    // What the stream still had to play is forgotten; its next frames are a new sound.
    void Drop(uint64_t stream);
    bool Knows(uint64_t stream) const;

    // The device takes the next frames (interleaved stereo): the sum of the streams, silence
    // where none has sound.
    void Pull(std::span<int16_t> stereo);
    // The same without the samples: what a clock says was played meanwhile.
    void Skip(uint64_t frames);
    uint64_t Played() const;

private:
    struct Lane {
        uint64_t end = 0;             // the frame after the stream's last
        std::deque<int16_t> pending;  // its frames from the next one played up to `end`
    };

    void Advance(uint64_t frames, std::span<int16_t> stereo);

    mutable std::mutex m_lock;
    std::map<uint64_t, Lane> m_lanes;
    uint64_t m_played = 0;
};

}  // namespace oz::unitd
