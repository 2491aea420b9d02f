/*
 * Builds and drives one DirectShow graph of the board's DMB filters, either television or radio.
 * The constructor creates the graph manager, TakeInterfaces queries its control interfaces, and
 * Build creates and adds the filters. For radio, Build also links the filters; television links
 * them in a separate Connect step. The filters sit in m_tv or m_radio at the positions the
 * anonymous enums name, which match the order of the spec tables. For television, m_nState decides
 * whether Run, Stop and Disconnect call into the graph at all.
 */
#include "DMBGraph.h"

namespace {

struct FilterSpec {
    const CLSID* classId;
    const WCHAR* name;
};

// In the order they are added.
constexpr FilterSpec kTelevision[] = {
    {&CLSID_MesDmbParser, u"MES DMB Parser Filter"}, {&CLSID_MesBsacDecoder, u"MES BSAC Decoder"},
    {&CLSID_AudioRender, u"Audio Renderer"},         {&CLSID_MesVideoDecoder, u"MES Video Decoder"},
    {&CLSID_MesVidRenderer, u"MES VID Renderer"},
};
constexpr FilterSpec kRadio[] = {
    {&CLSID_MesDabSource, u"MES DAB Source Filter"},
    {&CLSID_Mp3DecoderFilter, u"MP3 Decoder Filter"},
    {&CLSID_AudioRender, u"Audio Renderer"},
};
enum { kParser, kBsac, kTvAudio, kVideoDecoder, kVideoRenderer };
enum { kDab, kMp3, kRadioAudio };
constexpr WCHAR kRenderedInput[] = u"Audio Input pin (rendered)";

// Nulls the pointer after releasing it, so a second call on the same slot does nothing.
template <class T>
void ReleaseInto(T*& p)
{
    if (p) p->Release();
    p = nullptr;
}

// Every pin of one direction, each handed to `take`; false when a pin could not be walked or
// `take` failed on one.
template <class Take>
bool EachPin(IBaseFilter* filter, PIN_DIRECTION wanted, Take take)
{
    if (!filter) return false;
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins)) || !pins) return false;
    bool ok = true;
    IPin* pin = nullptr;
    // Next returns S_FALSE at the end of the list. A pin that take rejects only clears ok, so
    // every later pin of that filter is still offered.
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION direction;
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted && !take(pin)) ok = false;
        pin->Release();
    }
    pins->Release();
    return ok;
}

}  // namespace

CDMBGraph::CDMBGraph(IGraphBuilder** builder, int kind) : m_nKind(kind)
{
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&m_pGB))))
        m_pGB = nullptr;
    // The caller gets the same pointer with no extra reference; the destructor releases it, so the
    // caller must not use it after the graph is gone.
    if (builder) *builder = m_pGB;
}

CDMBGraph::~CDMBGraph()
{
    if (m_pMC) m_pMC->Stop();
    // Only the array of this graph's kind is walked. Each filter is removed from the graph before
    // its reference is dropped.
    for (IBaseFilter*& filter :
         m_nKind == DMB_GRAPH_TV ? std::span<IBaseFilter*>(m_tv) : std::span<IBaseFilter*>(m_radio)) {
        if (filter && m_pGB) m_pGB->RemoveFilter(filter);
        ReleaseInto(filter);
    }
    ReleaseInto(m_pMC);
    ReleaseInto(m_pME);
    ReleaseInto(m_pMS);
    ReleaseInto(m_pVW);
    ReleaseInto(m_pBV);
    ReleaseInto(m_pBA);
    ReleaseInto(m_pGB);
}

