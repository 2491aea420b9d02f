#include "renderers.h"

#include <gst/audio/audio.h>
#include <gst/video/video.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "gst_support.h"
#include "oz/unit/board_protocol.h"
#include "pcm_level.h"

namespace oz::media {

namespace {

// The layer decodes pictures to the display's format and sound to 16-bit PCM.
constexpr const char* kPictureCaps = "video/x-raw,format=RGB16";
// Balance needs a left and a right, and the mixer takes no more: more channels are mixed down.
constexpr const char* kPcmCaps = "audio/x-raw,format=S16LE,layout=interleaved,channels=[1,2]";

// Whether the sample begins before `before` on the running time.
bool StartsBefore(GstSample* sample, GstClockTime before)
{
    const GstBuffer* buffer = gst_sample_get_buffer(sample);
    const GstSegment* segment = gst_sample_get_segment(sample);
    if (before == 0 || buffer == nullptr || segment == nullptr || !GST_BUFFER_PTS_IS_VALID(buffer)) return false;
    const GstClockTime start = gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    return GST_CLOCK_TIME_IS_VALID(start) && start < before;
}

LONGLONG StreamTime(GstSample* sample, GstBuffer* buffer)
{
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    const GstSegment* segment = gst_sample_get_segment(sample);
    if (!GST_CLOCK_TIME_IS_VALID(pts) || segment == nullptr) return 0;
    const guint64 time = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, pts);
    return GST_CLOCK_TIME_IS_VALID(time) ? ToMediaTime(static_cast<int64_t>(time)) : 0;
}

// A sink paused just as its preroll wait was let go, before its streaming thread woke, counts
// itself prerolled and goes on rendering while paused. A sample that comes while such a sink is
// to pause waits here as in a preroll, until the sink plays, flushes or stops; `held` is called
// each time before it waits. A sink that knows it still owes its preroll takes it with the next
// sample, as usual. Called with the sink's preroll lock held, as the app sink's callbacks are.
GstFlowReturn HoldWhilePaused(GstAppSink* appSink, const std::function<void()>& held = {})
{
    GstBaseSink* sink = GST_BASE_SINK(appSink);
    for (;;) {
        GST_OBJECT_LOCK(sink);
        const bool pausing = GST_STATE_TARGET(sink) == GST_STATE_PAUSED;
        GST_OBJECT_UNLOCK(sink);
        if (!pausing || sink->need_preroll) return GST_FLOW_OK;
        if (held) held();
        if (const GstFlowReturn result = gst_base_sink_wait_preroll(sink); result != GST_FLOW_OK) return result;
    }
}

GstElement* MakeAppSink(const char* caps, bool synchronised)
{
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (sink == nullptr) return nullptr;
    CapsPtr sinkCaps(gst_caps_from_string(caps));
    g_object_set(sink, "caps", sinkCaps.get(), "sync", synchronised ? TRUE : FALSE, nullptr);
    return sink;
}

}  // namespace

// ---- VideoRenderer --------------------------------------------------------------------------

VideoRenderer::VideoRenderer() : FilterWith(CLSID_MesVidRenderer), m_output(GetOutputProvider()->MakeVideoOutput())
{
    AddPin(u"In", PINDIR_INPUT, MediaKind::RawVideo);
}

HRESULT VideoRenderer::SetAspectMode(INT mode)
{
    Record("SetAspectMode", {mode});
    Report(unit::board::kRendererAspectMode, {mode});
    ChangePlacement([mode](VideoPlacement& p) { p.aspectMode = mode; });
    return S_OK;
}

HRESULT VideoRenderer::SetDisplayOutput(INT display, INT on)
{
    Record("SetDisplayOutput", {display, on});
    Report(unit::board::kRendererDisplayOutput, {display, on});
    if (display == 2) ChangePlacement([on](VideoPlacement& p) { p.secondDisplayOn = on != 0; });
    return S_OK;
}

