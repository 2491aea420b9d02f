/*
 * A filter whose GStreamer fragment reads a file, decodes it, and exposes the result on up to two
 * ghost pads that match its output pins. MakeFragment builds filesrc followed by the decoder in a
 * bin, and adds target-less ghost pads for the pins made at construction. It attaches a
 * StreamLinks record to the bin, so the record is freed with the bin. As the decoder adds pads,
 * OnPadAdded sends the first audio stream through audioconvert and a caps filter to the audio
 * ghost, points the video ghost at the first video pad, and sends anything else to a fakesink.
 * OnNoMorePads then ends any pin that got no stream.
 */
#include <string_view>

#include "filters.h"
#include "gst_support.h"

namespace oz::media {

namespace {

// Ours: the file source is made only by RenderFile.
OZ_DEFINE_GUID(CLSID_OzFileSource, 0x4F5A4D30, 0x6D65, 0x4469, 0x8A, 0x00, 0x6F, 0x7A, 0x6D, 0x65, 0x64, 0x00);

// Signed 16-bit little-endian samples, with channels interleaved.
constexpr const char* kPcmCaps = "audio/x-raw,format=S16LE,layout=interleaved";

// The decoder's streams meet the bin's pins here; owned by the bin.
struct StreamLinks {
    GstElement* bin = nullptr;
    // Null when the filter has no pin of that kind.
    GstPad* audio = nullptr;  // ghost pads, owned by the bin
    GstPad* video = nullptr;
    // These flags let only the first stream of each kind reach a pin; later streams go to Discard.
    bool audioTaken = false;
    bool videoTaken = false;
};

// The destroy function for g_object_set_data_full; it runs when the bin is finalized.
void FreeLinks(gpointer links) { delete static_cast<StreamLinks*>(links); }

// Extra streams (a second sound track, subtitles) are decoded into nowhere.
void Discard(GstElement* bin, GstPad* pad)
{
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (sink == nullptr) return;
    // With sync off, buffers are dropped as they arrive rather than paced by the clock. With async
    // off, the sink does not hold up the bin's state change.
    g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add(GST_BIN(bin), sink);
    gst_element_sync_state_with_parent(sink);
    PadPtr sinkPad(gst_element_get_static_pad(sink, "sink"));
    gst_pad_link(pad, sinkPad.get());
}

void OnPadAdded(GstElement* /*decoder*/, GstPad* pad, gpointer data)
{
    auto* links = static_cast<StreamLinks*>(data);
    CapsPtr caps(gst_pad_get_current_caps(pad));
    if (caps == nullptr) caps.reset(gst_pad_query_caps(pad, nullptr));
    const GstStructure* structure =
        caps != nullptr && !gst_caps_is_empty(caps.get()) ? gst_caps_get_structure(caps.get(), 0) : nullptr;
    // A pad with no caps, or empty caps, gets an empty media name and falls through to Discard.
    const std::string_view media = structure != nullptr ? gst_structure_get_name(structure) : "";

    if (media.starts_with("audio/") && links->audio != nullptr && !links->audioTaken) {
        // The decoders' sound leaves the source as 16-bit PCM, as the sound filter expects.
        GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
        GstElement* filter = MakeCapsFilter(kPcmCaps);
        if (convert != nullptr && filter != nullptr) {
            gst_bin_add_many(GST_BIN(links->bin), convert, filter, nullptr);
            gst_element_link(convert, filter);
            PadPtr target(gst_element_get_static_pad(filter, "src"));
            // The audio ghost is pointed at the caps filter's output, so the pin carries PCM in
            // kPcmCaps.
            gst_ghost_pad_set_target(GST_GHOST_PAD(links->audio), target.get());
            gst_element_sync_state_with_parent(filter);
            gst_element_sync_state_with_parent(convert);
            PadPtr convertSink(gst_element_get_static_pad(convert, "sink"));
            // If the link fails, audioTaken stays false and the pad is discarded. A later audio
            // pad can still try, and it retargets the ghost.
            if (gst_pad_link(pad, convertSink.get()) == GST_PAD_LINK_OK) {
                links->audioTaken = true;
                return;
            }
        }
    } else if (media.starts_with("video/") && links->video != nullptr && !links->videoTaken) {
        // Video reaches the pin exactly as the decoder gives it, with no converter in between.
        if (gst_ghost_pad_set_target(GST_GHOST_PAD(links->video), pad)) {
            links->videoTaken = true;
            return;
        }
    }
    Discard(links->bin, pad);
}

// A stream the file announced but the decoder never gave ends at once, so that the renderer
// behind it does not wait for data that will not come.
void OnNoMorePads(GstElement* /*decoder*/, gpointer data)
{
    auto* links = static_cast<StreamLinks*>(data);
    // An EOS pushed on the ghost pad travels downstream to whatever is linked to that pin.
    if (links->audio != nullptr && !links->audioTaken) gst_pad_push_event(links->audio, gst_event_new_eos());
    if (links->video != nullptr && !links->videoTaken) gst_pad_push_event(links->video, gst_event_new_eos());
}

GstPad* AddUntargetedPin(GstElement* bin, int index)
{
    // The pad is named from the pin index, so pins and pads correspond by index.
    const std::string name = PinPadName(index);
    GstPad* ghost = gst_ghost_pad_new_no_target(name.c_str(), GST_PAD_SRC);
    // Returns null if the ghost cannot be made or added; MakeFragment then destroys the whole bin.
    if (ghost == nullptr || !gst_element_add_pad(bin, ghost)) return nullptr;
    return ghost;
}

}  // namespace

FileSource::FileSource(std::filesystem::path file, bool audio, bool video)
    : FilterBase(CLSID_OzFileSource), m_file(std::move(file))
{
    // Pins exist only for the streams the caller names. MakeFragment treats a negative index as no
    // pin.
    if (audio) m_audioPin = AddPin(u"Audio", PINDIR_OUTPUT, MediaKind::Pcm).Index();
    if (video) m_videoPin = AddPin(u"Video", PINDIR_OUTPUT, MediaKind::RawVideo).Index();
}

GstElement* FileSource::MakeFragment()
{
    GstElement* reader = gst_element_factory_make("filesrc", nullptr);
    GstElement* decoder = MakeFileDecoder();
    GstElement* bin = MakeChainBin("file-source", {reader, decoder});
    if (bin == nullptr) return nullptr;
    g_object_set(reader, "location", m_file.c_str(), nullptr);
    auto* links = new StreamLinks;
    links->bin = bin;
    // From here on the bin owns links.
    g_object_set_data_full(G_OBJECT(bin), "oz-stream-links", links, &FreeLinks);
    if (m_audioPin >= 0) links->audio = AddUntargetedPin(bin, m_audioPin);
    if (m_videoPin >= 0) links->video = AddUntargetedPin(bin, m_videoPin);
    if ((m_audioPin >= 0 && links->audio == nullptr) || (m_videoPin >= 0 && links->video == nullptr)) {
        gst_object_unref(gst_object_ref_sink(bin));
        return nullptr;
    }
    // The signals are connected last, after both ghost pads exist, because the callbacks
    // dereference links->audio and links->video.
    g_signal_connect(decoder, "pad-added", G_CALLBACK(&OnPadAdded), links);
    g_signal_connect(decoder, "no-more-pads", G_CALLBACK(&OnNoMorePads), links);
    return bin;
}

}  // namespace oz::media