HRESULT CDMBGraph::TakeInterfaces()
{
    if (!m_pGB) return E_FAIL;
    auto take = [this](const IID& iid, auto*& into) {
        // An interface already held is kept rather than queried again, so calling this twice adds
        // no references.
        if (!into && FAILED(m_pGB->QueryInterface(iid, reinterpret_cast<void**>(&into)))) into = nullptr;
        return into != nullptr;
    };
    // Each one is taken even when an earlier one is missing.
    int missing = 0;
    missing += take(IID_IMediaControl, m_pMC) ? 0 : 1;
    missing += take(IID_IMediaEventEx, m_pME) ? 0 : 1;
    missing += take(IID_IMediaSeeking, m_pMS) ? 0 : 1;
    missing += take(IID_IVideoWindow, m_pVW) ? 0 : 1;
    missing += take(IID_IBasicVideo, m_pBV) ? 0 : 1;
    missing += take(IID_IBasicAudio, m_pBA) ? 0 : 1;
    return missing == 0 ? S_OK : E_FAIL;
}

HRESULT CDMBGraph::AddFilters(std::span<IBaseFilter*> into, bool television)
{
    const std::span<const FilterSpec> specs =
        television ? std::span<const FilterSpec>(kTelevision) : std::span<const FilterSpec>(kRadio);
    if (!m_pGB) return E_FAIL;
    for (size_t i = 0; i < specs.size(); ++i) {
        // Filled slots are skipped, so a call after a partial failure only creates the filters
        // that are still missing.
        if (into[i]) continue;
        IBaseFilter* filter = nullptr;
        if (FAILED(CoCreateInstance(*specs[i].classId, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                    reinterpret_cast<void**>(&filter))) ||
            !filter)
            return E_FAIL;
        if (FAILED(m_pGB->AddFilter(filter, specs[i].name))) {
            // The filter never reached the array, so this is its only reference.
            filter->Release();
            return E_FAIL;
        }
        into[i] = filter;
    }
    return S_OK;
}

HRESULT CDMBGraph::Link(IBaseFilter* from, const WCHAR* out, IBaseFilter* to, const WCHAR* in)
{
    if (!m_pGB || !from || !to) return E_FAIL;
    IPin* output = nullptr;
    IPin* input = nullptr;
    HRESULT result = E_FAIL;
    if (SUCCEEDED(from->FindPin(out, &output)) && SUCCEEDED(to->FindPin(in, &input))) {
        IPin* peer = nullptr;
        // An input that already has a peer counts as linked, whatever it is connected to.
        if (input->ConnectedTo(&peer) == S_OK)
            peer->Release();
        else
            m_pGB->Connect(output, input);  // a link the media refuses leaves that path silent
        result = S_OK;
    }
    ReleaseInto(output);
    ReleaseInto(input);
    return result;
}

HRESULT CDMBGraph::Build()
{
    // Television filters are only added here; Connect links them and moves the state to stopped.
    if (m_nKind == DMB_GRAPH_TV) return AddFilters(m_tv, true);
    if (FAILED(AddFilters(m_radio, false))) return E_FAIL;
    // The DAB source's output pin is named "1"; a missing pin on either side fails the build.
    if (FAILED(Link(m_radio[kDab], u"1", m_radio[kMp3], u"In"))) return E_FAIL;
    return Link(m_radio[kMp3], u"Out", m_radio[kRadioAudio], kRenderedInput);
}

HRESULT CDMBGraph::Connect()
{
    if (m_nKind != DMB_GRAPH_TV) return E_FAIL;
    // The && chain stops at the first link that cannot find its pins, so links after it are not
    // attempted.
    const HRESULT result = SUCCEEDED(Link(m_tv[kParser], u"Video Out", m_tv[kVideoDecoder], u"In")) &&
                                   SUCCEEDED(Link(m_tv[kVideoDecoder], u"Out", m_tv[kVideoRenderer], u"In")) &&
                                   SUCCEEDED(Link(m_tv[kParser], u"Audio Out", m_tv[kBsac], u"In")) &&
                                   SUCCEEDED(Link(m_tv[kBsac], u"Out", m_tv[kTvAudio], kRenderedInput))
                               ? S_OK
                               : E_FAIL;
    if (SUCCEEDED(result)) m_nState = 2;
    return result;
}

