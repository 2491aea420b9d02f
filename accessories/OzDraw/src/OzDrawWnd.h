// OzDraw: the memo pad's window. The stylus is sampled every 5 ms on the multimedia-timer thread
// and inked at once on a kept client DC; one lock orders the sampler and the window's thread
// around the memo, the pen and that DC.
#pragma once

#include <memory>
#include <mutex>

#include "AppDialog.h"
#include "MemoPad.h"
#include "MsgPopupWnd.h"
#include "OzUtil.h"

inline constexpr char16_t kOzDrawSkinDir[] = u"\\NAND Flash\\skin\\OzDraw\\";

class COzDrawWnd : public CMsgPopupWnd, public CAppSkinHost {
public:
    COzDrawWnd();
    ~COzDrawWnd() override;

    void SetStartPath(const CString& path) { m_strStartPath = path; }
    BOOL DestroyWindow() override;

protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnTimer(UINT_PTR id);
    void OnClose();
    void OnDestroy();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnOzKeyDown(WPARAM key, LPARAM lParam);
    LRESULT OnAudioUpdate(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    static void StylusTimerProc(UINT id, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
    void Sample();
    void StartStylusTimer();
    void StopStylusTimer();

    void OnStart();
    void OnPenWidth();
    void OnOpenMemo();
    void OnSaveMemo();
    void OnNewMemo();
    void OnScrollUp();
    void OnScrollDown();
    // Reads the memo path (timer 100) or writes it (timer 200).
    void ReadMemo();
    void WriteMemo();
    // Starts a read of `path` as the chooser's IDOK or the start argument does.
    void BeginRead(const CString& path);
    void ShowWait();
    void EndWait();
    void EndFileWork();
    int Message(const CString& text, int type);
    void SetPenPictures();
    // The shell hears of the end once, whichever way the window goes.
    void ReportClosed();

    std::unique_ptr<CClientDC> m_pLiveDC;
    UINT m_nStylusTimer = 0;
    CString m_strMemoPath;
    CString m_strTitle = u"새 메모";
    CString m_strSavePath;  // the name a save in progress takes
    CRgn m_DrawRegion;
    CFont m_TitleFont;
    CPen m_LivePen;
    CString m_strStartPath;
    BOOL m_bBusy = FALSE;
    CWaitCurserDlg* m_pWaitDlg = nullptr;
    bool m_bClosed = false;

    // Guards the recorder, the ink flag, the live pen and the live DC against the sampler.
    std::mutex m_lock;
    memo::Recorder m_Recorder;
    bool m_bInk = false;
};
