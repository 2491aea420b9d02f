/*
 * Probes a media file with a short-lived GStreamer pipeline to learn whether it holds audio,
 * video, or both, and how long it lasts. DiscoverStreams builds filesrc followed by the file
 * decoder inside a Pipeline. OnProbePad, running on the decoder's threads, marks each new pad's
 * media type in Found and parks the pad on a fakesink. The outcome of Pause is mapped to VFW
 * codes. When the pipeline gives no duration, EstimateDuration asks a parser inside the decoder to
 * convert the file's byte length to time.
 */
#include "discovery.h"

#include <atomic>
#include <string_view>

#include "gst_support.h"
#include "oz/media/graph_types.h"
#include "pipeline.h"

namespace oz::media {

namespace {

// The probe's pipeline reports nothing anybody waits for.
class QuietListener final : public Pipeline::Listener {
public:
    void EndOfStream() override {}
    void PipelineFailed(const std::string& /*message*/) override {}
};

struct Found {
    // Set before the pad-added signal is connected, because OnProbePad adds its sinks to this
    // pipeline.
    GstElement* pipeline = nullptr;
    // Atomic because these flags are written from the decoder's streaming threads and read by the
    // caller.
    std::atomic<bool> audio{false};
    std::atomic<bool> video{false};
};

void OnProbePad(GstElement* /*decoder*/, GstPad* pad, gpointer data)
{
    auto* found = static_cast<Found*>(data);
    CapsPtr caps(gst_pad_get_current_caps(pad));
    // Current caps may not be set yet, so this falls back to querying what the pad can produce.
    // Only the first structure's name is looked at.
    if (caps == nullptr) caps.reset(gst_pad_query_caps(pad, nullptr));
    if (caps != nullptr && !gst_caps_is_empty(caps.get()) && !gst_caps_is_any(caps.get())) {
        const std::string_view media = gst_structure_get_name(gst_caps_get_structure(caps.get(), 0));
        if (media.starts_with("audio/")) found->audio = true;
        if (media.starts_with("video/")) found->video = true;
    }
    // Every new pad, of any media type, gets its own fakesink, so no decoder pad is left unlinked.
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (sink == nullptr) return;
    gst_bin_add(GST_BIN(found->pipeline), sink);
    // A sink added to a running pipeline has to be brought to the pipeline's state on its own.
    gst_element_sync_state_with_parent(sink);
    PadPtr sinkPad(gst_element_get_static_pad(sink, "sink"));
    gst_pad_link(pad, sinkPad.get());
}

bool IsParser(GstElement* element)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    const gchar* klass =
        factory != nullptr ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
    // A parser is recognised by "Parser" appearing anywhere in its factory's class metadata, for
    // example "Codec/Parser/Audio".
    return klass != nullptr && std::string_view(klass).find("Parser") != std::string_view::npos;
}

// Streams without a header that gives their length (an MP3 without one, as most constant-rate
// files are) are measured the device's way: the file's size at the first frame's bit rate,
// which the stream's parser converts.
std::optional<int64_t> EstimateDuration(GstElement* decoder)
{
    std::optional<int64_t> estimate;
    GstIterator* elements = gst_bin_iterate_recurse(GST_BIN(decoder));
    GValue item = G_VALUE_INIT;
    // Stops at the first parser that gives an answer. For example, 4,000,000 bytes at 128 kbit/s
    // converts to 250 s, which is 250,000,000,000 ns.
    while (!estimate && gst_iterator_next(elements, &item) == GST_ITERATOR_OK) {
        auto* element = static_cast<GstElement*>(g_value_get_object(&item));
        if (IsParser(element)) {
            PadPtr sink(gst_element_get_static_pad(element, "sink"));
            PadPtr src(gst_element_get_static_pad(element, "src"));
            gint64 bytes = -1;
            gint64 time = -1;
            if (sink != nullptr && src != nullptr &&
                gst_pad_peer_query_duration(sink.get(), GST_FORMAT_BYTES, &bytes) && bytes > 0 &&
                gst_pad_query_convert(src.get(), GST_FORMAT_BYTES, bytes, GST_FORMAT_TIME, &time) && time > 0)
                estimate = time;
        }
        // Releases this item's reference before the next element is fetched.
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(elements);
    return estimate;
}

}  // namespace

FileStreams DiscoverStreams(const std::filesystem::path& file, std::chrono::milliseconds limit, std::stop_token stop)
{
    FileStreams streams;
    // Without GStreamer, the result stays E_FAIL with no streams found.
    if (!EnsureGstreamer()) return streams;
    QuietListener listener;
    Found found;
    // Declared after `found`, so the pipeline (whose threads use it) goes first.
    Pipeline probe(listener);
    found.pipeline = GST_ELEMENT(probe.Bin());
    GstElement* reader = gst_element_factory_make("filesrc", nullptr);
    GstElement* decoder = MakeFileDecoder();
    if (reader == nullptr || decoder == nullptr) {
        // Sinking the floating reference and then unreffing destroys an element that was never
        // added to a bin.
        if (reader != nullptr) gst_object_unref(gst_object_ref_sink(reader));
        if (decoder != nullptr) gst_object_unref(gst_object_ref_sink(decoder));
        return streams;
    }
    g_object_set(reader, "location", file.c_str(), nullptr);
    gst_bin_add_many(probe.Bin(), reader, decoder, nullptr);
    gst_element_link(reader, decoder);
    g_signal_connect(decoder, "pad-added", G_CALLBACK(&OnProbePad), &found);

    // S_FALSE is reported as VFW_E_TIMEOUT. Other failures split on whether a decoder was missing.
    const HRESULT hr = probe.Pause(limit, std::move(stop));
    if (hr == S_FALSE) {
        streams.result = VFW_E_TIMEOUT;
        return streams;
    }
    if (FAILED(hr)) {
        streams.result = probe.MissingDecoder() ? VFW_E_UNSUPPORTED_STREAM : VFW_E_INVALID_FILE_FORMAT;
        return streams;
    }
    streams.audio = found.audio;
    streams.video = found.video;
    // A file that pauses cleanly but exposes neither audio nor video pads is reported as
    // unsupported.
    if (!streams.audio && !streams.video) {
        streams.result = VFW_E_UNSUPPORTED_STREAM;
        return streams;
    }
    streams.duration = probe.Duration();
    // The parser estimate is tried only when the pipeline cannot give the duration itself.
    if (!streams.duration) streams.duration = EstimateDuration(decoder);
    streams.result = S_OK;
    return streams;
}

}  // namespace oz::media
