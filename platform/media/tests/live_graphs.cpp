/*
 * Builds the DMB library's filter graphs for the tests and writes their media with GStreamer. The
 * LiveGraph constructor creates the graph, takes its control, event and window interfaces, then
 * creates and adds each filter from a table in order, so table positions become indices into
 * m_filters. Link finds two pins by name and connects them unless the input pin already has a
 * peer. Connect makes the television graph's four links, and Disconnect undoes them pin by pin.
 * Reconfigure strings these together with stop and run around a parameter copy. CurrentLabel
 * copies fields out of the DAB source's label block at fixed offsets.
 */
#include "live_graphs.h"

#include <gst/gst.h>

#include <cstring>

namespace oz::media::test {

namespace {

// A filter's class id and the name it is added to the graph under.
struct FilterSpec {
    const CLSID* classId;
    const char16_t* name;
};

// In the library's order of adding.
const FilterSpec kTelevision[] = {
    {&CLSID_MesDmbParser, u"MES DMB Parser Filter"}, {&CLSID_MesBsacDecoder, u"MES BSAC Decoder"},
    {&CLSID_AudioRender, u"Audio Renderer"},         {&CLSID_MesVideoDecoder, u"MES Video Decoder"},
    {&CLSID_MesVidRenderer, u"MES VID Renderer"},
};
const FilterSpec kRadio[] = {
    {&CLSID_MesDabSource, u"MES DAB Source Filter"},
    {&CLSID_Mp3DecoderFilter, u"MP3 Decoder Filter"},
    {&CLSID_AudioRender, u"Audio Renderer"},
};
// These indices name positions in kTelevision and kRadio, and so in m_filters; reordering a table
// without reordering its enum makes Link address the wrong filters.
enum { kParser, kBsac, kTvAudio, kVideoDecoder, kVideoRenderer };
enum { kDab, kMp3, kRadioAudio };

// When FindPin finds no pin of that name, the returned pointer is empty, and Link turns that into
// false.
com::ComPtr<IPin> PinOf(IBaseFilter* filter, const char16_t* name)
{
    com::ComPtr<IPin> pin;
    filter->FindPin(name, pin.Put());
    return pin;
}

}  // namespace

LiveGraph::LiveGraph(Kind kind)
{
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, m_graph.PutVoid()),
              S_OK);
    EXPECT_EQ(m_graph->QueryInterface(IID_IMediaControl, m_control.PutVoid()), S_OK);
    EXPECT_EQ(m_graph->QueryInterface(IID_IMediaEventEx, m_events.PutVoid()), S_OK);
    EXPECT_EQ(m_graph->QueryInterface(IID_IVideoWindow, m_window.PutVoid()), S_OK);
    const bool tv = kind == Kind::Television;
    // Both pointers come from the same static table, so the loop visits exactly that table's
    // filters in order.
    const FilterSpec* begin = tv ? std::begin(kTelevision) : std::begin(kRadio);
    const FilterSpec* end = tv ? std::end(kTelevision) : std::end(kRadio);
    for (const FilterSpec* spec = begin; spec != end; ++spec) {
        com::ComPtr<IBaseFilter> filter;
        EXPECT_EQ(CoCreateInstance(*spec->classId, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.PutVoid()),
                  S_OK);
        EXPECT_EQ(m_graph->AddFilter(filter.Get(), spec->name), S_OK);
        // Kept in table order, so Source() (the front) is the parser for television and the DAB
        // source for radio.
        m_filters.push_back(std::move(filter));
    }
    // Television goes through Connect, which Reconfigure uses again; radio's two links are made
    // only here.
    if (tv) {
        EXPECT_TRUE(Connect());
    } else {
        EXPECT_TRUE(Link(kDab, u"1", kMp3, u"In"));
        EXPECT_TRUE(Link(kMp3, u"Out", kRadioAudio, u"Audio Input pin (rendered)"));
    }
}

bool LiveGraph::Link(size_t from, const char16_t* out, size_t to, const char16_t* in)
{
    com::ComPtr<IPin> output = PinOf(Filter(from), out);
    com::ComPtr<IPin> input = PinOf(Filter(to), in);
    if (!output || !input) return false;
    com::ComPtr<IPin> peer;
    // An input that already has any peer counts as linked, so calling Connect on an already
    // connected graph returns true without connecting anything again.
    if (input->ConnectedTo(peer.Put()) == S_OK) return true;
    return m_graph->Connect(output.Get(), input.Get()) == S_OK;
}

bool LiveGraph::Connect()
{
    // The video links come before the audio ones, and && stops at the first failure, so the links
    // after it are not tried.
    return Link(kParser, u"Video Out", kVideoDecoder, u"In") && Link(kVideoDecoder, u"Out", kVideoRenderer, u"In") &&
           Link(kParser, u"Audio Out", kBsac, u"In") && Link(kBsac, u"Out", kTvAudio, u"Audio Input pin (rendered)");
}

