// The implementation object behind one CBrodix: its tuner, graph, monitor thread, slide and
// label state and TPEG pieces. One per instance, never shared between processes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "Brodix.h"
#include "DMBGraph.h"
#include "DMBLiveControl.h"
#include "MSCReader.h"
#include "TpegEventWnd.h"
#include "brodix/ChannelTable.h"
#include "ozkernel.h"
#include "ozmedia.h"

inline constexpr int DLS_HISTORY = 5;
inline constexpr int DLS_TEXT_UNITS = 194;
inline constexpr DWORD kGraphRestartPeriodMs = 2000;

// The tuning of this process (what the last SetChannel or SetTPEGChannel chose).
struct CurrentTuning {
    uint32_t nFrequency = 0;
    uint32_t nSubChId = 0;
    uint32_t nType = 0;
};
CurrentTuning& Tuning();

class CDMBContext {
public:
    explicit CDMBContext(CBrodix* brodix);
    ~CDMBContext();
    CDMBContext(const CDMBContext&) = delete;
    CDMBContext& operator=(const CDMBContext&) = delete;

    // Monitor thread (signal every 2000 ms, MSC packet data to the kit).
    void StartMonitor();
    void StopMonitor();
    bool MonitorRunning() const { return m_hMonitor != nullptr; }

    // The MSC reader, which the monitor reads from: set it, or take it away once no read of
    // the monitor is in progress (a read that waits is woken first).
    void SetReader(std::unique_ptr<CMSCReader> reader);
    std::unique_ptr<CMSCReader> TakeReader();

    // TPEG module start and stop (the TPEG chain); 1 on success.
    int StartTpegModule();
    int StopTpegModule();

    // Empties the process's label history and this instance's index (a new tuning).
    void ResetDlsHistory();
    // Graph events (the owner's thread, under m_graphLock): the label block into the label
    // buffer and history; the television graph's walk for a new picture format.
    void ReadLabel();
    void Reconfigure();
    // Stops and runs the graph again after it completed. A restart asked for within
    // kGraphRestartPeriodMs of the last one waits on a timer for the rest of that period, so
    // that a service which keeps ending at once is not restarted in a loop; the owner's
    // instance runs no monitor that could take it up.
    bool RestartGraph();
    // Drops a waiting restart; never called under m_graphLock, as it waits for a timer callback
    // that may be waiting for that lock.
    void CancelRestart();

    // The scan of this instance, into a table of its own.
    bool StartScan(unsigned long dwell);
    void JoinScan();

    CBrodix* m_pBrodix;
    std::unique_ptr<CDMBLiveControl> m_pLive;
    CDMBGraph* m_pGraph = nullptr;
    LONG m_lVolume = 0;

    IGraphBuilder* m_pGB = nullptr;
    IMediaControl* m_pMC = nullptr;
    IMediaEventEx* m_pME = nullptr;
    IVideoWindow* m_pVW = nullptr;
    IMediaSeeking* m_pMS = nullptr;
    IBasicVideo* m_pBV = nullptr;
    IBasicAudio* m_pBA = nullptr;

    int m_nDlsIndex = 0;
    WCHAR m_szDLS[DLS_TEXT_UNITS] = {};

    int m_nSlsWidth = 320;
    int m_nSlsHeight = 240;
    std::vector<unsigned char> m_slide;  // empty before the first decoded slide
    unsigned long m_nSlsBpp = 0;

    std::atomic<bool> m_bMonitorStop{false};
    std::atomic<int> m_bFeedingOff{1};
    DWORD m_dwMonitorId = 0;
    HANDLE m_hMonitor = nullptr;
    HANDLE m_hWakeEvent = nullptr;

    HWND m_hOwner = nullptr;
    RECT m_rcVideo = {};
    int m_nWeakCount = 0;
    bool m_bRestartDue = false;
    UINT m_nRestartTimer = 0;
    DWORD m_dwLastRestart = 0;
    bool m_bRestarted = false;
    HANDLE m_hMutex = nullptr;

    CTpegEventWnd* m_pTpegWnd = nullptr;
    int m_bTpegZip = 0;

    // This instance's graph, its interfaces, the volume, the label buffer and the weak-signal
    // count: the owner's thread, the monitor's, a restart timer's and any other thread the
    // owner drives the receiver from take it. Never held across a wait for another thread
    // that takes it.
    std::recursive_mutex m_graphLock;

    HANDLE m_hScan = nullptr;

private:
    static void RestartTimer(UINT timer, UINT, DWORD_PTR context, DWORD_PTR, DWORD_PTR);
    static DWORD MonitorThread(LPVOID context);
    void MonitorLoop();
    void ReadSignal(bool& signalGood, DWORD& lastReading);
    void FeedPacketData();

    std::mutex m_readerLock;
    std::condition_variable m_readerIdle;
    std::unique_ptr<CMSCReader> m_pMscReader;
    bool m_bInRead = false;
};