HRESULT VideoRenderer::SetOutputRect(INT x, INT y, INT width, INT height, INT aspect, INT a, INT display)
{
    Record("SetOutputRect", {x, y, width, height, aspect, a, display});
    Report(unit::board::kRendererOutputRect, {x, y, width, height, aspect, a, display});
    ChangePlacement([&](VideoPlacement& p) {
        const INT values[7] = {x, y, width, height, aspect, a, display};
        std::copy(std::begin(values), std::end(values), p.secondDisplayRect);
    });
    return S_OK;
}

void VideoRenderer::Blank(GstClockTime sentUntil)
{
    std::lock_guard guard(m_showLock);
    m_staleBefore = sentUntil;
    m_standing = GST_CLOCK_TIME_NONE;
    m_output->Stopped();
}

void VideoRenderer::ChangePlacement(const std::function<void(VideoPlacement&)>& change)
{
    VideoPlacement copy;
    {
        std::lock_guard guard(m_lock);
        change(m_placement);
        copy = m_placement;
    }
    m_output->Place(copy);
}

void VideoRenderer::Report(uint32_t code, std::initializer_list<int32_t> args)
{
    m_output->Report(code, std::span<const int32_t>(args.begin(), args.size()));
}

VideoPlacement VideoRenderer::Placement() const
{
    std::lock_guard guard(m_lock);
    return m_placement;
}

std::span<const char* const> VideoRenderer::FragmentPlugins() const
{
    static constexpr const char* kPlugins[] = {"videoconvertscale", "coreelements", "app"};
    return kPlugins;
}

GstElement* VideoRenderer::MakeFragment()
{
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* sink = MakeAppSink(kPictureCaps, m_output->Paced());
    GstElement* bin = MakeChainBin("video-renderer", {convert, MakeCapsFilter(kPictureCaps), sink});
    if (bin == nullptr || !ExposeElementPad(bin, convert, "sink", 0)) {
        if (bin != nullptr) gst_object_unref(gst_object_ref_sink(bin));
        return nullptr;
    }
    GstAppSinkCallbacks callbacks{};
    callbacks.new_preroll = &VideoRenderer::OnPreroll;
    callbacks.new_sample = &VideoRenderer::OnSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
    m_sink = sink;
    return bin;
}

void VideoRenderer::DropFragment() { m_sink = nullptr; }

void VideoRenderer::StateChanged(FILTER_STATE state)
{
    std::lock_guard guard(m_showLock);
    const FILTER_STATE before = m_state.exchange(state);
    if (state == State_Stopped) {
        m_staleBefore = 0;
        m_standing = GST_CLOCK_TIME_NONE;
        m_output->Stopped();
    } else if (state == State_Paused && before == State_Stopped && m_sink != nullptr) {
        // The picture that waits in the renderer is shown when the graph pauses.
        GstSample* last = nullptr;
        g_object_get(m_sink, "last-sample", &last, nullptr);
        if (last != nullptr) {
            SamplePtr owned(last);
            Show(owned.get());
        }
    }
}

GstFlowReturn VideoRenderer::OnPreroll(GstAppSink* sink, gpointer self)
{
    SamplePtr sample(gst_app_sink_pull_preroll(sink));
    auto* renderer = static_cast<VideoRenderer*>(self);
    if (sample == nullptr) return GST_FLOW_OK;
    // The picture's size is known from the first picture on, also while the graph is stopped.
    renderer->NoteSize(sample.get());
    // A running graph shows the same picture again when it is rendered.
    std::lock_guard guard(renderer->m_showLock);
    if (renderer->m_state.load() == State_Paused) renderer->Show(sample.get());
    return GST_FLOW_OK;
}

