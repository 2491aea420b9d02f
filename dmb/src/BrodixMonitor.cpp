// The monitor thread of the tuning instance: the signal every 2000 ms into the shared block,
// and the TPEG service's packet data from the MSC reader to the kit while feeding is on.
#include "BrodixShared.h"
#include "DMBContext.h"
#include "rorude/rorude.h"

namespace {

constexpr DWORD kSignalPeriodMs = 2000;
constexpr DWORD kLoopWaitMs = 50;
constexpr int kMonitorPriority = 252;
// Hysteresis: the radio graph starts at 31 or more and stops only at 28 or less, so readings of 29
// or 30 leave it as it is.
constexpr uint32_t kGoodSignal = 31;
constexpr uint32_t kBadSignal = 28;
// Used against the count before each increment, so the eleventh failed read in a row clears
// bDataFlowing.
constexpr uint32_t kMaxFailedReads = 10;

}  // namespace

void CDMBContext::StartMonitor()
{
    // A second call while the thread exists does nothing.
    if (m_hMonitor) return;
    m_bMonitorStop = false;
    // Auto-reset event. Its only job is to cut the loop's 50 ms wait short.
    m_hWakeEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_hMonitor = CreateThread(nullptr, 0, MonitorThread, this, 0, &m_dwMonitorId);
    if (m_hMonitor) CeSetThreadPriority(m_hMonitor, kMonitorPriority);
}

void CDMBContext::StopMonitor()
{
    if (!m_hMonitor) return;
    // The flag is set before the event, so the woken loop sees it and exits.
    m_bMonitorStop = true;
    SetEvent(m_hWakeEvent);
    // A read that waits for packet data would hold the thread up to 2000 ms: woken at once.
    {
        std::lock_guard lock(m_readerLock);
        if (m_bInRead && m_pMscReader) m_pMscReader->Wake();
    }
    WaitForSingleObject(m_hMonitor, INFINITE);
    CloseHandle(m_hMonitor);
    m_hMonitor = nullptr;
    CloseHandle(m_hWakeEvent);
    m_hWakeEvent = nullptr;
}

void CDMBContext::SetReader(std::unique_ptr<CMSCReader> reader)
{
    std::lock_guard lock(m_readerLock);
    m_pMscReader = std::move(reader);
}

// Wakes a read in progress and waits on m_readerIdle until FeedPacketData has cleared m_bInRead,
// then hands out the reader. After this the monitor finds m_pMscReader null and skips feeding.
std::unique_ptr<CMSCReader> CDMBContext::TakeReader()
{
    std::unique_lock lock(m_readerLock);
    if (m_bInRead && m_pMscReader) m_pMscReader->Wake();
    m_readerIdle.wait(lock, [this] { return !m_bInRead; });
    return std::move(m_pMscReader);
}

DWORD CDMBContext::MonitorThread(LPVOID context)
{
    static_cast<CDMBContext*>(context)->MonitorLoop();
    return 0;
}

void CDMBContext::MonitorLoop()
{
    bool signalGood = false;
    // Starts one period in the past, so the first loop iteration reads the signal at once.
    DWORD lastReading = GetTickCount() - kSignalPeriodMs;
    while (!m_bMonitorStop) {
        ReadSignal(signalGood, lastReading);
        if (!m_bFeedingOff) FeedPacketData();
        WaitForSingleObject(m_hWakeEvent, kLoopWaitMs);
    }
}

void CDMBContext::ReadSignal(bool& signalGood, DWORD& lastReading)
{
    const DWORD now = GetTickCount();
    // Wrap-safe unsigned interval. Loop turns within 2000 ms of the last reading do nothing here.
    if (now - lastReading < kSignalPeriodMs) return;
    lastReading = now;
    DmbSharedData& shared = Shared();
    uint8_t reply[8] = {};
    // The previous shared value is kept when there is no tuner or GetSignal fails.
    uint32_t signal = SharedLoad(shared.nSignal);
    if (m_pLive && m_pLive->GetSignal(reply)) {
        // Little-endian word from the first four reply bytes. For example, bytes 0x20, 0, 0, 0
        // give 32.
        signal =
            static_cast<uint32_t>(reply[0] | reply[1] << 8 | reply[2] << 16 | static_cast<uint32_t>(reply[3]) << 24);
    }
    SharedStore(shared.nSignal, signal);
    // g_bDMB of 0 means radio. The signal starts or stops only a radio graph.
    const bool radio = SharedLoad(shared.g_bDMB) == 0;
    if (signal >= kGoodSignal && !signalGood) {
        signalGood = true;
        std::lock_guard graphLock(m_graphLock);
        if (radio && m_pGraph && m_pGraph->m_nKind == DMB_GRAPH_RADIO) m_pGraph->Run();
    } else if (signal <= kBadSignal && signalGood) {
        signalGood = false;
        std::lock_guard graphLock(m_graphLock);
        if (radio && m_pGraph && m_pGraph->m_nKind == DMB_GRAPH_RADIO) m_pGraph->Stop();
    }
}

void CDMBContext::FeedPacketData()
{
    CMSCReader* reader = nullptr;
    {
        std::lock_guard lock(m_readerLock);
        // m_bFeedingOff is checked again under the lock, because StopTpegModule sets it before
        // TakeReader takes the same lock.
        if (!m_pMscReader || m_bFeedingOff) return;
        reader = m_pMscReader.get();
        // Marks a read as pending for TakeReader and StopMonitor. The read itself runs outside the
        // lock so that they can Wake it.
        m_bInRead = true;
    }
    uint8_t* buffer = nullptr;
    DWORD length = 0;
    const bool read = reader->Read(&buffer, &length) == 0;
    DmbSharedData& shared = Shared();
    if (read) {
        SharedStore(shared.nMscFailures, 0u);
        SharedStore(shared.bDataFlowing, 1);
        FillMSCData(buffer, length);
    } else if (SharedAdd(shared.nMscFailures, 1u) + 1 > kMaxFailedReads) {
        SharedStore(shared.bDataFlowing, 0);
    }
    // The reader (and the buffer the kit just took) may go once this read has left.
    std::lock_guard lock(m_readerLock);
    m_bInRead = false;
    m_readerIdle.notify_all();
}
