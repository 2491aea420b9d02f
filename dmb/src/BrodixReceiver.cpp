// The receiver object: construction, the owner window, the live graph's start and stop under
// "OZ:MUTEX:BRODIX", tuning, the video window and volume, the stored channel, the getters.
#include "BrodixShared.h"
#include "DMBContext.h"
#include "common.h"

namespace {

constexpr LONG kVideoWindowStyle = 0x46000000;  // child, clipping siblings and children
constexpr HRESULT kNoRendererInterface = static_cast<HRESULT>(0x80004005);

OAHWND AsOa(HWND window) { return reinterpret_cast<OAHWND>(window); }

// Holds "OZ:MUTEX:BRODIX", so that no two instances of the unit build or tear down a graph at
// the same time. A holder that died leaves it abandoned, and the wait takes it.
class BrodixMutex {
public:
    // Waits without limit. A null handle, left when CreateMutex failed, gives no exclusion at all.
    explicit BrodixMutex(HANDLE mutex) : m_mutex(mutex)
    {
        if (m_mutex) WaitForSingleObject(m_mutex, INFINITE);
    }
    ~BrodixMutex()
    {
        if (m_mutex) ReleaseMutex(m_mutex);
    }
    BrodixMutex(const BrodixMutex&) = delete;
    BrodixMutex& operator=(const BrodixMutex&) = delete;

private:
    HANDLE m_mutex;
};

}  // namespace

CurrentTuning& Tuning()
{
    // One tuning per process, shared by every receiver. SetChannel and SetTPEGChannel overwrite
    // it.
    static CurrentTuning tuning;
    return tuning;
}

// Builds the CRC table locally and publishes it word by word with atomic stores. Every process
// writes the same values.
CDMBContext::CDMBContext(CBrodix* brodix) : m_pBrodix(brodix)
{
    DmbSharedData& shared = Shared();
    brodix::CrcTable table;
    brodix::FillCrcTable(table);
    // Another process may check its file against the table meanwhile: the same values, word
    // by word.
    for (int n = 0; n < 256; ++n) SharedStore(shared.crcTable[n], table[n]);
    // Not owned at creation. With the name already in use, CreateMutex opens the existing mutex,
    // so all instances share it.
    m_hMutex = CreateMutex(nullptr, FALSE, u"OZ:MUTEX:BRODIX");
}

CDMBContext::~CDMBContext()
{
    if (m_hMutex) CloseHandle(m_hMutex);
}

CBrodix::CBrodix() : m_pContext(new CDMBContext(this)) {}

// Tears down the graph, then the monitor, then ends this process's scan if needed and joins its
// thread. Only then is the context freed, since those threads use it.
CBrodix::~CBrodix()
{
    StopDMBControl();
    m_pContext->StopMonitor();
    if (m_pContext->m_hScan) {
        if (!IsScanEnd()) ScanEnd();
        m_pContext->JoinScan();
    }
    delete m_pContext;
}

int CBrodix::InitDMBLiveSource(HWND owner)
{
    m_pContext->m_hOwner = owner;
    return 1;
}

int CBrodix::DeinitDMBLiveSource() { return StopDMBControl(); }

// Takes the unit mutex before m_graphLock, the same order as StopDMBControl. An existing graph is
// left untouched and 1 is returned. The graph kind comes from g_bDMB only here.
int CBrodix::StartDMBControl()
{
    CDMBContext& c = *m_pContext;
    BrodixMutex held(c.m_hMutex);
    std::lock_guard graphLock(c.m_graphLock);
    if (c.m_pGraph) return 1;
    DmbSharedData& shared = Shared();
    const bool tv = SharedLoad(shared.g_bDMB) != 0;
    c.m_pGraph = new CDMBGraph(&c.m_pGB, tv ? DMB_GRAPH_TV : DMB_GRAPH_RADIO);
    CDMBGraph& graph = *c.m_pGraph;
    graph.TakeInterfaces();
    c.m_pMC = graph.m_pMC;
    c.m_pME = graph.m_pME;
    c.m_pVW = graph.m_pVW;
    c.m_pMS = graph.m_pMS;
    c.m_pBV = graph.m_pBV;
    c.m_pBA = graph.m_pBA;
    // Graph events are signalled to the owner window as WM_DMB_GRAPHNOTIFY before the graph is
    // built and run.
    if (c.m_pME) c.m_pME->SetNotifyWindow(AsOa(c.m_hOwner), WM_DMB_GRAPHNOTIFY, 0);
    graph.Build();
    // Only a television graph is connected here.
    if (tv) graph.Connect();
    if (c.m_pVW) {
        c.m_pVW->put_MessageDrain(AsOa(c.m_hOwner));
        c.m_pVW->put_Owner(AsOa(c.m_hOwner));
        c.m_pVW->put_WindowStyle(kVideoWindowStyle);
    }
    if (tv) {
        // MoveVideoWindow and SetAspectRatio take m_graphLock again while this call holds it.
        MoveVideoWindow(0, 0, 0, 0);
        SetAspectRatio(0);
    }
    graph.Run();
    if (c.m_pBA) c.m_pBA->put_Volume(c.m_lVolume);
    // A radio graph is announced at once and counted as flowing. A television graph starts with
    // bDataFlowing at 0 until the monitor's packet reads succeed.
    if (!tv) PostMessage(c.m_hOwner, BRODIX_MSG_DMBRUN, 0, 0);
    SharedStore(shared.bDataFlowing, tv ? 0 : 1);
    return 1;
}

