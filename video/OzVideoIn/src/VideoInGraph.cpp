/*
 * Builds and runs a DirectShow graph with two filters: the board's video-input source and the
 * video renderer. The source's "Capture" output is connected to a free renderer input, and the
 * video window is parented to the owner. All interfaces are raw COM pointers. CloseClip stops the
 * graph, and CloseInterfaces releases and nulls each pointer, so both can follow a BuildGraph that
 * stopped partway. m_nState becomes 0 only when Run succeeds, and Built checks that. The driver's
 * mode and the signal status are separate static calls.
 */
#include "VideoInGraph.h"

#include <cstring>

#include "common.h"
#include "oz/unit/board_protocol.h"

namespace {

constexpr LONG kVideoWindowStyle = 0x46000000;  // WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN

// Releases and nulls the pointer, so a second call on the same pointer does nothing.
template <typename T>
void ReleaseInto(T*& pointer)
{
    if (pointer) pointer->Release();
    pointer = nullptr;
}

// T must declare its interface id as kIid.
template <typename T>
HRESULT Query(IUnknown* from, T*& into)
{
    return from->QueryInterface(T::kIid, reinterpret_cast<void**>(&into));
}

HRESULT CreateFilter(const CLSID& classId, IBaseFilter*& filter)
{
    return ::CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              reinterpret_cast<void**>(&filter));
}

// Prefix match: "Capture" matches any name beginning with it, and an empty prefix matches every
// name.
bool NameBegins(const WCHAR* name, LPCWSTR prefix)
{
    const size_t length = std::char_traits<WCHAR>::length(prefix);
    return std::char_traits<WCHAR>::length(name) >= length &&
           std::char_traits<WCHAR>::compare(name, prefix, length) == 0;
}

}  // namespace

CVideoInGraph::CVideoInGraph(HWND) {}

HRESULT CVideoInGraph::BuildGraph(HWND owner, BOOL)
{
    ::UpdateWindow(owner);
    HRESULT hr = ::CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                    reinterpret_cast<void**>(&m_pGB));
    if (FAILED(hr)) return hr;
    if (FAILED(hr = CreateFilter(CLSID_MesVipSource, m_pSource))) return hr;
    if (FAILED(hr = m_pGB->AddFilter(m_pSource, u"MES_VIP_Source"))) return hr;
    if (FAILED(hr = Query(m_pSource, m_pVip))) return hr;
    if (FAILED(hr = CreateFilter(CLSID_MesVidRenderer, m_pRenderer))) return hr;
    if (FAILED(hr = m_pGB->AddFilter(m_pRenderer, u"MES_VID_Renderer"))) return hr;
    if (FAILED(hr = Query(m_pRenderer, m_pRendererControl))) return hr;
    if (FAILED(hr = m_pVip->SetSourceControl(0))) return hr;
    // With count 5, at most 7 renderer pins are examined.
    if (FAILED(hr = ConnectPin(m_pGB, m_pSource, m_pRenderer, u"Capture", 5))) return hr;
    if (FAILED(hr = m_pGB->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_pMC)))) return hr;
    if (FAILED(hr = m_pGB->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&m_pME)))) return hr;
    if (FAILED(hr = m_pGB->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&m_pVW)))) return hr;
    if (FAILED(hr = m_pGB->QueryInterface(IID_IBasicVideo, reinterpret_cast<void**>(&m_pBV)))) return hr;
    if (FAILED(hr = m_pVW->put_Owner(reinterpret_cast<OAHWND>(owner)))) return hr;
    if (FAILED(hr = m_pVW->put_WindowStyle(kVideoWindowStyle))) return hr;
    if (FAILED(hr = m_pME->SetNotifyWindow(reinterpret_cast<OAHWND>(owner), WM_VIDEOIN_GRAPHNOTIFY, 0))) return hr;
    SetVideoRect();
    if (FAILED(hr = m_pVW->SetWindowForeground(-1))) return hr;
    // The message drain forwards the video window's mouse and key messages to the owner, so taps
    // reach the dialog. Its result is not checked, unlike the steps above.
    m_pVW->put_MessageDrain(reinterpret_cast<OAHWND>(owner));
    // The camera's pictures are shown on the video layer: switched off here, as the graph's own
    // steps had it, the rear view stays black wherever it starts from.
    CCommon::SetDisplayDeviceEnable(3, 1, 1);
    hr = m_pMC->Run();
    // m_nState stays at 2 if Run fails, so Built reports false.
    if (SUCCEEDED(hr)) m_nState = 0;
    return hr;
}

