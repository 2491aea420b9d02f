/*
 * Runs one GStreamer pipeline and handles its bus messages synchronously on whichever thread posts
 * them, through a handler set in the constructor and cleared in the destructor. Handle counts
 * every message, records end of stream, keeps the first error under m_lock (noting whether it
 * means no decoder exists), and drops the cached duration when the bus reports a change.
 * WaitSettled polls the state in slices of at most 50 ms, checking between slices for a recorded
 * failure and for the stop token. Pause uses WaitSettled when its state change completes
 * asynchronously. Duration caches its query until the bus invalidates it.
 */
#include "pipeline.h"

#include <algorithm>

#include "gst_support.h"
#include "oz/media/graph_types.h"

namespace oz::media {

namespace {

// How often a wait looks again for an error while the pipeline settles.
constexpr GstClockTime kSettleSlice = 50 * GST_MSECOND;

}  // namespace

Pipeline::Pipeline(Listener& listener) : m_listener(listener), m_pipeline(gst_pipeline_new(nullptr))
{
    // gst_pipeline_new returns a floating reference; sinking it leaves this class holding the
    // pipeline until the destructor releases it.
    gst_object_ref_sink(m_pipeline);
    GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(m_pipeline));
    gst_bus_set_sync_handler(bus, &Pipeline::OnBusMessage, this, nullptr);
    gst_object_unref(bus);
}

Pipeline::~Pipeline()
{
    // Going to NULL first stops the streaming threads before the handler that points at this
    // object is cleared.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(m_pipeline));
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    ReleasePipeline(m_pipeline);
}

GstBusSyncReply Pipeline::OnBusMessage(GstBus* /*bus*/, GstMessage* message, gpointer self)
{
    auto* pipeline = static_cast<Pipeline*>(self);
    // Counted before handling, so WaitSettled sees any message, error or not, as progress.
    ++pipeline->m_messages;
    pipeline->Handle(message);
    // A sync handler that drops a message owns it: every message holds its source, so one kept
    // keeps the element, and through it the whole pipeline, alive.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void Pipeline::Handle(GstMessage* message)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        m_atEnd = true;
        m_listener.EndOfStream();
        break;
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        std::string text = error != nullptr && error->message != nullptr ? error->message : "pipeline error";
        // A codec-not-found or wrong-type stream error, or a missing-plugin core error, marks the
        // failure as a missing decoder.
        const bool missing = error != nullptr &&
                             ((error->domain == GST_STREAM_ERROR && (error->code == GST_STREAM_ERROR_CODEC_NOT_FOUND ||
                                                                     error->code == GST_STREAM_ERROR_WRONG_TYPE)) ||
                              (error->domain == GST_CORE_ERROR && error->code == GST_CORE_ERROR_MISSING_PLUGIN));
        if (error != nullptr) g_error_free(error);
        // Fail returns false for every error after the first, so the listener hears only once.
        if (Fail(text, missing)) m_listener.PipelineFailed(text);
        break;
    }
    case GST_MESSAGE_DURATION_CHANGED: {
        std::lock_guard guard(m_lock);
        // Resetting makes the next Duration call query the pipeline again.
        m_duration.reset();
        break;
    }
    default: break;
    }
}

bool Pipeline::Fail(const std::string& message, bool missingDecoder)
{
    std::lock_guard guard(m_lock);
    if (!m_error.empty()) return false;
    m_error = message;
    m_missingDecoder = missingDecoder;
    return true;
}

void Pipeline::GiveUp(const std::string& message)
{
    if (Fail(message, false)) m_listener.PipelineFailed(message);
}

bool Pipeline::Failed() const
{
    std::lock_guard guard(m_lock);
    return !m_error.empty();
}

std::string Pipeline::Error() const
{
    std::lock_guard guard(m_lock);
    return m_error;
}

bool Pipeline::MissingDecoder() const
{
    std::lock_guard guard(m_lock);
    return m_missingDecoder;
}

