// Outputs that record in memory what the graphs show and play, for tests: the frames and
// placements of every video renderer, the PCM of every audio renderer. Safe to read while the
// graph's threads write; Wait* block until a condition holds or the real-time limit passes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "oz/media/outputs.h"

namespace oz::media {

class CaptureVideoOutput final : public VideoOutput {
public:
    struct Frame {
        int width = 0;
        int height = 0;
        LONGLONG time = 0;
        std::vector<uint16_t> pixels;  // width * height, rows packed
    };

    void ShowFrame(const VideoFrame& frame) override;
    void Place(const VideoPlacement& placement) override;
    void Stopped() override;

    int FrameCount() const;
    // How often the picture left the screen (the graph stopped, or nothing was received).
    int StopCount() const;
    bool WaitStopped(int count, std::chrono::milliseconds limit) const;
    // The last frame shown (empty when none).
    Frame LastFrame() const;
    VideoPlacement Placement() const;
    int PlacementCount() const;
    bool WaitFrames(int count, std::chrono::milliseconds limit) const;

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    int m_frames = 0;
    Frame m_last;
    VideoPlacement m_placement;
    int m_placements = 0;
    int m_stops = 0;
};

class CaptureAudioOutput final : public AudioOutput {
public:
    bool Write(std::span<const std::byte> pcm, const PcmFormat& format) override;
    void SetLevel(const AudioLevel& level) override;
    // Once this many bytes were taken, every later write fails, as an output whose device
    // went away mid-stream.
    void FailAfter(size_t bytes);

    // Everything written so far, concatenated.
    std::vector<std::byte> Pcm() const;
    size_t ByteCount() const;
    PcmFormat Format() const;
    AudioLevel Level() const;
    void Clear();
    bool WaitBytes(size_t count, std::chrono::milliseconds limit) const;

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<std::byte> m_pcm;
    size_t m_failAfter = SIZE_MAX;
    PcmFormat m_format;
    AudioLevel m_level;
};

// Keeps every output it makes, in the order the renderers were made.
class CaptureOutputProvider final : public OutputProvider {
public:
    std::shared_ptr<VideoOutput> MakeVideoOutput() override;
    std::shared_ptr<AudioOutput> MakeAudioOutput() override;

    std::vector<std::shared_ptr<CaptureVideoOutput>> Videos() const;
    std::vector<std::shared_ptr<CaptureAudioOutput>> Audios() const;

private:
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<CaptureVideoOutput>> m_videos;
    std::vector<std::shared_ptr<CaptureAudioOutput>> m_audios;
};

}  // namespace oz::media
