// The live graph: television (parser, BSAC decoder, audio renderer, video decoder, video
// renderer) or radio (DAB source, MP3 decoder, audio renderer) from the board's DMB filters.
#pragma once

#include <span>

#include "ozmedia.h"

inline constexpr int DMB_GRAPH_RADIO = 0;
inline constexpr int DMB_GRAPH_TV = 1;

class CDMBGraph {
public:
    // Creates the filter graph manager and hands its builder out (null on failure).
    CDMBGraph(IGraphBuilder** builder, int kind);
    // Stops, removes and releases the filters, then the interfaces and the builder.
    ~CDMBGraph();
    CDMBGraph(const CDMBGraph&) = delete;
    CDMBGraph& operator=(const CDMBGraph&) = delete;

    HRESULT TakeInterfaces();
    // Television: adds the five filters. Radio: adds and connects the three.
    HRESULT Build();
    HRESULT Connect();     // television
    HRESULT Disconnect();  // television
    HRESULT Run();
    HRESULT Stop();
    HRESULT GetParserParameter(DWORD id, LONG* values);
    HRESULT SetParserParameter(DWORD id, const LONG* values);
    // The DAB source's current dynamic-label block (radio); null without one.
    BYTE* DlsBlock();
    // The video renderer's private interface (television); null without one.
    IMesVidRenderer* Renderer();

    int m_nKind;
    int m_nState = 3;  // television: 0 running, 1 paused, 2 stopped, 3 not connected
    IGraphBuilder* m_pGB = nullptr;
    IMediaControl* m_pMC = nullptr;
    IMediaEventEx* m_pME = nullptr;
    IMediaSeeking* m_pMS = nullptr;
    IVideoWindow* m_pVW = nullptr;
    IBasicVideo* m_pBV = nullptr;
    IBasicAudio* m_pBA = nullptr;

private:
    // Creates and adds the kind's filters not yet held, in table order; E_FAIL at the first that
    // cannot be made or added.
    HRESULT AddFilters(std::span<IBaseFilter*> into, bool television);
    // Finds both pins by name (E_FAIL when one is missing); an input already connected is left
    // as it is, otherwise the builder connects them and its failure is not an error.
    HRESULT Link(IBaseFilter* from, const WCHAR* out, IBaseFilter* to, const WCHAR* in);
    template <class Call>
    HRESULT WithParser(Call call);
    // A private interface of a filter (a reference), null without one.
    template <class I>
    static I* Private(IBaseFilter* filter)
    {
        I* wanted = nullptr;
        if (!filter || FAILED(filter->QueryInterface(I::kIid, reinterpret_cast<void**>(&wanted)))) return nullptr;
        return wanted;
    }

    IBaseFilter* m_tv[5] = {};     // parser, BSAC decoder, audio renderer, video decoder, video renderer
    IBaseFilter* m_radio[3] = {};  // DAB source, MP3 decoder, audio renderer
};
