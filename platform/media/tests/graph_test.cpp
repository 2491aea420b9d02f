// Graphs built filter by filter from the board's filters, as the DMB library and the capture
// program build them: creation by class id, names, pins, connections and their rules, the
// private interfaces, and the radio graph that plays and announces its sound.
#include <string>
#include <utility>

#include <gst/gst.h>

#include "media_fixture.h"
#include "oz/media/live_objects.h"

namespace oz::media::test {
namespace {

// One pin as a filter must report it: the exact name that FindPin and QueryPinInfo give back, and
// its direction.
struct ExpectedPin {
    std::u16string name;
    PIN_DIRECTION direction;
};

// The shape a board filter's class id must produce. The pins are listed in the order EnumPins must
// yield them, and the enumeration must end right after the last one. The label names the test
// instance.
struct ExpectedFilter {
    const char* label;
    CLSID classId;
    std::vector<ExpectedPin> pins;
    const IID* privateInterface;  // null: none
};

// Each entry becomes one instance of HasItsPinsInOrderAndItsOwnPrivateInterface. The renderers
// list only inputs and the sources only outputs. An entry with a null private interface must
// answer none of kPrivateInterfaces.
const ExpectedFilter kBoardFilters[] = {
    {"VideoRenderer", CLSID_MesVidRenderer, {{u"In", PINDIR_INPUT}}, &IID_IMES_VID_RENDERER},
    {"AudioRenderer", CLSID_AudioRender, {{u"Audio Input pin (rendered)", PINDIR_INPUT}}, nullptr},
    {"Mp3Decoder", CLSID_Mp3DecoderFilter, {{u"In", PINDIR_INPUT}, {u"Out", PINDIR_OUTPUT}}, nullptr},
    {"DabSource", CLSID_MesDabSource, {{u"1", PINDIR_OUTPUT}}, &IID_IMesDabSource},
    {"DmbParser",
     CLSID_MesDmbParser,
     {{u"Video Out", PINDIR_OUTPUT}, {u"Audio Out", PINDIR_OUTPUT}},
     &IID_IMesDmbParser},
    {"BsacDecoder", CLSID_MesBsacDecoder, {{u"In", PINDIR_INPUT}, {u"Out", PINDIR_OUTPUT}}, nullptr},
    {"VideoDecoder", CLSID_MesVideoDecoder, {{u"In", PINDIR_INPUT}, {u"Out", PINDIR_OUTPUT}}, nullptr},
    {"VipSource", CLSID_MesVipSource, {{u"Capture", PINDIR_OUTPUT}}, &IID_VipControl},
    {"SoundFilter", CLSID_OzASoundFilter, {{u"In", PINDIR_INPUT}, {u"Out", PINDIR_OUTPUT}}, &IID_IOzASoundFilter},
};

// The five private interfaces the board filters have between them. Every filter is asked for all
// five and must answer only its own, so a filter answering another's interface fails.
const IID* const kPrivateInterfaces[] = {&IID_IMES_VID_RENDERER, &IID_IMesDabSource, &IID_IMesDmbParser,
                                         &IID_VipControl, &IID_IOzASoundFilter};

// The graph is made lazily by the first Add. Every filter made through Add stays referenced in
// m_filters, so the raw pointers Add returns, and m_source, m_decoder and m_renderer, stay valid
// until the vector is cleared.
class OzMediaGraphs : public MediaTest {
protected:
    // Releases the filters, then the graph, before the base class tears down, so the base's
    // cleanup runs with no reference still held by this fixture.
    void TearDown() override
    {
        m_filters.clear();
        m_graph.Reset();
        MediaTest::TearDown();
    }

