// The TPEG chain: the kit and the decoder set up for the owner's event window, the TPEG service
// chosen and tuned, the module started and stopped around every tuning.
#include <algorithm>
#include <atomic>
#include <vector>

#include "BrodixShared.h"
#include "DMBContext.h"
#include "brodix/TpegChoice.h"
#include "rorude/rorude.h"
#include "tpegdec/tpegdec.h"

namespace {

// The module state of this process: set once InitTpegModule completed, and the channel the last
// SetTPEGChannel chose (0 at load, so a candidate at index 0 is passed over by the first call).
std::atomic<bool> g_bTpegReady{false};
int g_nLastTpegChannel = 0;

constexpr uint32_t kTdcSetup[3] = {0x20000, 0x4000, 1};
constexpr uint32_t kAllParsers = 0x7FFF;
constexpr int kTpegInstance = 1;
constexpr int kTpegStream = 2;
// Three reader buffers of 0x8000 bytes, with a threshold of 0x6000, three quarters of one buffer.
constexpr DWORD kMscBuffers = 3;
constexpr DWORD kMscBufferSize = 0x8000;
constexpr DWORD kMscThreshold = 0x6000;

// Returns 0 so that InitTpegModule's failure paths can return its result directly.
int ReleaseTpegLibraries()
{
    UninitTpegLibrary();
    UninitTDC();
    return 0;
}

}  // namespace

// g_bTpegReady stays false on every failure, and then StartTpegModule and StopTpegModule do
// nothing. The event window and the live tuner are each created once and kept even when a later
// step fails.
int CBrodix::InitTpegModule(HWND owner, HWND navigation)
{
    CDMBContext& c = *m_pContext;
    // Cleared first, so a repeated init that fails leaves the module marked not ready.
    g_bTpegReady = false;
    c.m_hOwner = owner;

    if (!c.m_pTpegWnd) {
        auto* window = new CTpegEventWnd;
        // If the child window cannot be made, the library is given a null window.
        if (window->CreateChild(owner)) {
            c.m_pTpegWnd = window;
        } else {
            delete window;
        }
    }
    SetRivorWnd(navigation);

    if (!c.m_pLive) {
        auto live = std::make_unique<CDMBLiveControl>(1);
        if (live->Init() != 0) return 0;
        c.m_pLive = std::move(live);
    }

    // A failed InitTDC is undone on its own. Every later failure releases both libraries.
    if (!InitTDC(kTdcSetup)) {
        UninitTDC();
        return 0;
    }
    if (InitTpegLibrary(c.m_pTpegWnd ? c.m_pTpegWnd->m_hWnd : nullptr) != 0) return ReleaseTpegLibraries();
    // A half-set-up decoder would stay initialised with the module never started: release both.
    if (RegisterEventHandler(TpegEventCallback) != 0 || RegisterLogHandler(TpegLogCallback) != 0 ||
        SetLogLevel(0) != 0) {
        return ReleaseTpegLibraries();
    }
    // SetTSP(0) is tried only when GetTSP returns non-zero.
    if (GetTSP() != 0 && SetTSP(0) != 0) return ReleaseTpegLibraries();
    if (SetTransferDataPath(u"\\Windows\\TPEGDATA") != 0) return ReleaseTpegLibraries();

    SetSelectParser(kAllParsers);
    SetPoiOpsFlag(1);
    if (void* queue = GetTpegQueue()) SetTDCQueue(queue);
    TpegModuleVersion version{};
    GetModuleVersion(&version);

    g_bTpegReady = true;
    return 1;
}

// Stops feeding and the monitor before the scan and the tuner go, because the monitor and the scan
// thread both call m_pLive.
int CBrodix::UninitTpegModule()
{
    CDMBContext& c = *m_pContext;
    c.StopTpegModule();
    c.StopMonitor();
    if (c.m_hScan) {
        if (!IsScanEnd()) ScanEnd();
        c.JoinScan();
    }
    if (c.m_pLive) {
        c.m_pLive->Deinit();
        c.m_pLive.reset();
    }
    UninitTpegLibrary();
    UninitTDC();
    if (c.m_pTpegWnd) {
        c.m_pTpegWnd->DestroyWindow();
        delete c.m_pTpegWnd;
        c.m_pTpegWnd = nullptr;
    }
    return 1;
}

