// Brodix, the DMB receiver library: the shared channel table and its file, the channel scan,
// tuning, the live television and radio graph with slides and labels, and the TPEG chain that
// feeds the navigation program. This is the header the programs include.
#pragma once

#include "ozafx.h"

class CDMBContext;
class CDecManager;

// The receiver. Each owner makes one with new and deletes it; every instance works on the one
// channel table that all processes share.
class CBrodix {
public:
    CBrodix();
    // Stops the monitor and scan threads of this instance and releases its graph before the
    // implementation object goes: a thread left running would use it after it is freed.
    ~CBrodix();
    // Two owners of one implementation object would delete it twice.
    CBrodix(const CBrodix&) = delete;
    CBrodix& operator=(const CBrodix&) = delete;

    // Channel table and channel file.
    int ParseChannelInfo();
    int SaveChannelList();
    int LoadChannelList();
    int GetCount();
    int GetDMBCount();
    CString GetLabel(int index);
    bool GetTpegChannel(int index);

    // Channel scan.
    void ScanChannel(unsigned long dwell);
    void ScanEnd();
    bool IsScanEnd();
    int GetScanCount();
    int GetScanIndex();
    CString GetScanEnsemble();

    // Owner window, live graph and tuning.
    int InitDMBLiveSource(HWND owner);
    int DeinitDMBLiveSource();
    int StartDMBControl();
    int StopDMBControl();
    void ContinueDMBControl();
    int SetChannel(int index);
    void MoveVideoWindow(int x, int y, int width, int height);
    void MoveVideoWindow(CRect& rect);
    void MoveVideoWindow(CPoint& point, CSize& size);
    void SetAspectRatio(int mode);
    LONG SetVideoRenderDisplay(int display, int on);
    LONG SetVideoRenderRect(int x, int y, int width, int height, int aspect, int a, int display);
    void SetVolume(unsigned long volume);
    int LoadConfig(int& mode, unsigned long& channel);
    int SaveConfig(int mode, unsigned long channel);
    unsigned long GetSignal();
    int IsWeakSignal();
    bool IsTpegChannel();

    // Graph events, slides and labels.
    LONG OnGraphNotify(unsigned int wParam, LONG lParam);
    // May run on a thread of the owner's choosing, so that the owner's window goes on answering
    // while a picture decodes; never beside another DecodeMotBody or GetSLS of the instance.
    int DecodeMotBody();
    void GetSLS(unsigned char** pixels, unsigned long* bitsPerPixel);
    CString GetDLS();

    // TPEG chain.
    int InitTpegModule(HWND owner, HWND navigation);
    int UninitTpegModule();
    int SetTPEGChannel();
    int StopTPEGChannel();
    void SetRivorWnd(HWND navigation);

    CDMBContext* Context() const { return m_pContext; }

private:
    CString GetEnsemble(int index);

    CDMBContext* m_pContext;
};

// Exported for the decoder's manager; nothing in the system makes one.
class CTpegDecInterface {
public:
    CDecManager* GetDecManager() const { return m_pDecManager; }

private:
    CDecManager* m_pDecManager = nullptr;
};

// The graph's wake-up message to its owner window, which hands it to CBrodix::OnGraphNotify.
inline constexpr UINT WM_DMB_GRAPHNOTIFY = WM_USER + 1004;