    // A creation failure is only recorded as a non-fatal expectation and an empty pointer comes
    // back; the parameterized test stops on that with ASSERT_TRUE.
    ComPtr<IBaseFilter> Make(const CLSID& classId)
    {
        ComPtr<IBaseFilter> filter;
        EXPECT_EQ(CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.PutVoid()), S_OK);
        return filter;
    }
    // Creates the graph on first use. Each filter is kept in m_filters, so the pointer returned
    // lives as long as that entry, even after the filter is removed from the graph.
    IBaseFilter* Add(const CLSID& classId, const char16_t* name)
    {
        if (!m_graph) m_graph = NewGraph();
        m_filters.push_back(Make(classId));
        EXPECT_EQ(m_graph->AddFilter(m_filters.back().Get(), name), S_OK);
        return m_filters.back().Get();
    }
    // Looks a pin up by exact name. A missing name is recorded as "no pin" and an empty pointer is
    // passed on, so a following Connect gets a null pin.
    static ComPtr<IPin> PinOf(IBaseFilter* filter, const char16_t* name)
    {
        ComPtr<IPin> pin;
        EXPECT_EQ(filter->FindPin(name, pin.Put()), S_OK) << "no pin";
        return pin;
    }
    // Goes through the graph's Connect rather than a pin's own. The answer therefore carries the
    // graph's checks, such as VFW_E_NOT_IN_GRAPH for a filter never added, as ConnectionRules
    // expects.
    HRESULT Connect(IBaseFilter* from, const char16_t* out, IBaseFilter* to, const char16_t* in)
    {
        return m_graph->Connect(PinOf(from, out).Get(), PinOf(to, in).Get());
    }
    // The camera's graph: the capture source into the board's renderer, run once and stopped.
    void RunCaptureOnce()
    {
        // The names go into the fixture's current graph. A second call without clearing m_graph
        // and m_filters would repeat them and meet VFW_E_DUPLICATE_NAME, so the cycle test clears
        // both between calls.
        IBaseFilter* source = Add(CLSID_MesVipSource, u"MES_VIP_Source");
        IBaseFilter* renderer = Add(CLSID_MesVidRenderer, u"MES_VID_Renderer");
        ASSERT_EQ(Connect(source, u"Capture", renderer, u"In"), S_OK);
        auto control = Query<IMediaControl>(m_graph.Get());
        // Stop follows Run at once, with no wait for the running state; the cycle test relies on
        // exactly this.
        ASSERT_EQ(control->Run(), S_OK);
        ASSERT_EQ(control->Stop(), S_OK);
    }
    // The radio graph of the DMB library: source "1" → decoder → audio renderer.
    void BuildRadio()
    {
        // Kept as members so tests can reach the source's private interface and remove the decoder
        // after building.
        m_source = Add(CLSID_MesDabSource, u"MES DAB Source Filter");
        m_decoder = Add(CLSID_Mp3DecoderFilter, u"MP3 Decoder Filter");
        m_renderer = Add(CLSID_AudioRender, u"Audio Renderer");
        ASSERT_EQ(Connect(m_source, u"1", m_decoder, u"In"), S_OK);
        ASSERT_EQ(Connect(m_decoder, u"Out", m_renderer, u"Audio Input pin (rendered)"), S_OK);
    }

