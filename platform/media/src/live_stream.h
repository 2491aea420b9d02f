// The streaming side of the board's live sources: a thread that follows the tuner and plays the
// selected service's media into the source's outputs (appsrc elements of the graph's pipeline).
// Each file is read by a small pipeline of its own whose elementary streams are stamped onto one
// running time, so that a loop or a re-tune goes on without a gap and a restart begins afresh.
#pragma once

#include <gst/app/gstappsrc.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "oz/base/types.h"
#include "oz/media/live_feed.h"

namespace oz::media {

// What a source reads from a service's media: the MPEG-2 transport stream's H.264 and AAC, or
// the MPEG audio of a radio service.
enum class LiveMedia { Television, Radio };

class LiveStream {
public:
    struct Hooks {
        // A graph event (weak signal, signal back).
        std::function<void(LONG code)> raise;
        // Every pass of the thread, with what the tuner has and the unit time (ms) since this
        // service began streaming; `fresh` is set on the pass that began it.
        std::function<void(const LiveTune& tune, uint64_t sinceStartMs, bool fresh)> tick;
        // The H.264 stream's picture size as its headers give it; `tune` counts the services
        // this stream has begun to play.
        std::function<void(int width, int height, uint32_t tune)> pictureSize;
        // Nothing is received any more and what was sent, which ends at the running time
        // `sentUntil`, has had its time to play. What of it comes later (decoders that fell
        // behind) is neither shown nor heard.
        std::function<void(GstClockTime sentUntil)> blank;
    };

    // `outputs` are the appsrcs (television: video then audio; radio: audio), referenced while
    // the stream lives.
    LiveStream(LiveMedia media, std::vector<GstElement*> outputs, Hooks hooks);
    ~LiveStream();
    LiveStream(const LiveStream&) = delete;
    LiveStream& operator=(const LiveStream&) = delete;

    // Starts the thread; stopping ends it (and the file's pipeline) before returning.
    void Start();
    void Stop();

private:
    struct Reader;
    struct Output {
        GstElement* source = nullptr;
        GstCaps* caps = nullptr;  // the caps last set on the source
    };

    void Run();
    void Wait(std::chrono::milliseconds span);
    // The pipeline's running time now, when it runs.
    std::optional<GstClockTime> RunningTime();
    // How long after its time the pipeline shows a picture or plays a sound.
    GstClockTime Latency();
    bool OpenReader(const air::Service& service);
    void CloseReader();
    // Reader streaming threads: one elementary-stream buffer of output `index`.
    GstFlowReturn Deliver(size_t index, GstSample* sample);
    void EndOutputs();
    void SignalEvents(const LiveTune& tune, uint64_t now);

    LiveMedia m_media;
    Hooks m_hooks;
    std::vector<Output> m_outputs;

    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_stopping = false;
    std::vector<bool> m_room;  // per output: the source takes more

    std::unique_ptr<Reader> m_reader;
    // Stamping, under m_lock: the running time at which the reader's media begins, and the end
    // of everything sent so far.
    GstClockTime m_base = 0;
    GstClockTime m_end = 0;
    bool m_ended = false;  // a service that does not loop has ended
    uint32_t m_tuneSerial = 0;

    // The stream's thread only.
    bool m_weak = false;
    uint64_t m_nextCheck = 0;
};

}  // namespace oz::media