int CBrodix::StopTPEGChannel()
{
    m_pContext->StopTpegModule();
    m_pContext->StopMonitor();
    return 1;
}

void CBrodix::SetRivorWnd(HWND navigation)
{
    SharedStore(Shared().hNaviWnd, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(navigation)));
}

// Copies the channel list under the table lock and chooses among the service ids outside it. With
// no candidate it returns 0 and bTpegChannel stays 0.
int CBrodix::SetTPEGChannel()
{
    CDMBContext& c = *m_pContext;
    DmbSharedData& shared = Shared();
    SharedStore(shared.bTpegChannel, 0);

    std::vector<brodix::ChannelEntry> entries;
    {
        TableLock lock;
        const uint32_t count = std::min<uint32_t>(shared.nChannelCount, brodix::kMaxChannels);
        entries.assign(shared.channels, shared.channels + count);
    }
    std::vector<uint32_t> serviceIds;
    for (const brodix::ChannelEntry& entry : entries) serviceIds.push_back(entry.nServiceId);
    const int chosen = brodix::ChooseTpegChannel(serviceIds, c.m_bTpegZip, g_nLastTpegChannel);
    if (chosen < 0) return 0;

    const brodix::ChannelEntry& entry = entries[static_cast<size_t>(chosen)];
    Tuning() = CurrentTuning{entry.nFrequency, entry.nId, entry.nType};
    SharedStore(shared.bTpegChannel, static_cast<int32_t>(entry.bTpeg));

    // The monitor is started before tuning, so the reader that StartTpegModule creates is fed.
    if (!c.MonitorRunning()) c.StartMonitor();
    c.StopTpegModule();
    // With no tuner, the tuning and the shared flag are already updated when this returns 0.
    if (!c.m_pLive) return 0;
    c.m_pLive->SelectPacketChannel(brodix::kServicePacketData, static_cast<int>(entry.nId), 1);
    if (!c.m_pLive->Tune(entry.nFrequency)) return 0;
    c.StartTpegModule();
    return 1;
}

// Creates a reader only when none is held, so a repeated start reuses it. m_bFeedingOff is cleared
// before the decoder starts, so the monitor feeds whatever the later steps return.
int CDMBContext::StartTpegModule()
{
    if (!g_bTpegReady) return 0;
    bool hasReader = false;
    {
        std::lock_guard lock(m_readerLock);
        hasReader = m_pMscReader != nullptr;
    }
    if (!hasReader) {
        auto reader = std::make_unique<CMSCReader>(kTpegInstance, kTpegStream);
        reader->Setup(kMscBuffers, kMscBufferSize, kMscThreshold);
        reader->Start();
        SetReader(std::move(reader));
    }
    m_bFeedingOff = 0;
    if (StartTpegDecoder() != 0) return 0;
    // Only a TDC in the ready or decoding state lets the start continue.
    if (GetTDCState() != kTdcReady && GetTDCState() != kTdcDecoding) return 0;
    if (StartRORUdeode() <= 0) return 0;
    return 1;
}

// Sets m_bFeedingOff first, so FeedPacketData returns early. TakeReader then waits out any read in
// progress, and the reader is destroyed before StopTpegDecoder, which TpegEventsStopping brackets.
int CDMBContext::StopTpegModule()
{
    if (!g_bTpegReady) return 0;
    m_bFeedingOff = 1;
    // Wakes a read the monitor waits in and returns once it has left it.
    TakeReader().reset();
    TpegEventsStopping(true);
    const int stopped = StopTpegDecoder();
    TpegEventsStopping(false);
    if (stopped != 0) return 0;
    if (StopRORUdeode() <= 0) return 0;
    return 1;
}