    ComPtr<IGraphBuilder> m_graph;
    std::vector<ComPtr<IBaseFilter>> m_filters;
    IBaseFilter* m_source = nullptr;
    IBaseFilter* m_decoder = nullptr;
    IBaseFilter* m_renderer = nullptr;
};

class OzMediaBoardFilter : public OzMediaGraphs, public ::testing::WithParamInterface<ExpectedFilter> {};

TEST_P(OzMediaBoardFilter, HasItsPinsInOrderAndItsOwnPrivateInterface)
{
    const ExpectedFilter& filterShape = GetParam();
    ComPtr<IBaseFilter> filter = Make(filterShape.classId);
    ASSERT_TRUE(filter);
    CLSID classId{};
    EXPECT_EQ(filter->GetClassID(&classId), S_OK);
    EXPECT_EQ(classId, filterShape.classId);

    ComPtr<IEnumPins> pins;
    ASSERT_EQ(filter->EnumPins(pins.Put()), S_OK);
    for (const ExpectedPin& expected : filterShape.pins) {
        ComPtr<IPin> pin;
        ULONG fetched = 0;
        // Fetches one pin per call, so each expected pin is compared with the pin in the same
        // position.
        ASSERT_EQ(pins->Next(1, pin.Put(), &fetched), S_OK);
        PIN_INFO info{};
        ASSERT_EQ(pin->QueryPinInfo(&info), S_OK);
        // Adopt takes the reference that QueryPinInfo added to pFilter, so it is released at the
        // end of each pass.
        ComPtr<IBaseFilter> owner = ComPtr<IBaseFilter>::Adopt(info.pFilter);
        EXPECT_EQ(owner.Get(), filter.Get());
        EXPECT_EQ(std::u16string(info.achName), expected.name);
        EXPECT_EQ(info.dir, expected.direction);
        PIN_DIRECTION direction{};
        EXPECT_EQ(pin->QueryDirection(&direction), S_OK);
        EXPECT_EQ(direction, expected.direction);
    }
    ComPtr<IPin> beyond;
    // Starts at 1 so that an enumerator that leaves fetched untouched at the end fails the check
    // below.
    ULONG fetched = 1;
    EXPECT_EQ(pins->Next(1, beyond.Put(), &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);

    ComPtr<IPin> none;
    EXPECT_EQ(filter->FindPin(u"in", none.Put()), VFW_E_NOT_FOUND);  // names are exact
    for (const IID* iid : kPrivateInterfaces) {
        ComPtr<IUnknown> answer;
        // Compares two booleans: S_OK must come exactly when this id is the filter's own. With a
        // null privateInterface the right side is always false, so such a filter must refuse all
        // five.
        EXPECT_EQ(filter->QueryInterface(*iid, answer.PutVoid()) == S_OK, iid == filterShape.privateInterface);
    }
}

INSTANTIATE_TEST_SUITE_P(Board, OzMediaBoardFilter, ::testing::ValuesIn(kBoardFilters),
                         [](const ::testing::TestParamInfo<ExpectedFilter>& param) { return param.param.label; });

TEST_F(OzMediaGraphs, AddFilterKeepsTheCallersName)
{
    // One class under two names, spaced as the DMB library writes it and underscored as the
    // capture program does. This shows the name belongs to the instance, not the class.
    IBaseFilter* dmb = Add(CLSID_MesVidRenderer, u"MES VID Renderer");
    IBaseFilter* capture = Add(CLSID_MesVidRenderer, u"MES_VID_Renderer");
    for (auto [filter, name] : {std::pair{dmb, u"MES VID Renderer"}, std::pair{capture, u"MES_VID_Renderer"}}) {
        FILTER_INFO info{};
        ASSERT_EQ(filter->QueryFilterInfo(&info), S_OK);
        // Adopt releases the graph reference that QueryFilterInfo adds.
        ComPtr<IFilterGraph> graph = ComPtr<IFilterGraph>::Adopt(info.pGraph);
        EXPECT_EQ(std::u16string(info.achName), name);
        ComPtr<IBaseFilter> found;
        EXPECT_EQ(m_graph->FindFilterByName(name, found.Put()), S_OK);
        EXPECT_EQ(found.Get(), filter);
    }
    ComPtr<IBaseFilter> missing;
    EXPECT_EQ(m_graph->FindFilterByName(u"MES VIDRenderer Filter", missing.Put()), VFW_E_NOT_FOUND);
    ComPtr<IBaseFilter> twin = Make(CLSID_AudioRender);
    // The duplicate check goes by name alone: a different class under a name already in use is
    // refused.
    EXPECT_EQ(m_graph->AddFilter(twin.Get(), u"MES VID Renderer"), VFW_E_DUPLICATE_NAME);
}

TEST_F(OzMediaGraphs, ConnectionRules)
{
    // BuildRadio already links source "1" to the decoder's "In", which the first case relies on.
    BuildRadio();
    IBaseFilter* parser = Add(CLSID_MesDmbParser, u"MES DMB Parser Filter");
    IBaseFilter* bsac = Add(CLSID_MesBsacDecoder, u"MES BSAC Decoder");
    // Made but never added to the graph, for the "filter outside the graph" case.
    ComPtr<IBaseFilter> outsider = Make(CLSID_MesVideoDecoder);

    struct Case {
        const char* what;
        IBaseFilter* from;
        const char16_t* out;
        IBaseFilter* to;
        const char16_t* in;
        HRESULT expected;
    };
    // Cases run in order. "different media" must fail before "same media" connects, so bsac's
    // input is still free. The last case leaves parser "Audio Out" linked to bsac, which the
    // disconnect steps below need.
    const Case cases[] = {
        {"already connected", m_source, u"1", m_decoder, u"In", VFW_E_ALREADY_CONNECTED},
        {"input as output", m_decoder, u"In", bsac, u"In", E_INVALIDARG},
        {"different media", parser, u"Video Out", bsac, u"In", VFW_E_CANNOT_CONNECT},
        {"filter outside the graph", parser, u"Video Out", outsider.Get(), u"In", VFW_E_NOT_IN_GRAPH},
        {"same media", parser, u"Audio Out", bsac, u"In", S_OK},
    };
    for (const Case& c : cases) EXPECT_EQ(Connect(c.from, c.out, c.to, c.in), c.expected) << c.what;

    // Nothing changes while the graph runs.
    auto control = Query<IMediaControl>(m_graph.Get());
    ASSERT_EQ(control->Run(), S_OK);
    EXPECT_EQ(PinOf(parser, u"Audio Out")->Disconnect(), VFW_E_NOT_STOPPED);
    EXPECT_EQ(m_graph->RemoveFilter(bsac), VFW_E_NOT_STOPPED);
    // Made but not added; only the refusal while running is checked.
    ComPtr<IBaseFilter> late = Make(CLSID_MesVideoDecoder);
    EXPECT_EQ(m_graph->AddFilter(late.Get(), u"late"), VFW_E_NOT_STOPPED);
    ASSERT_EQ(control->Stop(), S_OK);

    // A pin disconnects on both ends; removing a filter disconnects its pins.
    EXPECT_EQ(PinOf(parser, u"Audio Out")->Disconnect(), S_OK);
    ComPtr<IPin> peer;
    // Disconnecting only the parser's end has already freed bsac's input.
    EXPECT_EQ(PinOf(bsac, u"In")->ConnectedTo(peer.Put()), VFW_E_NOT_CONNECTED);
    // A second disconnect finds nothing to undo and answers S_FALSE, not an error.
    EXPECT_EQ(PinOf(parser, u"Audio Out")->Disconnect(), S_FALSE);
    // Removing the decoder frees source pin "1". The object itself stays alive in m_filters, so it
    // can still be queried below and reports no graph.
    ASSERT_EQ(m_graph->RemoveFilter(m_decoder), S_OK);
    EXPECT_EQ(PinOf(m_source, u"1")->ConnectedTo(peer.Put()), VFW_E_NOT_CONNECTED);
    FILTER_INFO info{};
    ASSERT_EQ(m_decoder->QueryFilterInfo(&info), S_OK);
    EXPECT_EQ(info.pGraph, nullptr);
    EXPECT_EQ(m_graph->RemoveFilter(m_decoder), VFW_E_NOT_FOUND);
}

TEST_F(OzMediaGraphs, RadioGraphPlaysItsFeedAndAnnouncesTheSound)
{
    // The tune source hands the radio graph a service whose media is the tone file under the
    // unit's root. The lambda holds its own copy of the service.
    air::Service service;
    service.kind = air::ServiceKind::Radio;
    service.media = Root() / "SDMMC Card" / "MEDIA" / "tone.mp3";
    SetLiveTuneSource([service] { return LiveTune{true, 1, 55, service}; });
    BuildRadio();
    auto control = Query<IMediaControl>(m_graph.Get());
    auto events = Query<IMediaEventEx>(m_graph.Get());
    auto audio = Query<IBasicAudio>(m_graph.Get());
    ASSERT_EQ(control->Run(), S_OK);
    // -2000 lies inside IBasicAudio's range of -10000 to 0. Only the answer is checked here, not
    // the loudness of the output.
    EXPECT_EQ(audio->put_Volume(-2000), S_OK);
    ASSERT_TRUE(WaitForEvent(events.Get(), EC_MES_STARTED, kLongWait));
    ASSERT_EQ(Outputs().Audios().size(), 1u);
    auto output = Outputs().Audios()[0];
    // At 44100 Hz, two channels and 16 bits, a frame is 4 bytes, so 176400 bytes is one second of
    // sound in the format checked next.
    EXPECT_TRUE(output->WaitBytes(44100 * 4, kLongWait));
    EXPECT_EQ(output->Format(), (PcmFormat{44100, 2, 16}));
    // The library stops and runs the graph again after a channel change: a new start.
    ASSERT_EQ(control->Stop(), S_OK);
    ASSERT_EQ(control->Run(), S_OK);
    // The wait after the second Run expects the start event again, so every Run must announce its
    // own start.
    EXPECT_TRUE(WaitForEvent(events.Get(), EC_MES_STARTED, kLongWait));
    ASSERT_EQ(control->Stop(), S_OK);

    BYTE* dls = nullptr;
    ASSERT_EQ(Query<IMesDabSource>(m_source)->GetDlsBlock(&dls), S_OK);
    ASSERT_NE(dls, nullptr);
    EXPECT_EQ(dls[kDlsCharsetOffset], 0);
    // The log must hold exactly one GetDlsBlock call with no arguments, so building, running and
    // stopping the graph recorded no calls of their own.
    EXPECT_EQ(Query<IFilterCallLog>(m_source)->RecordedCalls(), (std::vector<FilterCall>{{"GetDlsBlock", {}}}));
}

TEST_F(OzMediaGraphs, RadioGraphWithoutAFeedRunsSilently)
{
    BuildRadio();
    auto control = Query<IMediaControl>(m_graph.Get());
    auto events = Query<IMediaEventEx>(m_graph.Get());
    ASSERT_EQ(control->Run(), S_OK);
    LONG code = 0;
    LONG_PTR p1 = 0;
    LONG_PTR p2 = 0;
    // No tune source is set here. E_ABORT is GetEvent's timeout answer, so no event at all,
    // neither a start nor an error, may arrive within 300 ms.
    EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 300), E_ABORT);
    EXPECT_EQ(control->Stop(), S_OK);
}

