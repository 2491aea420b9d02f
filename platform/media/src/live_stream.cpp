#include "live_stream.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <algorithm>
#include <array>

#include "gst_support.h"
#include "oz/kernel/time.h"
#include "oz/media/graph_types.h"

namespace oz::media {

namespace {

// How far ahead of the pipeline's running time a source is filled: enough to ride over a loop's
// new reader, little enough that a re-tune is seen and heard soon.
constexpr GstClockTime kAhead = 500 * GST_MSECOND;
// Buffers pass up to this much beyond that lead, and one that would go further sleeps until the
// lead is back: one wake-up for a stretch of buffers instead of one for each. The lead is never
// less, which a loop's new reader needs under load.
constexpr GstClockTime kStretch = 100 * GST_MSECOND;
// A buffer held back for that sleeps until it is due, at most this long should the clock jump.
constexpr GstClockTime kLongestPace = 250 * GST_MSECOND;
// How often a held buffer looks again while the pipeline does not run.
constexpr std::chrono::milliseconds kNotRunningPoll{10};
// Where a fresh stream begins, after the pipeline's running time: room for the decoders.
constexpr GstClockTime kStartLead = 200 * GST_MSECOND;
// Past the last picture's time and the pipeline's latency, before the picture goes black.
constexpr GstClockTime kBlankMargin = 50 * GST_MSECOND;
// How often the thread looks at the tuner (real time).
constexpr std::chrono::milliseconds kPoll{40};
// A reader that gave nothing before it failed is tried again only after this (unit time).
constexpr uint64_t kRetryMs = 1000;

// The monitor's thresholds: weak at or below, back at or above.
constexpr int kWeakLevel = 28;
constexpr int kBackLevel = 31;
constexpr uint64_t kWeakPeriodMs = 1000;

uint64_t UnitNow() { return kernel::UnitClock::Instance().Milliseconds(); }

struct GstMessageUnref {
    void operator()(GstMessage* message) const { gst_message_unref(message); }
};
using BusPtr = std::unique_ptr<GstBus, GstObjectUnref>;
using MessagePtr = std::unique_ptr<GstMessage, GstMessageUnref>;

bool SameService(const air::Service& a, const air::Service& b)
{
    return a.id == b.id && a.subchannel == b.subchannel && a.media == b.media;
}

}  // namespace

struct LiveStream::Reader {
    struct Branch {
        LiveStream* owner = nullptr;
        Reader* reader = nullptr;
        size_t index = 0;
    };

    air::Service service;
    PipelinePtr pipeline;
    std::array<Branch, 2> branches;
    std::array<bool, 2> gotData{false, false};
    std::array<bool, 2> ended{false, false};
    bool baseSet = false;
    GstClockTime origin = 0;  // the running time of the reader's media that maps to m_base
    std::atomic<bool> closing{false};
    uint32_t tune = 0;
    int width = 0;
    int height = 0;

