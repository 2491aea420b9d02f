// One GStreamer pipeline of a graph: its state changes with bounded waits on real time, exact
// seeks, position and duration, and what its bus reports (end of stream, errors) handed to the
// graph on the thread that posted it.
#pragma once

#include <gst/gst.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "oz/base/types.h"

namespace oz::media {

class Pipeline {
public:
    class Listener {
    public:
        // Called on a streaming thread once every sink has seen the end of its stream.
        virtual void EndOfStream() = 0;
        // Called on a streaming thread when an element gave up.
        virtual void PipelineFailed(const std::string& message) = 0;

    protected:
        ~Listener() = default;
    };

    explicit Pipeline(Listener& listener);
    // Stops every thread of the pipeline before it is freed.
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    GstBin* Bin() const { return GST_BIN(m_pipeline); }

    // What the limit of a wait bounds: the time since the pipeline last reported progress (a
    // loaded machine stretches every step of a preparation that goes on, while a source that
    // hangs says nothing more), or the whole wait (a caller that must not stall on media).
    enum class Bound { kStall, kWhole };

    // Goes to paused and, with a limit, waits as WaitSettled does with the stall bound.
    HRESULT Pause(std::chrono::milliseconds limit, std::stop_token stop = {});
    HRESULT Play();
    // Exact flushing seek to `position` (nanoseconds) at `rate`; it settles as a pause does.
    HRESULT Seek(int64_t position, double rate);
    // Waits until the pending state change (or seek) completed or failed. S_OK when the sinks
    // hold data (or the pipeline is live), S_FALSE when the limit passed or `stop` was asked,
    // VFW_E_PLAYBACK_FAILED on an error.
    HRESULT WaitSettled(std::chrono::milliseconds limit, Bound bound, std::stop_token stop = {});
    // The pipeline never got ready: it fails as if an element had given up.
    void GiveUp(const std::string& message);

    std::optional<int64_t> Duration();
    std::optional<int64_t> Position();
    bool AtEnd() const { return m_atEnd.load(); }
    bool Failed() const;
    std::string Error() const;
    // The error said that no decoder (or no element) exists for the data.
    bool MissingDecoder() const;
    bool Live() const { return m_live; }

private:
    static GstBusSyncReply OnBusMessage(GstBus* bus, GstMessage* message, gpointer self);
    void Handle(GstMessage* message);
    // Keeps the first failure; false when there was one already.
    bool Fail(const std::string& message, bool missingDecoder);

    Listener& m_listener;
    GstElement* m_pipeline;
    bool m_live = false;
    std::atomic<bool> m_atEnd{false};
    std::atomic<uint64_t> m_messages{0};  // every message on the bus so far: the pipeline's progress
    mutable std::mutex m_lock;
    std::string m_error;
    bool m_missingDecoder = false;
    std::optional<int64_t> m_duration;
};

}  // namespace oz::media