TEST_F(OzMediaGraphs, TelevisionGraphConnectsRunsAndReconnects)
{
    IBaseFilter* parser = Add(CLSID_MesDmbParser, u"MES DMB Parser Filter");
    IBaseFilter* bsac = Add(CLSID_MesBsacDecoder, u"MES BSAC Decoder");
    IBaseFilter* audio = Add(CLSID_AudioRender, u"Audio Renderer");
    IBaseFilter* decoder = Add(CLSID_MesVideoDecoder, u"MES Video Decoder");
    IBaseFilter* renderer = Add(CLSID_MesVidRenderer, u"MES VID Renderer");
    // Used twice, before and after the format change. EXPECT rather than ASSERT, so every failing
    // link is reported.
    auto connectAll = [&] {
        EXPECT_EQ(Connect(parser, u"Video Out", decoder, u"In"), S_OK);
        EXPECT_EQ(Connect(decoder, u"Out", renderer, u"In"), S_OK);
        EXPECT_EQ(Connect(parser, u"Audio Out", bsac, u"In"), S_OK);
        EXPECT_EQ(Connect(bsac, u"Out", audio, u"Audio Input pin (rendered)"), S_OK);
    };
    connectAll();
    auto control = Query<IMediaControl>(m_graph.Get());
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(control->Stop(), S_OK);

    // The format change: stop, disconnect, move parameter 19 to 3, connect, run.
    for (auto [from, to] :
         {std::pair{parser, bsac}, std::pair{bsac, audio}, std::pair{parser, decoder}, std::pair{decoder, renderer}}) {
        for (IBaseFilter* filter : {from, to}) {
            ComPtr<IEnumPins> pins;
            ASSERT_EQ(filter->EnumPins(pins.Put()), S_OK);
            ComPtr<IPin> pin;
            while (pins->Next(1, pin.Put(), nullptr) == S_OK) {
                PIN_DIRECTION direction{};
                pin->QueryDirection(&direction);
                // Picks the output pins of the upstream filter and the input pins of the
                // downstream one. Filters appear in more than one pair: the parser is upstream
                // twice, and its second pass gets S_FALSE from pins already free, which SUCCEEDED
                // accepts.
                if ((filter == from) == (direction == PINDIR_OUTPUT)) {
                    EXPECT_TRUE(SUCCEEDED(pin->Disconnect()));
                }
            }
        }
    }
    auto parameters = Query<IMesDmbParser>(parser);
    // Starts at -1 so that a GetParameter that writes nothing fails the zero checks.
    LONG values[2] = {-1, -1};
    ASSERT_EQ(parameters->GetParameter(19, values), S_OK);
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[1], 0);
    const LONG chosen[2] = {7, 9};
    ASSERT_EQ(parameters->SetParameter(3, chosen), S_OK);
    ASSERT_EQ(parameters->GetParameter(3, values), S_OK);
    EXPECT_EQ(values[0], 7);
    EXPECT_EQ(values[1], 9);
    connectAll();
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(control->Stop(), S_OK);
    // The log keeps calls in order with their arguments flattened: SetParameter's two values
    // follow its index 3.
    const std::vector<FilterCall> expected = {
        {"GetParameter", {19}}, {"SetParameter", {3, 7, 9}}, {"GetParameter", {3}}};
    EXPECT_EQ(Query<IFilterCallLog>(parser)->RecordedCalls(), expected);
}

