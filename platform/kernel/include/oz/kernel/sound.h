// Sounds: sndPlaySound for WAV files, and the PCM stream every sound of a process takes into
// the unit's mixer, where the codec's state (volume, mute, route, outputs) shapes it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "oz/base/types.h"

#define SND_SYNC 0x0000u
#define SND_ASYNC 0x0001u
#define SND_NODEFAULT 0x0002u

// Plays a WAV file (PCM, 8 or 16 bits, mono or stereo) through the mixer. With SND_ASYNC it
// returns once the mixer has the sound; without, once the sound has had time to play. FALSE,
// and nothing plays, when the file is missing or no sound. This unit has no default sound to
// play in its place, so SND_NODEFAULT changes nothing.
BOOL sndPlaySound(LPCWSTR path, UINT flags);

namespace oz::unit {
struct SurfaceFlush;
}

namespace oz::kernel {

// One stream of 16-bit little-endian interleaved PCM into the mixer. Buffers of one stream are
// heard one after the other; streams are heard together.
class SoundStream {
public:
    // `source` names the stream in the unit's sound log (unitctl sound).
    explicit SoundStream(std::string source);

    // False when the unit refused the buffer or could not be reached.
    bool Write(std::span<const std::byte> pcm, int sampleRate, int channels);
    // As Write, without waiting for the mixer to take the buffer: for a stream that keeps its
    // own pace ahead of its time. False only when the unit could not be reached; a buffer the
    // mixer does not take is lost. A later Write or Drop of the stream comes after it.
    // `drawing`, when given, is what the process drew for this buffer: it travels in the
    // buffer's first message and reaches the screen before the sound reaches the mixer.
    bool Post(std::span<const std::byte> pcm, int sampleRate, int channels,
              const unit::SurfaceFlush* drawing = nullptr);
    // What the unit has not yet played of the stream is not played; the next buffer starts a
    // new sound.
    void Drop();

private:
    // Sends the buffer as requests of the mixer's largest size; false as soon as one fails.
    template <class Request, class Send>
    bool Each(std::span<const std::byte> pcm, int sampleRate, int channels, Send send) const;

    std::string m_source;
    uint32_t m_id;
};

}  // namespace oz::kernel