GstFlowReturn VideoRenderer::OnSample(GstAppSink* sink, gpointer self)
{
    SamplePtr sample(gst_app_sink_pull_sample(sink));
    auto* renderer = static_cast<VideoRenderer*>(self);
    if (sample == nullptr) return GST_FLOW_OK;
    // A held sample is the one the sink took as its preroll, the picture that stands while
    // paused: shown as a pause shows its waiting picture, unless it stands already (also after
    // a stop and a run that let it go and a pause that held it again), and not again when it
    // plays.
    bool held = false;
    const GstFlowReturn result = HoldWhilePaused(sink, [&] {
        held = true;
        renderer->ShowDue(sample.get(), true);
    });
    if (result != GST_FLOW_OK || held) return result;
    renderer->ShowDue(sample.get(), false);
    return GST_FLOW_OK;
}

void VideoRenderer::ShowDue(GstSample* sample, bool unlessStanding)
{
    std::lock_guard guard(m_showLock);
    if (m_state.load() == State_Stopped || StartsBefore(sample, m_staleBefore)) return;
    const GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (unlessStanding && buffer != nullptr && GST_BUFFER_PTS_IS_VALID(buffer) && GST_BUFFER_PTS(buffer) == m_standing)
        return;
    Show(sample);
}

void VideoRenderer::NoteSize(GstSample* sample)
{
    GstVideoInfo info;
    GstCaps* caps = gst_sample_get_caps(sample);
    if (caps == nullptr || !gst_video_info_from_caps(&info, caps)) return;
    m_width = GST_VIDEO_INFO_WIDTH(&info);
    m_height = GST_VIDEO_INFO_HEIGHT(&info);
}

void VideoRenderer::Show(GstSample* sample)
{
    GstVideoInfo info;
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (caps == nullptr || buffer == nullptr || !gst_video_info_from_caps(&info, caps)) return;
    m_width = GST_VIDEO_INFO_WIDTH(&info);
    m_height = GST_VIDEO_INFO_HEIGHT(&info);
    BufferMap map(buffer);
    if (!map.Ok()) return;
    VideoFrame frame;
    frame.width = GST_VIDEO_INFO_WIDTH(&info);
    frame.height = GST_VIDEO_INFO_HEIGHT(&info);
    frame.stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
    const size_t needed = static_cast<size_t>(frame.stride) * static_cast<size_t>(frame.height);
    if (frame.stride < frame.width * 2 || map.Size() < needed) return;
    frame.pixels = std::span<const std::byte>(reinterpret_cast<const std::byte*>(map.Data()), needed);
    frame.time = StreamTime(sample, buffer);
    m_output->ShowFrame(frame);
    m_standing = GST_BUFFER_PTS(buffer);
    if (GraphSite* site = Site()) site->MediaStarted(true);
}

// ---- AudioRenderer --------------------------------------------------------------------------

AudioRenderer::AudioRenderer() : FilterBase(CLSID_AudioRender), m_output(GetOutputProvider()->MakeAudioOutput())
{
    AddPin(u"Audio Input pin (rendered)", PINDIR_INPUT, MediaKind::Pcm);
}

GstElement* AudioRenderer::MakeFragment()
{
    // No queue before the sink: what passes the sound filter is heard at once, so its
    // callback keeps pace with the sound.
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* sink = MakeAppSink(kPcmCaps, m_output->Paced());
    GstElement* bin = MakeChainBin("audio-renderer", {convert, MakeCapsFilter(kPcmCaps), sink});
    if (bin == nullptr || !ExposeElementPad(bin, convert, "sink", 0)) {
        if (bin != nullptr) gst_object_unref(gst_object_ref_sink(bin));
        return nullptr;
    }
    // Each buffer goes to the output ahead of its time by the output's lead; the end of the
    // stream is still announced when the last sound is due, not the lead before.
    if (m_output->Paced() && m_output->Lead() > 0) g_object_set(sink, "ts-offset", -m_output->Lead(), nullptr);
    m_end = GST_CLOCK_TIME_NONE;
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &AudioRenderer::OnSample;
    callbacks.eos = &AudioRenderer::OnEndOfStream;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
    return bin;
}

