// Where the graphs' pictures and sound go. Every video renderer gets a VideoOutput and every
// audio renderer an AudioOutput from the process's OutputProvider when the renderer is made.
// The unit installs outputs that put frames on unitd's video plane and PCM into unitd's mixer;
// tests install the capture outputs (capture_outputs.h); without a provider the null outputs
// take everything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "oz/base/types.h"

namespace oz::media {

// Where and how the picture is shown, as the program set it through IVideoWindow, IBasicVideo
// and the renderer's private interface. Rectangles are left, top, right, bottom.
struct VideoPlacement {
    HWND owner = nullptr;
    HWND messageDrain = nullptr;
    LONG windowStyle = 0;
    // The video window in the owner's client coordinates (may exceed the screen); until the
    // program places it, it fills its owner. A program may place it at nothing (0 x 0).
    bool windowSet = false;
    RECT window{0, 0, 0, 0};
    // The picture inside the video window; unset means the whole window.
    bool destinationSet = false;
    RECT destination{0, 0, 0, 0};
    bool visible = true;
    LONG foreground = 0;
    // The renderer's own controls.
    INT aspectMode = 0;
    bool secondDisplayOn = false;
    INT secondDisplayRect[7] = {0, 0, 0, 0, 0, 0, 0};  // x, y, w, h, aspect, a, display
};

// One decoded picture: RGB565 pixels, rows `stride` bytes apart. Valid during the call only.
struct VideoFrame {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::span<const std::byte> pixels;
    // Media time of the frame in 100 ns units.
    LONGLONG time = 0;
};

class VideoOutput {
public:
    virtual ~VideoOutput() = default;

    // Called on the streaming thread, at the frame's time when Paced().
    virtual void ShowFrame(const VideoFrame& frame) = 0;
    // Called on the caller's thread whenever the placement changes.
    virtual void Place(const VideoPlacement& placement) = 0;
    // The graph stopped: nothing new is shown until the next frame.
    virtual void Stopped() {}
    // False: frames are handed over as fast as they are decoded.
    virtual bool Paced() const { return true; }
    // A call the program made of the renderer (unit::board::kRenderer* codes and arguments), on
    // the caller's thread: the unit's output reports it to the board.
    virtual void Report(uint32_t /*code*/, std::span<const int32_t> /*args*/) {}
};

// 16-bit little-endian interleaved PCM.
struct PcmFormat {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 16;

    bool operator==(const PcmFormat&) const = default;
};

// The level the program asked for through IBasicAudio, in 1/100 dB.
struct AudioLevel {
    LONG volume = 0;   // -10000 .. 0
    LONG balance = 0;  // -10000 .. 10000

    bool operator==(const AudioLevel&) const = default;
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // Called on the streaming thread with each buffer, at its time when Paced(). False: the
    // output can take no more sound (its device is gone), and the stream fails as it would
    // on a device that stopped mid-playback.
    virtual bool Write(std::span<const std::byte> pcm, const PcmFormat& format) = 0;
    // Volume and balance are applied by the layer to the PCM it writes, unless the output
    // says it applies them itself; it is told the level either way.
    virtual bool AppliesLevel() const { return false; }
    virtual void SetLevel(const AudioLevel& /*level*/) {}
    // The graph stopped or seeked: what was written but not yet heard may be dropped.
    virtual void Flush() {}
    virtual bool Paced() const { return true; }
    // How far ahead of its time a paced buffer is handed over, in nanoseconds: sound the
    // output holds ready so that it never waits for the next buffer.
    virtual int64_t Lead() const { return 0; }
};

class OutputProvider {
public:
    virtual ~OutputProvider() = default;
    virtual std::shared_ptr<VideoOutput> MakeVideoOutput() = 0;
    virtual std::shared_ptr<AudioOutput> MakeAudioOutput() = 0;
};

// Renderers made afterwards use the provider. Without one (or after null), a renderer sends its
// sound into the unit's mixer and its pictures into the unit's video plane when a unit answers,
// and uses the null outputs otherwise.
void SetOutputProvider(std::shared_ptr<OutputProvider> provider);
std::shared_ptr<OutputProvider> GetOutputProvider();

// Outputs that drop everything. Unpaced ones let a graph decode as fast as it can.
class NullVideoOutput final : public VideoOutput {
public:
    explicit NullVideoOutput(bool paced = true) : m_paced(paced) {}
    void ShowFrame(const VideoFrame&) override {}
    void Place(const VideoPlacement&) override {}
    bool Paced() const override { return m_paced; }

private:
    bool m_paced;
};

class NullAudioOutput final : public AudioOutput {
public:
    explicit NullAudioOutput(bool paced = true) : m_paced(paced) {}
    bool Write(std::span<const std::byte>, const PcmFormat&) override { return true; }
    bool Paced() const override { return m_paced; }

private:
    bool m_paced;
};

class NullOutputProvider final : public OutputProvider {
public:
    explicit NullOutputProvider(bool paced = true) : m_paced(paced) {}
    std::shared_ptr<VideoOutput> MakeVideoOutput() override { return std::make_shared<NullVideoOutput>(m_paced); }
    std::shared_ptr<AudioOutput> MakeAudioOutput() override { return std::make_shared<NullAudioOutput>(m_paced); }

private:
    bool m_paced;
};

}  // namespace oz::media
