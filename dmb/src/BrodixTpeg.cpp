// The TPEG chain (filled in by the TPEG chain's work): for now the tuner's part of the module.
#include "BrodixShared.h"
#include "DMBContext.h"

int CDMBContext::StartTpegModule() { return 0; }

int CDMBContext::StopTpegModule()
{
    m_bFeedingOff = 1;
    TakeReader();
    return 0;
}

int CBrodix::InitTpegModule(HWND owner, HWND navigation)
{
    CDMBContext& c = *m_pContext;
    c.m_hOwner = owner;
    SetRivorWnd(navigation);
    if (!c.m_pLive) {
        auto live = std::make_unique<CDMBLiveControl>(1);
        if (live->Init() != 0) return 0;
        c.m_pLive = std::move(live);
    }
    return 0;
}

int CBrodix::UninitTpegModule()
{
    CDMBContext& c = *m_pContext;
    c.StopTpegModule();
    c.StopMonitor();
    if (c.m_hScan) {
        if (!IsScanEnd()) ScanEnd();
        c.JoinScan();
    }
    c.m_pLive.reset();
    return 1;
}

int CBrodix::SetTPEGChannel() { return 0; }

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