bool LiveGraph::Disconnect()
{
    bool ok = true;
    // Disconnects every pin of the wanted direction on one filter; a failure clears ok, but the
    // walk goes on so the other pins are still disconnected.
    auto pins = [&](IBaseFilter* filter, PIN_DIRECTION wanted) {
        com::ComPtr<IEnumPins> list;
        if (filter->EnumPins(list.Put()) != S_OK) {
            ok = false;
            return;
        }
        com::ComPtr<IPin> pin;
        while (list->Next(1, pin.Put(), nullptr) == S_OK) {
            PIN_DIRECTION direction;
            pin->QueryDirection(&direction);
            if (direction == wanted && FAILED(m_graph->Disconnect(pin.Get()))) ok = false;
        }
    };
    // Both ends of each pair are disconnected; the parser's outputs are visited once for each of
    // its two pairs.
    for (auto [from, to] : {std::pair{kParser, kBsac}, std::pair{kBsac, kTvAudio}, std::pair{kParser, kVideoDecoder},
                            std::pair{kVideoDecoder, kVideoRenderer}}) {
        pins(Filter(from), PINDIR_OUTPUT);
        pins(Filter(to), PINDIR_INPUT);
    }
    return ok;
}

// The values stay {-1, -1} when the source has no parser interface (the radio graph);
// GetParameter's result is not checked.
std::pair<LONG, LONG> LiveGraph::Parameter(DWORD id) const
{
    com::ComPtr<IMesDmbParser> parser;
    LONG values[2] = {-1, -1};
    if (Source()->QueryInterface(IID_IMesDmbParser, parser.PutVoid()) == S_OK) parser->GetParameter(id, values);
    return {values[0], values[1]};
}

// The graph is stopped before any pin is disconnected, and it runs again only after all four links
// are back; the first failing step returns false, leaving the graph wherever that step left it.
bool LiveGraph::Reconfigure()
{
    com::ComPtr<IMesDmbParser> parser;
    if (Source()->QueryInterface(IID_IMesDmbParser, parser.PutVoid()) != S_OK) return false;
    if (m_control->Stop() != S_OK || !Disconnect()) return false;
    LONG values[2] = {0, 0};
    // The two values read from parameter 19 are written unchanged into parameter 3, so after a
    // retune to the small stream Parameter(3) reads {176, 144}.
    if (parser->GetParameter(19, values) != S_OK || parser->SetParameter(3, values) != S_OK) return false;
    return Connect() && m_control->Run() == S_OK;
}

LiveGraph::Label LiveGraph::CurrentLabel(BYTE** handedOut) const
{
    com::ComPtr<IMesDabSource> source;
    Label label;
    BYTE* block = nullptr;
    // When the source is not a DAB source or hands out no block, the label keeps its defaults:
    // empty text, length 0, charset 0.
    if (Source()->QueryInterface(IID_IMesDabSource, source.PutVoid()) != S_OK || source->GetDlsBlock(&block) != S_OK)
        return label;
    // memcpy reads the int32 fields whatever the alignment of the block's offsets.
    std::memcpy(&label.length, block + kDlsLengthOffset, sizeof label.length);
    std::memcpy(&label.charset, block + kDlsCharsetOffset, sizeof label.charset);
    // A negative length copies no text, and a larger one is cut to kDlsTextSize, so reads never go
    // past the text field; for example, -3 gives 0.
    const size_t length = label.length < 0 ? 0 : std::min<size_t>(static_cast<size_t>(label.length), kDlsTextSize);
    label.text.assign(reinterpret_cast<const char*>(block + kDlsTextOffset), length);
    // The caller receives the block's own pointer, not a copy, so it can read that block again
    // after later labels have been published.
    if (handedOut != nullptr) *handedOut = block;
    return label;
}

void MakeWithGstreamer(std::string description, const std::filesystem::path& file)
{
    // The file path replaces the first "OUT" in quotes, so a path containing spaces stays a single
    // property value.
    const size_t at = description.find("OUT");
    description.replace(at, 3, "\"" + file.string() + "\"");
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    ASSERT_EQ(error, nullptr) << error->message;
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // Blocks for up to 60 seconds until end of stream or an error; on timeout the result is null
    // and the assertion below fails.
    GstMessage* done = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND,
                                                  static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(GST_MESSAGE_TYPE(done), GST_MESSAGE_EOS);
    gst_message_unref(done);
    gst_object_unref(bus);
    // The pipeline is brought to the NULL state before its last reference is dropped, as GStreamer
    // requires.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

std::string TransportStream(int width, int height, int frames, const std::string& profile)
{
    // The audio lasts as long as the pictures: frames / 15 seconds of 44100 Hz in buffers of 1024
    // samples; for 30 frames, 30 * 44100 / 15 / 1024 = 86 buffers. Multiplying first keeps the
    // integer division from truncating early.
    const int audioBuffers = frames * 44100 / 15 / 1024;
    // The profile caps, and the I420 format on the raw caps, are added only when a profile is
    // named.
    const std::string chosen = profile.empty() ? "" : " ! video/x-h264,profile=" + profile;
    return "videotestsrc num-buffers=" + std::to_string(frames) + " ! video/x-raw,width=" + std::to_string(width) +
           ",height=" + std::to_string(height) + ",framerate=15/1" + (profile.empty() ? "" : ",format=I420") +
           " ! x264enc tune=zerolatency" + chosen +
           " ! h264parse ! mpegtsmux name=mux ! filesink location=OUT "
           "audiotestsrc num-buffers=" +
           std::to_string(audioBuffers) +
           " samplesperbuffer=1024 ! audio/x-raw,rate=44100,channels=2 ! voaacenc ! "
           "aacparse ! mux.";
}

}  // namespace oz::media::test
