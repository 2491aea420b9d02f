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

    // Goes to paused and waits until the sinks hold data, for as long as the pipeline reports
    // progress and at most `limit` after its last report. S_OK when they do (or the pipeline is
    // live), S_FALSE when the limit passed, VFW_E_PLAYBACK_FAILED on an error.
    HRESULT Pause(std::chrono::milliseconds limit);
    HRESULT Play();
    // Exact flushing seek to `position` (nanoseconds) at `rate`, waiting as Pause does.
    HRESULT Seek(int64_t position, double rate, std::chrono::milliseconds limit);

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
    // Waits until the pending state change (or seek) completed, failed or the limit passed without
    // a message on the bus.
    HRESULT WaitSettled(std::chrono::milliseconds limit);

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