HRESULT CDMBGraph::Disconnect()
{
    if (m_nKind != DMB_GRAPH_TV || !m_pGB) return E_FAIL;
    // A pin already apart answers S_FALSE, which counts as done.
    auto apart = [this](IPin* pin) { return SUCCEEDED(m_pGB->Disconnect(pin)); };
    bool ok = true;
    // For each pair, all outputs of the first filter and all inputs of the second are
    // disconnected. The parser's outputs are visited twice, and a pin that is already apart still
    // counts as done.
    for (auto [from, to] : {std::pair{kParser, kBsac}, std::pair{kBsac, kTvAudio}, std::pair{kParser, kVideoDecoder},
                            std::pair{kVideoDecoder, kVideoRenderer}}) {
        // EachPin comes before && ok so that it runs even after an earlier failure.
        ok = EachPin(m_tv[from], PINDIR_OUTPUT, apart) && ok;
        ok = EachPin(m_tv[to], PINDIR_INPUT, apart) && ok;
    }
    if (!ok) return E_FAIL;
    m_nState = 3;
    return S_OK;
}

HRESULT CDMBGraph::Run()
{
    // Radio has no state tracking and passes straight through to the media control.
    if (m_nKind != DMB_GRAPH_TV) return m_pGB && m_pMC ? m_pMC->Run() : E_FAIL;
    // Asking a running graph to run again returns S_OK without calling the graph; a graph that is
    // not connected cannot run.
    if (m_nState == 0) return S_OK;
    if (m_nState == 3 || !m_pMC) return E_FAIL;
    const HRESULT result = m_pMC->Run();
    if (SUCCEEDED(result)) m_nState = 0;
    return result;
}

HRESULT CDMBGraph::Stop()
{
    if (m_nKind != DMB_GRAPH_TV) return m_pGB && m_pMC ? m_pMC->Stop() : E_FAIL;
    // Stopping an already stopped graph is a no-op, and a graph that is not connected cannot be
    // stopped.
    if (m_nState == 2) return S_OK;
    if (m_nState == 3 || !m_pMC) return E_FAIL;
    const HRESULT result = m_pMC->Stop();
    if (SUCCEEDED(result)) m_nState = 2;
    return result;
}

template <class Call>
HRESULT CDMBGraph::WithParser(Call call)
{
    // A radio graph passes null, so both parameter calls return E_FAIL for radio.
    IMesDmbParser* parser = Private<IMesDmbParser>(m_nKind == DMB_GRAPH_TV ? m_tv[kParser] : nullptr);
    if (!parser) return E_FAIL;
    const HRESULT result = call(*parser);
    // The reference taken by Private is released once the call has returned.
    parser->Release();
    return result;
}

HRESULT CDMBGraph::GetParserParameter(DWORD id, LONG* values)
{
    return WithParser([&](IMesDmbParser& parser) { return parser.GetParameter(id, values); });
}

HRESULT CDMBGraph::SetParserParameter(DWORD id, const LONG* values)
{
    return WithParser([&](IMesDmbParser& parser) { return parser.SetParameter(id, values); });
}

BYTE* CDMBGraph::DlsBlock()
{
    // Only a radio graph has a DAB source; television returns null.
    IMesDabSource* source = Private<IMesDabSource>(m_nKind == DMB_GRAPH_RADIO ? m_radio[kDab] : nullptr);
    if (!source) return nullptr;
    BYTE* block = nullptr;
    if (FAILED(source->GetDlsBlock(&block))) block = nullptr;
    source->Release();
    return block;
}

IMesVidRenderer* CDMBGraph::Renderer()
{
    // The graph holds the filter, so the interface stays valid while the graph lives.
    IMesVidRenderer* renderer = Private<IMesVidRenderer>(m_nKind == DMB_GRAPH_TV ? m_tv[kVideoRenderer] : nullptr);
    if (renderer) renderer->Release();
    return renderer;
}
