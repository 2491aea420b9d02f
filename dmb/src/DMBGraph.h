// The live graph: television (parser, BSAC decoder, audio renderer, video decoder, video
// renderer) or radio (DAB source, MP3 decoder, audio renderer) from the board's DMB filters.
#pragma once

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
};