int CBrodix::StopDMBControl()
{
    CDMBContext& c = *m_pContext;
    // A pending restart timer is cancelled first, so no restart fires on the graph that is about
    // to be deleted.
    c.CancelRestart();
    BrodixMutex held(c.m_hMutex);
    std::lock_guard graphLock(c.m_graphLock);
    // The graph owns these and releases them itself.
    c.m_pGB = nullptr;
    c.m_pMC = nullptr;
    c.m_pME = nullptr;
    c.m_pVW = nullptr;
    c.m_pMS = nullptr;
    c.m_pBV = nullptr;
    c.m_pBA = nullptr;
    delete c.m_pGraph;
    c.m_pGraph = nullptr;
    return 1;
}

void CBrodix::ContinueDMBControl() {}

// Records the tuning, publishes the TPEG and video flags and clears the label history. For a TPEG
// entry it then looks for a channel on the same frequency whose service id passes the zip or plain
// TPEG test. Returns 0 for an index outside the list, no tuner, or a failed Tune, with the shared
// flags already changed by then.
int CBrodix::SetChannel(int index)
{
    CDMBContext& c = *m_pContext;
    brodix::ChannelEntry entry;
    if (!LookupChannel(index, entry)) return 0;
    DmbSharedData& shared = Shared();
    CurrentTuning& tuning = Tuning();
    tuning.nFrequency = entry.nFrequency;
    tuning.nSubChId = entry.nId;
    tuning.nType = entry.nType;
    SharedStore(shared.bTpegChannel, static_cast<int32_t>(entry.bTpeg));
    SharedStore(shared.g_bDMB, static_cast<int32_t>(entry.bVideo));
    c.ResetDlsHistory();

    uint32_t tpegSubChannel = 0;
    if (entry.bTpeg) {
        TableLock lock;
        // The count is clamped, so a shared count above kMaxChannels reads no further than the
        // array.
        const uint32_t count = std::min<uint32_t>(shared.nChannelCount, brodix::kMaxChannels);
        for (uint32_t i = 0; i < count; ++i) {
            const brodix::ChannelEntry& other = shared.channels[i];
            const bool tpeg =
                c.m_bTpegZip ? brodix::IsTpegZipId(other.nServiceId) : brodix::IsTpegPlainId(other.nServiceId);
            if (other.nFrequency == tuning.nFrequency && tpeg) {
                // The first match wins. With no match, sub-channel 0 is selected.
                tpegSubChannel = other.nId;
                break;
            }
        }
    }
    if (!c.m_pLive) return 0;
    if (!c.MonitorRunning()) c.StartMonitor();
    // The TPEG module is stopped before retuning and restarted only for a TPEG entry after a
    // successful Tune.
    c.StopTpegModule();
    if (entry.bTpeg) c.m_pLive->SelectPacketChannel(brodix::kServicePacketData, static_cast<int>(tpegSubChannel), 1);
    c.m_pLive->SelectService(static_cast<int>(tuning.nType), static_cast<int>(tuning.nSubChId));
    if (!c.m_pLive->Tune(tuning.nFrequency)) return 0;
    if (entry.bTpeg) c.StartTpegModule();
    std::lock_guard graphLock(c.m_graphLock);
    // Reset under m_graphLock, because OnGraphNotify reads it under the same lock.
    c.m_nWeakCount = 0;
    return 1;
}

