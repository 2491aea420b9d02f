/*
 * Keeps a CBrodix receiver from window creation to destruction and serves the navigation program
 * over WM_COPYDATA. Open makes the sender the only reply target and tunes the TPEG channel. Close
 * stops the channel, and the info and status requests are answered with blocks sent back to that
 * window. Status requests also drive scanning: a finished scan this window marked as started is
 * parsed, saved and retuned, and a failed parse, a lost TPEG channel or a newly weak signal
 * schedules a rescan on the rescan timer. While the DMB program's window exists, tuning and ending
 * scans are left to it, and a rescan is posted to it as a scan key. The registered TPEG command
 * message starts, ends, tunes and scans.
 */
#include "TpegShellWnd.h"

#include <algorithm>
#include <new>

#include "Brodix.h"
#include "RegisteredMessages.h"
#include "ShellLink.h"
#include "TpegRequest.h"
#include "common.h"

using ozmain::BoundedSend;
using ozmain::FindNamedWindow;

namespace {

constexpr UINT kRescanSoonMs = 2000;
constexpr UINT kTpegRetryMs = 5000;
// The argument to ScanChannel: 30 for a scan asked for by TPEG_COMMAND_SCAN, 3000 for a rescan
// this window runs itself when no DMB window is there.
constexpr int kScanDwellForDmb = 30;
constexpr int kScanDwellOwn = 3000;
constexpr int kSettingDword = 4;

constexpr LPCTSTR kChannelFile = u"\\NAND Flash\\dmb.chi";

// The unit's image ships the channel file as zeros until the first scan is saved (the DMB
// program scans when the file does not load): that is no channel list yet, not a damaged one, and
// neither is a file that is not there.
bool ChannelFileWritten()
{
    // Shared for write, so a file that another program holds open for writing can still be read.
    // OPEN_EXISTING makes a missing file fail here and count as not written, rather than being
    // created.
    const HANDLE file = ::CreateFile(kChannelFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char block[4096];
    DWORD got = 0;
    bool written = false;
    // Reads 4096-byte blocks until a nonzero byte turns up, ReadFile fails, or it returns 0 bytes
    // at the end. A 10000-byte file of zeros reads 4096, 4096, 1808 and then 0 bytes, and stays
    // false.
    while (!written && ::ReadFile(file, block, sizeof block, &got, nullptr) && got > 0)
        written = std::any_of(block, block + got, [](char byte) { return byte != 0; });
    ::CloseHandle(file);
    return written;
}

// While OzDMB runs it tunes and scans; this window leaves the receiver to it.
bool DmbProgramRuns() { return FindNamedWindow(AppWindowNames[APP_DMB]) != nullptr; }

}  // namespace

BEGIN_MESSAGE_MAP(CTpegShellWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_COPYDATA()
    ON_WM_TIMER()
    ON_REGISTERED_MESSAGE(WM_OZ_M_TPEG_COMMAND, OnTPEGCommand)
END_MESSAGE_MAP()

BOOL CTpegShellWnd::CreateHidden(CWnd* parent)
{
    // CWnd::Create makes children: a popup needs CreateEx.
    return CreateEx(0, nullptr, kTpegShellName, WS_POPUP, 0, 0, 0, 0, parent ? parent->m_hWnd : nullptr, nullptr);
}

int CTpegShellWnd::OnCreate(LPCREATESTRUCT createStruct)
{
    if (CWnd::OnCreate(createStruct) == -1) return -1;
    // With nothrow, a failed allocation leaves m_pDMB null; later uses are guarded, so the window
    // is still created and status answers stay NoTpeg.
    m_pDMB = new (std::nothrow) CBrodix;
    if (m_pDMB) {
        m_pDMB->InitTpegModule(m_hWnd, nullptr);
        // A failed load is reported only when the file holds a nonzero byte; ParseChannelInfo runs
        // either way and its result is not used here.
        if (!m_pDMB->LoadChannelList() && ChannelFileWritten())
            OutputDebugString(u"[TPEGSHELL]FATAL!!! dmb.chi file corrupted!!!!\n");
        m_pDMB->ParseChannelInfo();
    }
    SetWindowText(kTpegShellName);
    return 0;
}

void CTpegShellWnd::OnDestroy()
{
    CWnd::OnDestroy();
    if (m_pDMB) {
        m_pDMB->UninitTpegModule();
        delete m_pDMB;
        m_pDMB = nullptr;
    }
}

void CTpegShellWnd::KillTimers()
{
    KillTimer(kTimerRescan);
    KillTimer(kTimerTpegRetry);
}

void CTpegShellWnd::TuneTpegOrRetry()
{
    // On a failed tune the retry timer fires every 5 s; OnTimer only retunes once IsScanEnd
    // reports true.
    if (m_pDMB && !m_pDMB->SetTPEGChannel()) SetTimer(kTimerTpegRetry, kTpegRetryMs);
}

void CTpegShellWnd::EndOwnScan()
{
    // ScanEnd is called only for a scan this window marked as started; the mark is cleared in
    // every case.
    if (m_bScanStarted && m_pDMB) m_pDMB->ScanEnd();
    m_bScanStarted = FALSE;
}

BOOL CTpegShellWnd::OnCopyData(CWnd* from, COPYDATASTRUCT* data)
{
    const HWND sender = from ? from->m_hWnd : nullptr;
    if (sender && data) {
        // A dwData of any other value, or a missing sender, gets no answer; the base handler runs
        // for every message.
        switch (static_cast<TpegRequest>(data->dwData)) {
        case TpegRequest::Open:
            // Replaces any earlier navigation window as the one target of Reply.
            m_hNavi = sender;
            if (m_pDMB) m_pDMB->SetRivorWnd(m_hNavi);
            if (!DmbProgramRuns()) TuneTpegOrRetry();
            break;
        case TpegRequest::Close:
            if (!DmbProgramRuns()) {
                EndOwnScan();
                if (m_pDMB) m_pDMB->StopTPEGChannel();
            }
            // From here Reply sends nothing until the next Open.
            m_hNavi = nullptr;
            KillTimers();
            break;
        case TpegRequest::ReqTpegInfo: {
            const auto info = EncodeTpegInfo();
            Reply(RES_TPEGINFO, info.data(), static_cast<DWORD>(info.size()));
            break;
        }
        case TpegRequest::ReqTpegStatus: ReplyStatus(); break;
        }
    }
    return CWnd::OnCopyData(from, data);
}

void CTpegShellWnd::ReplyStatus()
{
    const bool weak = m_pDMB && m_pDMB->IsWeakSignal();
    const bool dmbRuns = DmbProgramRuns();

    // Without a DMB program, a marked scan that has ended is parsed. On success it is saved and
    // TPEG is retuned, and a failed retune schedules a rescan in 2 s and returns with no reply. A
    // failed parse also schedules one, but the status is still answered.
    if (m_pDMB && m_bScanStarted && m_pDMB->IsScanEnd() && !dmbRuns) {
        if (m_pDMB->ParseChannelInfo()) {
            m_bScanStarted = FALSE;
            m_pDMB->SaveChannelList();
            if (!m_pDMB->SetTPEGChannel()) {
                SetTimer(kTimerRescan, kRescanSoonMs);
                return;
            }
        } else {
            SetTimer(kTimerRescan, kRescanSoonMs);
        }
    }

    // Off a TPEG channel, after a finished scan and with no DMB program, a rescan in 2 s is
    // scheduled.
    TpegStatus status = TpegStatus::NoTpeg;
    if (m_pDMB && m_pDMB->IsTpegChannel()) {
        status = weak ? TpegStatus::Weak : TpegStatus::Good;
    } else if (m_pDMB && !dmbRuns && m_pDMB->IsScanEnd()) {
        SetTimer(kTimerRescan, kRescanSoonMs);
    }

    // A good signal cancels the rescan timer, including one just set above, so those rescans only
    // survive while the signal is weak.
    if (!weak) {
        KillTimer(kTimerRescan);
        m_bWeakSignal = FALSE;
    } else if (!m_bWeakSignal && m_pDMB->IsScanEnd() && !dmbRuns) {
        m_bWeakSignal = TRUE;
        DWORD count = 1;
        const bool stored = CCommon::ReadSetting(SETTING_DMB_AUTOSCAN, kSettingDword, &count);
        SetTimer(kTimerRescan, AutoScanPeriodMs(stored ? std::optional<uint32_t>(count) : std::nullopt));
        TuneTpegOrRetry();
    }

    const auto block = EncodeTpegStatus(status);
    Reply(RES_TPEGSTATUS, block.data(), static_cast<DWORD>(block.size()));
}

void CTpegShellWnd::Reply(ULONG_PTR kind, const void* data, DWORD size)
{
    // The block points at the caller's data, which only needs to live through the synchronous
    // send, itself bounded to kSendLimitMs.
    if (!m_hNavi) return;
    COPYDATASTRUCT block{kind, size, const_cast<void*>(data)};
    BoundedSend(m_hNavi, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hWnd), reinterpret_cast<LPARAM>(&block));
}

void CTpegShellWnd::OnTimer(UINT_PTR id)
{
    if (id == kTimerRescan) {
        // Both timers stop, so each rescan fires once. The mark makes the next status report after
        // the scan ends parse and save the list.
        KillTimers();
        m_bScanStarted = TRUE;
        if (const HWND dmb = FindNamedWindow(AppWindowNames[APP_DMB])) {
            ::PostMessage(dmb, WM_OZ_KEYDOWN, OZKEY_SCAN, 0);
        } else if (m_pDMB) {
            m_pDMB->ScanChannel(kScanDwellOwn);
        }
        // Clears the latch so that a later weak report can schedule the next rescan.
        m_bWeakSignal = FALSE;
    } else if (id == kTimerTpegRetry) {
        // The retry waits while a scan runs; if the tune fails again, TuneTpegOrRetry sets the
        // timer anew.
        if (m_pDMB && m_pDMB->IsScanEnd()) {
            KillTimer(kTimerTpegRetry);
            TuneTpegOrRetry();
        }
    }
    CWnd::OnTimer(id);
}

LRESULT CTpegShellWnd::OnTPEGCommand(WPARAM wParam, LPARAM lParam)
{
    switch (static_cast<int>(wParam)) {
    case TPEG_COMMAND_START: KillTimers(); break;
    case TPEG_COMMAND_END:
        // The own scan is ended only without a DMB program, but the TPEG channel is stopped in
        // every case.
        if (!DmbProgramRuns()) EndOwnScan();
        if (m_pDMB) m_pDMB->StopTPEGChannel();
        KillTimers();
        break;
    // The tuning result goes back to the sender; without a receiver the answer is 0.
    case TPEG_COMMAND_SETCH: return m_pDMB ? m_pDMB->SetChannel(static_cast<int>(lParam)) : 0;
    case TPEG_COMMAND_SCAN:
        if (m_pDMB) m_pDMB->ScanChannel(kScanDwellForDmb);
        break;
    case TPEG_COMMAND_TPEG_SETCH:
        // Clears the latch so the next weak status can schedule a rescan again.
        m_bWeakSignal = FALSE;
        TuneTpegOrRetry();
        break;
    default: break;
    }
    return 0;
}
