// The video input's picture path: the board's video-input source into the video renderer, shown
// on the video layer under the owner window, and the mode switch of the "VIP0:" driver.
#pragma once

#include "ozafx.h"
#include "ozmedia.h"

inline constexpr UINT WM_VIDEOIN_GRAPHNOTIFY = 1037;

class CVideoInGraph {
public:
    // The owner window is the one BuildGraph is given: the notify and message-drain window.
    explicit CVideoInGraph(HWND owner);
    // Releases nothing: the owner closes the graph first.
    virtual ~CVideoInGraph() = default;
    CVideoInGraph(const CVideoInGraph&) = delete;
    CVideoInGraph& operator=(const CVideoInGraph&) = delete;

    // Each failing step returns its result at once, leaving what it took for CloseClip.
    HRESULT BuildGraph(HWND owner, BOOL backView);
    HRESULT ConnectPin(IGraphBuilder* graph, IBaseFilter* out, IBaseFilter* in, LPCWSTR name, int count);
    int SetVideoRect();
    void SetVideoPosition(const RECT& rect);
    int SetRendererMode(int value);
    void OnGraphNotify();
    void CloseClip();
    void CloseInterfaces();
    static void SetVIPMode(DWORD mode);
    static BOOL HasSignal();
    HRESULT SetSecondDisplay(int display, int on);
    HRESULT SetSecondDisplayRect(int x, int y, int width, int height, int aspect, int a, int display);
    BOOL Built() const { return m_pMC != nullptr && m_nState == 0; }

private:
    // The renderer's private interface for one call, or nullptr when the renderer has none.
    template <typename Call>
    HRESULT WithRenderer(Call call);

    int m_nState = 2;
    IGraphBuilder* m_pGB = nullptr;
    IBaseFilter* m_pSource = nullptr;
    IBaseFilter* m_pRenderer = nullptr;
    IVipControl* m_pVip = nullptr;
    IMesVidRenderer* m_pRendererControl = nullptr;
    IMediaControl* m_pMC = nullptr;
    IMediaEventEx* m_pME = nullptr;
    IVideoWindow* m_pVW = nullptr;
    IBasicVideo* m_pBV = nullptr;
};