void CBrodix::MoveVideoWindow(int x, int y, int width, int height)
{
    CDMBContext& c = *m_pContext;
    // The graph's interfaces go with the graph, which another thread may stop meanwhile.
    std::lock_guard graphLock(c.m_graphLock);
    if (c.m_pVW) c.m_pVW->SetWindowPosition(x, y, width, height);
    // The picture's place is measured inside the video window, which already stands at (x, y):
    // it fills the window, or the offset would count twice.
    if (c.m_pBV) c.m_pBV->SetDestinationPosition(0, 0, width, height);
    // Stored even when no graph exists.
    c.m_rcVideo = RECT{x, y, x + width, y + height};
}

void CBrodix::MoveVideoWindow(CRect& rect) { MoveVideoWindow(rect.left, rect.top, rect.Width(), rect.Height()); }

void CBrodix::MoveVideoWindow(CPoint& point, CSize& size) { MoveVideoWindow(point.x, point.y, size.cx, size.cy); }

void CBrodix::SetAspectRatio(int mode)
{
    CDMBContext& c = *m_pContext;
    std::lock_guard graphLock(c.m_graphLock);
    if (!c.m_pGraph) return;
    if (IMesVidRenderer* renderer = c.m_pGraph->Renderer()) renderer->SetAspectMode(mode);
}

LONG CBrodix::SetVideoRenderDisplay(int display, int on)
{
    CDMBContext& c = *m_pContext;
    std::lock_guard graphLock(c.m_graphLock);
    // Without a television graph the call does nothing and still returns 0.
    if (!c.m_pGraph || c.m_pGraph->m_nKind != DMB_GRAPH_TV) return 0;
    IMesVidRenderer* renderer = c.m_pGraph->Renderer();
    if (!renderer) return kNoRendererInterface;
    renderer->SetDisplayOutput(display, on);
    return 0;
}

LONG CBrodix::SetVideoRenderRect(int x, int y, int width, int height, int aspect, int a, int display)
{
    CDMBContext& c = *m_pContext;
    std::lock_guard graphLock(c.m_graphLock);
    if (!c.m_pGraph || c.m_pGraph->m_nKind != DMB_GRAPH_TV) return 0;
    IMesVidRenderer* renderer = c.m_pGraph->Renderer();
    if (!renderer) return kNoRendererInterface;
    renderer->SetOutputRect(x, y, width, height, aspect, a, display);
    return 0;
}

void CBrodix::SetVolume(unsigned long volume)
{
    CDMBContext& c = *m_pContext;
    std::lock_guard graphLock(c.m_graphLock);
    // With no audio interface the new volume is not remembered either, so StartDMBControl applies
    // the older m_lVolume.
    if (!c.m_pBA) return;
    c.m_lVolume = static_cast<LONG>(volume);
    c.m_pBA->put_Volume(c.m_lVolume);
}

int CBrodix::LoadConfig(int& mode, unsigned long& channel)
{
    DWORD value = 0;
    // mode is written before the channel is read, so a failed second read returns 0 with mode
    // already changed.
    if (!CCommon::ReadSetting(SETTING_DMB_MODE, REG_DWORD, &value)) return 0;
    mode = static_cast<int>(value);
    if (!CCommon::ReadSetting(SETTING_DMB_CHANNEL, REG_DWORD, &value)) return 0;
    channel = value;
    return 1;
}

int CBrodix::SaveConfig(int mode, unsigned long channel)
{
    const DWORD modeValue = static_cast<DWORD>(mode);
    if (!CCommon::WriteSetting(SETTING_DMB_MODE, REG_DWORD, &modeValue)) return 0;
    const DWORD channelValue = static_cast<DWORD>(channel);
    return CCommon::WriteSetting(SETTING_DMB_CHANNEL, REG_DWORD, &channelValue) ? 1 : 0;
}

unsigned long CBrodix::GetSignal() { return SharedLoad(Shared().nSignal); }

// Weak means the monitor reports no packet data flowing, not a low signal reading.
int CBrodix::IsWeakSignal() { return SharedLoad(Shared().bDataFlowing) == 0 ? 1 : 0; }

bool CBrodix::IsTpegChannel() { return SharedLoad(Shared().bTpegChannel) != 0; }
