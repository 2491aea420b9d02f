// What the board's video input delivers to the capture source: while the board reports a signal,
// the picture of its input mode (4 the rear camera, 1 the AV input), each with a marker that
// moves from one frame to the next, and black otherwise. The board is asked before every frame
// (at most a frame's time before it is drawn), so that a change of signal or mode shows within
// a frame or two.
#pragma once

#include <gst/gst.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>

namespace oz::media {

inline constexpr int kVipWidth = 720;
inline constexpr int kVipHeight = 480;
inline constexpr int kVipFrameMs = 40;
// The marker: a square that steps right frame by frame and starts again at the left.
inline constexpr int kVipMarkerSide = 48;
inline constexpr int kVipMarkerTop = 96;
// The rear view's caption "후방" (rear), white, centred in this box between the guide lines
// near the bumper.
inline constexpr int kVipCaptionLeft = 240;
inline constexpr int kVipCaptionTop = 412;
inline constexpr int kVipCaptionRight = 480;
inline constexpr int kVipCaptionBottom = 468;

// The marker's left edge in frame `frame`.
int VipMarkerLeft(uint64_t frame);
// Draws frame `frame` of the feed into 720 × 480 RGB565 pixels.
void DrawVipFrame(std::span<uint16_t> pixels, bool signal, uint32_t mode, uint64_t frame);

// Renders the rear view's caption on a thread of its own, so that the font it loads is ready
// before the first camera frame; the object waits for it when it goes.
class VipCaptionAhead {
public:
    VipCaptionAhead();
    ~VipCaptionAhead();
    VipCaptionAhead(const VipCaptionAhead&) = delete;
    VipCaptionAhead& operator=(const VipCaptionAhead&) = delete;

private:
    std::thread m_thread;
};

class VipFeed {
public:
    // `source` is the capture source's appsrc, referenced while the feed lives.
    explicit VipFeed(GstElement* source);
    ~VipFeed();
    VipFeed(const VipFeed&) = delete;
    VipFeed& operator=(const VipFeed&) = delete;

    // Starts the thread that pushes the frames; stopping ends it before returning.
    void Start();
    void Stop();

private:
    void Run();
    bool SourcePlays() const;
    // The source's request for a frame, from its streaming thread; taking it clears it.
    void Wanted();
    bool TakeWanted();
    // Waits for the next frame's time; true once the feed is stopped.
    bool Wait(std::chrono::steady_clock::time_point& next);
    // Waits for the source's request, at most until the next frame's time; true once stopped.
    bool WaitForRequest(std::chrono::steady_clock::time_point& next);

    GstElement* m_source;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_stopping = false;
    // The source asked for a frame and has not been given one since.
    bool m_wanted = false;
    gulong m_needData = 0;
};

}  // namespace oz::media
