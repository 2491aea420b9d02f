// "TPEGSHELL": the shell's hidden window that owns the unit's receiver for scans and tunings and
// feeds TPEG traffic data to the navigation program, answering its requests.
#pragma once

#include "ozafx.h"

class CBrodix;

class CTpegShellWnd : public CWnd {
public:
    CTpegShellWnd() = default;
    ~CTpegShellWnd() override = default;
    CTpegShellWnd(const CTpegShellWnd&) = delete;
    CTpegShellWnd& operator=(const CTpegShellWnd&) = delete;

    // Hidden popup named "TPEGSHELL" owned by `parent`.
    BOOL CreateHidden(CWnd* parent);

protected:
    int OnCreate(LPCREATESTRUCT createStruct);
    void OnDestroy();
    BOOL OnCopyData(CWnd* from, COPYDATASTRUCT* data);
    void OnTimer(UINT_PTR id);
    LRESULT OnTPEGCommand(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    enum Timer : UINT_PTR { kTimerRescan = 1, kTimerTpegRetry = 2 };

    void KillTimers();
    void TuneTpegOrRetry();
    void ReplyStatus();
    void Reply(ULONG_PTR kind, const void* data, DWORD size);
    void EndOwnScan();

    CBrodix* m_pDMB = nullptr;
    HWND m_hNavi = nullptr;
    BOOL m_bWeakSignal = FALSE;
    BOOL m_bScanStarted = FALSE;
};