HRESULT CVideoInGraph::ConnectPin(IGraphBuilder* graph, IBaseFilter* out, IBaseFilter* in, LPCWSTR name, int count)
{
    IPin* output = nullptr;
    IEnumPins* pins = nullptr;
    if (SUCCEEDED(out->EnumPins(&pins)) && pins) {
        IPin* pin = nullptr;
        while (!output && pins->Next(1, &pin, nullptr) == S_OK) {
            PIN_INFO info{};
            // QueryPinInfo adds a reference to the pin's filter, which must be released.
            if (SUCCEEDED(pin->QueryPinInfo(&info))) {
                if (info.pFilter) info.pFilter->Release();
                if (info.dir == PINDIR_OUTPUT && NameBegins(info.achName, name)) {
                    // The kept pin skips the Release below, and the loop ends because output is
                    // set.
                    output = pin;
                    continue;
                }
            }
            pin->Release();
        }
        ReleaseInto(pins);
    }
    if (!output) return E_FAIL;
    IPin* peer = nullptr;
    // A source output that is already connected counts as success, and nothing new is connected.
    if (output->ConnectedTo(&peer) == S_OK) {
        ReleaseInto(peer);
        ReleaseInto(output);
        return S_OK;
    }
    HRESULT result = E_FAIL;
    if (SUCCEEDED(in->EnumPins(&pins)) && pins) {
        IPin* pin = nullptr;
        for (int seen = 0; seen < count + 2 && pins->Next(1, &pin, nullptr) == S_OK; ++seen) {
            PIN_DIRECTION direction{};
            IPin* connected = nullptr;
            // A pin is free when ConnectedTo does not return S_OK.
            const bool free = pin->ConnectedTo(&connected) != S_OK;
            ReleaseInto(connected);
            if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_INPUT && free) {
                // If Connect fails, the next free input pin is tried. result keeps the last
                // failure, or E_FAIL when no free input pin was found.
                result = graph->Connect(output, pin);
                if (SUCCEEDED(result)) {
                    pin->Release();
                    break;
                }
            }
            pin->Release();
        }
        ReleaseInto(pins);
    }
    ReleaseInto(output);
    return result;
}

int CVideoInGraph::SetVideoRect()
{
    // SetWindowPosition takes left, top, width and height. Here the window goes to (-3, -4) with
    // size 806 x 488.
    SetVideoPosition(RECT{0, 0, 800, 480});
    return 1;
}

void CVideoInGraph::SetVideoPosition(const RECT& rect)
{
    // Aspect mode 0 is set again every time the window is positioned.
    SetRendererMode(0);
    // The renderer leaves a margin at the layer's edges: the window reaches past the screen so
    // that the picture fills it.
    if (m_pVW) m_pVW->SetWindowPosition(rect.left - 3, rect.top - 4, rect.right + 6, rect.bottom + 8);
}

int CVideoInGraph::SetRendererMode(int value)
{
    if (m_pRendererControl) m_pRendererControl->SetAspectMode(value);
    return 1;
}

void CVideoInGraph::OnGraphNotify()
{
    if (!m_pME) return;
    LONG code = 0;
    LONG_PTR first = 0, second = 0;
    while (SUCCEEDED(m_pME->GetEvent(&code, &first, &second, 0))) m_pME->FreeEventParams(code, first, second);
}

void CVideoInGraph::CloseClip()
{
    // The graph is stopped before its interfaces are released.
    if (m_pMC) m_pMC->Stop();
    CloseInterfaces();
}

void CVideoInGraph::CloseInterfaces()
{
    // The video window is hidden and detached from the owner before release.
    if (m_pVW) {
        m_pVW->put_Visible(FALSE);
        m_pVW->put_Owner(0);
    }
    ReleaseInto(m_pRendererControl);
    ReleaseInto(m_pRenderer);
    ReleaseInto(m_pVip);
    ReleaseInto(m_pSource);
    ReleaseInto(m_pMC);
    ReleaseInto(m_pME);
    ReleaseInto(m_pBV);
    ReleaseInto(m_pVW);
    ReleaseInto(m_pGB);
}

void CVideoInGraph::SetVIPMode(DWORD mode)
{
    // The driver is opened for each call, with no sharing. If it cannot be opened, the mode is
    // silently left unchanged.
    const HANDLE device = ::CreateFile(u"VIP0:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE) return;
    DWORD returned = 0;
    ::DeviceIoControl(device, oz::unit::board::kVipMode, &mode, sizeof mode, nullptr, 0, &returned, nullptr);
    ::CloseHandle(device);
}

BOOL CVideoInGraph::HasSignal() { return CCommon::GetVIPStatus(); }

template <typename Call>
HRESULT CVideoInGraph::WithRenderer(Call call)
{
    // Without a renderer, 0 is returned and the call is not made. The call's own result is
    // discarded.
    if (!m_pRenderer) return 0;
    IMesVidRenderer* renderer = nullptr;
    if (FAILED(Query(m_pRenderer, renderer)) || !renderer) return E_FAIL;
    call(*renderer);
    renderer->Release();
    return 0;
}

HRESULT CVideoInGraph::SetSecondDisplay(int display, int on)
{
    return WithRenderer([&](IMesVidRenderer& renderer) { renderer.SetDisplayOutput(display, on); });
}

HRESULT CVideoInGraph::SetSecondDisplayRect(int x, int y, int width, int height, int aspect, int a, int display)
{
    return WithRenderer(
        [&](IMesVidRenderer& renderer) { renderer.SetOutputRect(x, y, width, height, aspect, a, display); });
}