void AudioRenderer::OnEndOfStream(GstAppSink* sink, gpointer self)
{
    auto* renderer = static_cast<AudioRenderer*>(self);
    const GstClockTime end = std::exchange(renderer->m_end, GST_CLOCK_TIME_NONE);
    // Called with the sink's preroll lock held, as the wait needs; a flush or a stop ends it.
    if (GST_CLOCK_TIME_IS_VALID(end) && renderer->m_output->Paced() && renderer->m_output->Lead() > 0)
        gst_base_sink_wait(GST_BASE_SINK(sink), end, nullptr);
}

void AudioRenderer::StateChanged(FILTER_STATE state)
{
    if (state != State_Stopped) return;
    m_output->Flush();
    m_staleBefore = 0;
}

void AudioRenderer::Blank(GstClockTime sentUntil)
{
    std::lock_guard guard(m_blankLock);
    m_staleBefore = sentUntil;
}

void AudioRenderer::Flushing() { m_output->Flush(); }

void AudioRenderer::SetLevel(const AudioLevel& level)
{
    {
        std::lock_guard guard(m_levelLock);
        m_level = level;
    }
    m_output->SetLevel(level);
}

GstFlowReturn AudioRenderer::OnSample(GstAppSink* sink, gpointer self)
{
    SamplePtr sample(gst_app_sink_pull_sample(sink));
    auto* renderer = static_cast<AudioRenderer*>(self);
    if (sample == nullptr) return GST_FLOW_OK;
    if (const GstFlowReturn held = HoldWhilePaused(sink); held != GST_FLOW_OK) return held;
    std::lock_guard blankGuard(renderer->m_blankLock);
    if (StartsBefore(sample.get(), renderer->m_staleBefore.load())) return GST_FLOW_OK;
    GstCaps* caps = gst_sample_get_caps(sample.get());
    GstBuffer* buffer = gst_sample_get_buffer(sample.get());
    if (caps == nullptr || buffer == nullptr) return GST_FLOW_OK;
    if (caps != renderer->m_formatCaps.get()) {
        GstAudioInfo info;
        if (!gst_audio_info_from_caps(&info, caps)) return GST_FLOW_OK;
        renderer->m_format = PcmFormat{GST_AUDIO_INFO_RATE(&info), GST_AUDIO_INFO_CHANNELS(&info), 16};
        renderer->m_formatCaps.reset(gst_caps_ref(caps));
    }
    BufferMap map(buffer);
    if (!map.Ok()) return GST_FLOW_OK;
    const PcmFormat format = renderer->m_format;
    std::span<const std::byte> pcm(reinterpret_cast<const std::byte*>(map.Data()), map.Size());
    if (!renderer->m_output->AppliesLevel()) {
        AudioLevel level;
        {
            std::lock_guard guard(renderer->m_levelLock);
            level = renderer->m_level;
        }
        const SideGains gains = GainsFor(level, format.channels);
        if (gains != SideGains{}) {
            ScalePcm(pcm, format.channels, gains, renderer->m_scaled);
            pcm = renderer->m_scaled;
        }
    }
    if (!renderer->m_output->Write(pcm, format)) {
        GST_ELEMENT_ERROR(sink, RESOURCE, WRITE, ("the sound output stopped taking sound"), (nullptr));
        return GST_FLOW_ERROR;
    }
    const GstSegment* segment = gst_sample_get_segment(sample.get());
    if (segment != nullptr && GST_BUFFER_PTS_IS_VALID(buffer) && GST_BUFFER_DURATION_IS_VALID(buffer)) {
        renderer->m_end =
            gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer) + GST_BUFFER_DURATION(buffer));
    }
    if (GraphSite* site = renderer->Site()) site->MediaStarted(false);
    return GST_FLOW_OK;
}

}  // namespace oz::media