TEST_F(OzMediaGraphs, CaptureGraphFindsTheCapturePinAndTheFirstFreeRendererInput)
{
    IBaseFilter* source = Add(CLSID_MesVipSource, u"MES_VIP_Source");
    IBaseFilter* renderer = Add(CLSID_MesVidRenderer, u"MES_VID_Renderer");
    // Called before any connection; the log checked at the end must show exactly this one call.
    ASSERT_EQ(Query<IVipControl>(source)->SetSourceControl(0), S_OK);

    // The capture program looks for an output pin whose name begins with "Capture".
    ComPtr<IPin> capture;
    ComPtr<IEnumPins> pins;
    ASSERT_EQ(source->EnumPins(pins.Put()), S_OK);
    ComPtr<IPin> pin;
    // Stops at the first match, so a later pin with the same prefix is never taken.
    while (!capture && pins->Next(1, pin.Put(), nullptr) == S_OK) {
        PIN_INFO info{};
        ASSERT_EQ(pin->QueryPinInfo(&info), S_OK);
        // Only the name and direction are used, so the filter reference added by QueryPinInfo is
        // dropped at once.
        info.pFilter->Release();
        if (info.dir == PINDIR_OUTPUT && std::u16string(info.achName).starts_with(u"Capture")) capture = pin;
    }
    ASSERT_TRUE(capture);
    ASSERT_EQ(m_graph->Connect(capture.Get(), PinOf(renderer, u"In").Get()), S_OK);

    auto control = Query<IMediaControl>(m_graph.Get());
    auto window = Query<IVideoWindow>(m_graph.Get());
    EXPECT_EQ(window->put_Owner(0x77), S_OK);
    EXPECT_EQ(window->SetWindowPosition(-3, -4, 806, 488), S_OK);
    EXPECT_EQ(window->SetWindowForeground(-1), S_OK);
    ASSERT_EQ(control->Run(), S_OK);
    auto vid = Query<IMesVidRenderer>(renderer);
    // Must succeed while running. After Stop, the placement must still report the second display
    // off.
    EXPECT_EQ(vid->SetDisplayOutput(2, 0), S_OK);
    ASSERT_EQ(control->Stop(), S_OK);
    EXPECT_EQ(Query<IFilterCallLog>(source)->RecordedCalls(), (std::vector<FilterCall>{{"SetSourceControl", {0}}}));
    ASSERT_EQ(Outputs().Videos().size(), 1u);
    const VideoPlacement placement = Outputs().Videos()[0]->Placement();
    // The window starts at x = -3 and is 806 wide, so its right edge is -3 + 806 = 803.
    EXPECT_EQ(placement.window.right, 803);
    EXPECT_EQ(placement.foreground, -1);
    EXPECT_FALSE(placement.secondDisplayOn);
}