    bool Finished() const
    {
        bool any = false;
        for (size_t i = 0; i < gotData.size(); ++i) {
            if (gotData[i] && !ended[i]) return false;
            any |= gotData[i];
        }
        return any;
    }
};

LiveStream::LiveStream(LiveMedia media, std::vector<GstElement*> outputs, Hooks hooks)
    : m_media(media), m_hooks(std::move(hooks))
{
    for (GstElement* source : outputs) m_outputs.push_back(Output{GST_ELEMENT(gst_object_ref(source)), nullptr});
}

LiveStream::~LiveStream()
{
    Stop();
    for (Output& output : m_outputs) {
        if (output.caps != nullptr) gst_caps_unref(output.caps);
        gst_object_unref(output.source);
    }
}

void LiveStream::Start()
{
    if (m_thread.joinable()) return;
    {
        std::lock_guard guard(m_lock);
        m_stopping = false;
    }
    m_thread = std::thread([this] { Run(); });
}

void LiveStream::Stop()
{
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void LiveStream::Wait(std::chrono::milliseconds span)
{
    std::unique_lock lock(m_lock);
    m_changed.wait_for(lock, span, [this] { return m_stopping; });
}

std::optional<GstClockTime> LiveStream::RunningTime()
{
    GstElement* source = m_outputs.front().source;
    if (GST_STATE(source) != GST_STATE_PLAYING) return std::nullopt;
    GstClock* clock = gst_element_get_clock(source);
    if (clock == nullptr) return std::nullopt;
    const GstClockTime now = gst_clock_get_time(clock);
    gst_object_unref(clock);
    const GstClockTime base = gst_element_get_base_time(source);
    if (!GST_CLOCK_TIME_IS_VALID(now) || !GST_CLOCK_TIME_IS_VALID(base) || now < base) return std::nullopt;
    return now - base;
}

GstClockTime LiveStream::Latency()
{
    GstObject* top = GST_OBJECT(gst_object_ref(m_outputs.front().source));
    while (GstObject* parent = gst_object_get_parent(top)) {
        gst_object_unref(top);
        top = parent;
    }
    GstQuery* query = gst_query_new_latency();
    GstClockTime latency = 0;
    gboolean live = FALSE;
    if (gst_element_query(GST_ELEMENT(top), query)) gst_query_parse_latency(query, &live, &latency, nullptr);
    gst_query_unref(query);
    gst_object_unref(top);
    return GST_CLOCK_TIME_IS_VALID(latency) ? latency : 0;
}

void LiveStream::Run()
{
    std::optional<air::Service> playing;  // what the reader plays (or played, once ended)
    uint64_t startedAt = UnitNow();
    m_nextCheck = startedAt + kWeakPeriodMs;
    uint64_t retryAt = 0;
    bool blankPending = false;
    for (;;) {
        {
            std::lock_guard guard(m_lock);
            if (m_stopping) break;
        }
        const LiveTune tune = CurrentLiveTune();
        const uint64_t now = UnitNow();
        SignalEvents(tune, now);

        bool fresh = false;
        const bool same = playing && tune.service && SameService(*playing, *tune.service);
        if (!same) {
            CloseReader();
            playing.reset();
            std::lock_guard guard(m_lock);
            // Once a service has ended, the graph plays nothing more until it starts again.
            if (!m_ended && tune.service) {
                playing = tune.service;
                fresh = true;
                ++m_tuneSerial;
                startedAt = now;
                retryAt = 0;
            } else if (!m_ended) {
                blankPending = true;
            }
        }
        if (playing && !m_ended && m_reader == nullptr && now >= retryAt) {
            blankPending = false;
            if (!OpenReader(*playing)) retryAt = now + kRetryMs;
        }
        if (m_reader != nullptr) {
            bool finished = false;
            bool failed = false;
            {
                std::lock_guard guard(m_lock);
                finished = m_reader->Finished();
            }
            BusPtr bus(gst_element_get_bus(m_reader->pipeline.get()));
            if (MessagePtr error{gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR)}) failed = true;
            if (finished || failed) {
                bool gotAny = false;
                {
                    std::lock_guard guard(m_lock);
                    gotAny = m_reader->gotData[0] || m_reader->gotData[1];
                }
                CloseReader();
                if (!playing->loops && gotAny) {
                    EndOutputs();
                } else if (!gotAny) {
                    retryAt = now + kRetryMs;
                }
            }
        }
        if (blankPending && m_reader == nullptr) {
            const auto running = RunningTime();
            GstClockTime end = 0;
            {
                std::lock_guard guard(m_lock);
                end = m_end;
            }
            // What was sent is shown and heard up to the pipeline's latency after its time.
            if (!running || *running >= end + Latency() + kBlankMargin) {
                blankPending = false;
                if (m_hooks.blank) m_hooks.blank(end);
            }
        }
        if (m_hooks.tick) m_hooks.tick(tune, now - startedAt, fresh);
        Wait(kPoll);
    }
    CloseReader();
}

// As the receiver's monitor: the level is looked at on each second of streaming, and a weak
// signal reported each time; its return is reported at once, once.
void LiveStream::SignalEvents(const LiveTune& tune, uint64_t now)
{
    if (!m_hooks.raise) return;
    const bool weak = tune.tuned && tune.level <= kWeakLevel;
    const bool back = !tune.tuned || tune.level >= kBackLevel;
    for (; now >= m_nextCheck; m_nextCheck += kWeakPeriodMs) {
        if (!weak) continue;
        m_weak = true;
        m_hooks.raise(EC_MES_SIGNAL_WEAK);
    }
    if (m_weak && back) {
        m_weak = false;
        if (tune.tuned) m_hooks.raise(EC_MES_SIGNAL_BACK);
    }
}

bool LiveStream::OpenReader(const air::Service& service)
{
    // The demuxer's one thread carries both streams to the source: a transport stream comes in
    // time order, so a buffer held until it is due holds back only those due after it. A queue
    // per stream woke a thread of its own for every buffer, and the demuxer for every buffer a
    // queue let go. Without queues the sinks must not wait for a preroll, or the first stream's
    // sink would hold the only thread the second's needs.
    const char* description = m_media == LiveMedia::Television
                                  ? "filesrc name=file ! tsdemux name=demux "
                                    "demux. ! h264parse ! appsink name=out0 sync=false async=false "
                                    "demux. ! aacparse ! appsink name=out1 sync=false async=false"
                                  : "filesrc name=file ! mpegaudioparse ! appsink name=out0 sync=false";
    GError* error = nullptr;
    GstElement* made = gst_parse_launch(description, &error);
    if (error != nullptr) g_error_free(error);
    if (made == nullptr) return false;
    auto reader = std::make_unique<Reader>();
    reader->pipeline.reset(GST_ELEMENT(gst_object_ref_sink(made)));
    reader->service = service;
    reader->tune = m_tuneSerial;
    ElementPtr file(gst_bin_get_by_name(GST_BIN(made), "file"));
    if (file == nullptr) return false;
    g_object_set(file.get(), "location", service.media.c_str(), nullptr);
    for (size_t i = 0; i < m_outputs.size() && i < reader->branches.size(); ++i) {
        reader->branches[i] = Reader::Branch{this, reader.get(), i};
        const std::string name = "out" + std::to_string(i);
        ElementPtr sink(gst_bin_get_by_name(GST_BIN(made), name.c_str()));
        if (sink == nullptr) return false;
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = [](GstAppSink* appSink, gpointer data) -> GstFlowReturn {
            auto* branch = static_cast<Reader::Branch*>(data);
            SamplePtr sample(gst_app_sink_pull_sample(appSink));
            if (sample == nullptr) return GST_FLOW_OK;
            return branch->owner->Deliver(branch->index, sample.get());
        };
        callbacks.eos = [](GstAppSink*, gpointer data) {
            auto* branch = static_cast<Reader::Branch*>(data);
            {
                std::lock_guard guard(branch->owner->m_lock);
                branch->reader->ended[branch->index] = true;
            }
            branch->owner->m_changed.notify_all();
        };
        gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, &reader->branches[i], nullptr);
    }
    {
        std::lock_guard guard(m_lock);
        m_reader = std::move(reader);
    }
    if (gst_element_set_state(m_reader->pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        CloseReader();
        return false;
    }
    return true;
}

void LiveStream::CloseReader()
{
    std::unique_ptr<Reader> reader;
    {
        std::lock_guard guard(m_lock);
        if (m_reader == nullptr) return;
        m_reader->closing = true;
    }
    m_changed.notify_all();
    // The streaming threads see the closing and return before the pipeline waits for them.
    gst_element_set_state(m_reader->pipeline.get(), GST_STATE_NULL);
    std::lock_guard guard(m_lock);
    reader = std::move(m_reader);
}

GstFlowReturn LiveStream::Deliver(size_t index, GstSample* sample)
{
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    const GstSegment* segment = gst_sample_get_segment(sample);
    GstCaps* caps = gst_sample_get_caps(sample);
    if (buffer == nullptr || segment == nullptr || !GST_BUFFER_PTS_IS_VALID(buffer)) return GST_FLOW_OK;
    const GstClockTime position = gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    if (!GST_CLOCK_TIME_IS_VALID(position)) return GST_FLOW_OK;

    Reader* reader = nullptr;
    GstClockTime stamp = 0;
    GstClockTime base = 0;
    {
        std::unique_lock lock(m_lock);
        reader = m_reader.get();
        auto stop = [&] { return m_stopping || reader == nullptr || reader->closing.load(); };
        if (stop()) return GST_FLOW_FLUSHING;
        if (!reader->baseSet) {
            // The first buffer of a reader places its media on the running time: right after what
            // was sent before (a loop, a re-tune), never before the pipeline's present.
            std::optional<GstClockTime> running;
            while (!stop() && !(running = RunningTime())) m_changed.wait_for(lock, kNotRunningPoll);
            if (stop()) return GST_FLOW_FLUSHING;
            reader->baseSet = true;
            reader->origin = position;
            m_base = std::max(m_end, *running + kStartLead);
        }
        if (position < reader->origin) return GST_FLOW_OK;
        base = m_base;
        stamp = base + (position - reader->origin);
        reader->gotData[index] = true;
        // Keeps the source no further ahead of the pipeline than it needs.
        GstClockTime ahead = kAhead + kStretch;
        for (;;) {
            if (stop()) return GST_FLOW_FLUSHING;
            const auto running = RunningTime();
            if (running && stamp <= *running + ahead) break;
            if (!running) {
                m_changed.wait_for(lock, kNotRunningPoll);
                continue;
            }
            ahead = kAhead;
            m_changed.wait_for(lock, std::chrono::nanoseconds(std::min(stamp - *running - ahead, kLongestPace)));
        }
        const GstClockTime duration = GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 0;
        m_end = std::max(m_end, stamp + duration);
    }

    if (index == 0 && m_media == LiveMedia::Television && caps != nullptr) {
        const GstStructure* structure = gst_caps_get_structure(caps, 0);
        int width = 0;
        int height = 0;
        if (gst_structure_get_int(structure, "width", &width) && gst_structure_get_int(structure, "height", &height) &&
            (width != reader->width || height != reader->height)) {
            reader->width = width;
            reader->height = height;
            if (m_hooks.pictureSize) m_hooks.pictureSize(width, height, reader->tune);
        }
    }

    Output& output = m_outputs[index];
    if (caps != nullptr && (output.caps == nullptr || !gst_caps_is_equal(caps, output.caps))) {
        gst_caps_replace(&output.caps, caps);
        gst_app_src_set_caps(GST_APP_SRC(output.source), caps);
    }
    GstBuffer* stamped = gst_buffer_copy(buffer);
    GST_BUFFER_PTS(stamped) = stamp;
    GST_BUFFER_DTS(stamped) = GST_CLOCK_TIME_NONE;
    if (GST_BUFFER_DTS_IS_VALID(buffer)) {
        // A decoding time before the media's first presentation (B-frames) stays before its stamp.
        GstClockTime dts = 0;
        if (gst_segment_to_running_time_full(segment, GST_FORMAT_TIME, GST_BUFFER_DTS(buffer), &dts) > 0) {
            if (dts >= reader->origin)
                GST_BUFFER_DTS(stamped) = base + (dts - reader->origin);
            else if (base >= reader->origin - dts)
                GST_BUFFER_DTS(stamped) = base - (reader->origin - dts);
        }
    }
    const GstFlowReturn pushed = gst_app_src_push_buffer(GST_APP_SRC(output.source), stamped);
    // The graph stopping its pipeline is no fault of the file's.
    return pushed == GST_FLOW_OK ? GST_FLOW_OK : GST_FLOW_FLUSHING;
}

void LiveStream::EndOutputs()
{
    std::lock_guard guard(m_lock);
    m_ended = true;
    for (Output& output : m_outputs) gst_app_src_end_of_stream(GST_APP_SRC(output.source));
}

}  // namespace oz::media