HRESULT Pipeline::WaitSettled(std::chrono::milliseconds limit, Bound bound, std::stop_token stop)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    uint64_t seen = m_messages.load();
    for (;;) {
        if (Failed()) return VFW_E_PLAYBACK_FAILED;
        const auto left =
            std::max(deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero());
        // The slice is the smaller of 50 ms and the time left: with 120 ms left the waits are 50,
        // 50, then 20 ms, and at zero the call returns at once.
        const auto slice =
            std::min<GstClockTime>(kSettleSlice, std::chrono::duration_cast<std::chrono::nanoseconds>(left).count());
        const GstStateChangeReturn result = gst_element_get_state(m_pipeline, nullptr, nullptr, slice);
        if (result == GST_STATE_CHANGE_FAILURE) return VFW_E_PLAYBACK_FAILED;
        // NO_PREROLL counts as settled, because a live pipeline never prerolls.
        if (result == GST_STATE_CHANGE_SUCCESS || result == GST_STATE_CHANGE_NO_PREROLL)
            return Failed() ? VFW_E_PLAYBACK_FAILED : S_OK;
        if (stop.stop_requested()) return S_FALSE;
        const auto now = std::chrono::steady_clock::now();
        // With kStall, any new bus message restarts the full limit from now: with a 2 s limit and
        // a message every second, the wait does not time out. With kWhole, only the first deadline
        // counts.
        if (const uint64_t messages = m_messages.load(); bound == Bound::kStall && messages != seen) {
            seen = messages;
            deadline = now + limit;
        } else if (now >= deadline) {
            return S_FALSE;
        }
    }
}

HRESULT Pipeline::Pause(std::chrono::milliseconds limit, std::stop_token stop)
{
    switch (gst_element_set_state(m_pipeline, GST_STATE_PAUSED)) {
    case GST_STATE_CHANGE_FAILURE: return VFW_E_PLAYBACK_FAILED;
    // A live source pauses without prerolling, so there is nothing to wait for.
    case GST_STATE_CHANGE_NO_PREROLL: m_live = true; return S_OK;
    case GST_STATE_CHANGE_SUCCESS: return Failed() ? VFW_E_PLAYBACK_FAILED : S_OK;
    // ASYNC: with a zero limit this returns S_FALSE without waiting.
    default: return limit.count() > 0 ? WaitSettled(limit, Bound::kStall, std::move(stop)) : S_FALSE;
    }
}

HRESULT Pipeline::Play()
{
    const GstStateChangeReturn result = gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
    if (result == GST_STATE_CHANGE_FAILURE) return VFW_E_PLAYBACK_FAILED;
    if (result == GST_STATE_CHANGE_NO_PREROLL) m_live = true;
    return S_OK;
}

HRESULT Pipeline::Seek(int64_t position, double rate)
{
    const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    if (!gst_element_seek(m_pipeline, rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, position, GST_SEEK_TYPE_NONE,
                          static_cast<gint64>(GST_CLOCK_TIME_NONE)))
        return VFW_E_NOT_SEEKABLE;
    // A seek moves away from the end, so AtEnd reads false until the next end of stream.
    m_atEnd = false;
    // S_FALSE: the flushing seek has only started and completes asynchronously.
    return S_FALSE;
}

std::optional<int64_t> Pipeline::Duration()
{
    {
        std::lock_guard guard(m_lock);
        if (m_duration) return m_duration;
    }
    gint64 value = 0;
    // A failed or negative query is not cached, so the next call asks again.
    if (!gst_element_query_duration(m_pipeline, GST_FORMAT_TIME, &value) || value < 0) return std::nullopt;
    std::lock_guard guard(m_lock);
    m_duration = value;
    return value;
}

std::optional<int64_t> Pipeline::Position()
{
    gint64 value = 0;
    if (!gst_element_query_position(m_pipeline, GST_FORMAT_TIME, &value) || value < 0) return std::nullopt;
    return value;
}

}  // namespace oz::media