// The camera's graph sets GStreamer up with the few plugins its elements come from instead of
// reading the record of every installed plugin; a file played later in the same process still
// finds its decoders.
TEST_F(OzMediaGraphs, ACaptureGraphStartsWithItsOwnPluginsAndAFileAfterItStillPlays)
{
    // RunCaptureOnce's ASSERTs only leave the helper, so this wrapper stops the test too when one
    // fires.
    ASSERT_NO_FATAL_FAILURE(RunCaptureOnce());
    // GStreamer's own built-in elements, the core plugin, the app elements and the converter,
    // of the hundreds installed.
    GList* plugins = gst_registry_get_plugin_list(gst_registry_get());
    EXPECT_LE(g_list_length(plugins), 4u);
    gst_plugin_list_free(plugins);

    // A separate graph in the same process. Opening the mp3 needs decoders beyond the few plugins
    // the capture graph registered.
    ComPtr<IGraphBuilder> file = NewGraph();
    ASSERT_EQ(Opened(file.Get(), DevicePath("tone.mp3").c_str()), S_OK);
    auto fileControl = Query<IMediaControl>(file.Get());
    ASSERT_EQ(fileControl->Run(), S_OK);
    OAFilterState state = State_Stopped;
    EXPECT_EQ(fileControl->GetState(30000, &state), S_OK);
    EXPECT_EQ(state, State_Running);
    EXPECT_EQ(fileControl->Stop(), S_OK);
}

