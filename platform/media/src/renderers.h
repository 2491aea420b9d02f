// The board's video renderer and the platform's audio renderer: the ends of every graph, which
// hand pictures and PCM to the process's outputs.
#pragma once

#include <gst/app/gstappsink.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "filter_base.h"
#include "gst_support.h"
#include "oz/media/outputs.h"

namespace oz::media {

class VideoRenderer final : public FilterWith<IMesVidRenderer> {
public:
    VideoRenderer();

    HRESULT SetAspectMode(INT mode) override;
    HRESULT SetDisplayOutput(INT display, INT on) override;
    HRESULT SetOutputRect(INT x, INT y, INT width, INT height, INT aspect, INT a, INT display) override;

    GstElement* MakeFragment() override;
    std::span<const char* const> FragmentPlugins() const override;
    void DropFragment() override;
    void StateChanged(FILTER_STATE state) override;
    VideoRenderer* AsVideoRenderer() override { return this; }

    // Nothing is received any more: the picture leaves the plane until the next one, and a
    // picture of what was sent before `sentUntil` (running time) that comes late stays away.
    void Blank(GstClockTime sentUntil);
    // Changes the placement and hands the result to the output.
    void ChangePlacement(const std::function<void(VideoPlacement&)>& change);
    VideoPlacement Placement() const;
    // Tells the output of a call the program made (oz/unit/board_protocol.h's kRenderer* codes).
    void Report(uint32_t code, std::initializer_list<int32_t> args);
    // The decoded picture's size; zeros before its format is known.
    std::pair<int, int> SourceSize() const { return {m_width.load(), m_height.load()}; }

private:
    static GstFlowReturn OnPreroll(GstAppSink* sink, gpointer self);
    static GstFlowReturn OnSample(GstAppSink* sink, gpointer self);
    void NoteSize(GstSample* sample);
    void Show(GstSample* sample);
    // Shows the sample unless the graph stopped or it is a late one of a blanked stream, and
    // when asked, unless it is the picture that stands already.
    void ShowDue(GstSample* sample, bool unlessStanding);

    std::shared_ptr<VideoOutput> m_output;
    mutable std::mutex m_lock;
    VideoPlacement m_placement;
    // Held from the look at the state to the frame's hand-over, and by a stop: a frame decoded
    // just before Stop can then never show after the stop has cleared the picture.
    std::mutex m_showLock;
    std::atomic<FILTER_STATE> m_state{State_Stopped};
    std::atomic<int> m_width{0};
    std::atomic<int> m_height{0};
    GstElement* m_sink = nullptr;
    // Pictures before this running time are late ones of a blanked stream (under m_showLock);
    // a stop starts the running time again, and clears it.
    GstClockTime m_staleBefore = 0;
    // The time stamp of the picture shown last, while it stands (under m_showLock).
    GstClockTime m_standing = GST_CLOCK_TIME_NONE;
};

class AudioRenderer final : public FilterBase {
public:
    AudioRenderer();

    GstElement* MakeFragment() override;
    void StateChanged(FILTER_STATE state) override;
    void Flushing() override;
    AudioRenderer* AsAudioRenderer() override { return this; }

    void SetLevel(const AudioLevel& level);
    // Nothing is received any more: sound of what was sent before `sentUntil` (running time)
    // that comes late is not heard.
    void Blank(GstClockTime sentUntil);

private:
    static GstFlowReturn OnSample(GstAppSink* sink, gpointer self);
    static void OnEndOfStream(GstAppSink* sink, gpointer self);

    std::shared_ptr<AudioOutput> m_output;
    // The running time at which the last buffer handed over ends (streaming thread only).
    GstClockTime m_end = GST_CLOCK_TIME_NONE;
    // Set on the program's thread, applied on the streaming thread to each buffer as it is
    // handed over, so that the buffer prepared before Run obeys a level set after it was made.
    std::mutex m_levelLock;
    AudioLevel m_level;
    std::vector<std::byte> m_scaled;  // the streaming thread's own
    // The format of the last caps read (streaming thread only): buffer after buffer comes with
    // the same caps, and reading them is dearer than handing the buffer over.
    CapsPtr m_formatCaps;
    PcmFormat m_format;
    // As the video renderer's. The lock is held from the look at it to the hand-over, so that
    // no late sound is handed over once Blank has returned; a stop clears it without the lock,
    // as a hand-over may wait for the output until the stop flushes it.
    std::mutex m_blankLock;
    std::atomic<GstClockTime> m_staleBefore{0};
};

// Converts between GStreamer's nanoseconds and the graphs' 100 ns units.
constexpr LONGLONG ToMediaTime(int64_t nanoseconds) { return nanoseconds / 100; }
constexpr int64_t ToNanoseconds(LONGLONG mediaTime) { return mediaTime * 100; }

}  // namespace oz::media