// A run stopped at once leaves the pipeline's own thread finishing the start; a graph let go
// then must still take every element with it, not leave them to be freed later on that thread
// while the filters they served are gone.
TEST_F(OzMediaGraphs, AGraphLetGoRightAfterARunTakesItsElementsWithIt)
{
    // Repeats the run, stop and release twenty times. Each cycle starts from an empty fixture, so
    // Add makes a new graph and the names do not collide.
    for (int cycle = 0; cycle < 20; ++cycle) {
        ASSERT_NO_FATAL_FAILURE(RunCaptureOnce());
        m_filters.clear();
        m_graph.Reset();
        // Checked right after the release with no wait, so no element may be left to be freed
        // later on the pipeline's thread.
        ASSERT_EQ(LiveMediaObjects(), std::vector<std::string>{}) << "cycle " << cycle;
    }
}

TEST_F(OzMediaGraphs, GraphWithoutVideoRendererRefusesVideoCalls)
{
    BuildRadio();
    auto window = Query<IVideoWindow>(m_graph.Get());
    auto video = Query<IBasicVideo>(m_graph.Get());
    // The radio graph has no video renderer. The graph still hands out both video interfaces, but
    // their calls answer VFW_E_NO_RENDERER.
    EXPECT_EQ(window->put_Owner(0), VFW_E_NO_RENDERER);
    LONG width = 0;
    EXPECT_EQ(video->get_SourceWidth(&width), VFW_E_NO_RENDERER);
}

}  // namespace
}  // namespace oz::media::test
