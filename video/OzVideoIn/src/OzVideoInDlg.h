// OzVideoIn's dialog: black and topmost over the video layer where the input's picture shows, the
// "no signal" animation, the exit button, and the rear view handed over by the shell.
#pragma once

#include <memory>

#include "BlackWnd.h"
#include "TaskBar.h"
#include "Velvix.h"
#include "VideoInAniStatic.h"
#include "VideoInExitDlg.h"
#include "VideoInGraph.h"
#include "ozafx.h"

inline constexpr UINT IDD_OZVIDEOIN_DIALOG = 102;

class COzVideoInDlg : public CDialog, public IVideoInOwner {
public:
    explicit COzVideoInDlg(const CString& commandLine, CWnd* parent = nullptr);
    ~COzVideoInDlg() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL IsBackViewStart() const override { return m_bBackViewStart; }
    BOOL HasVideoSignal() const override { return CVideoInGraph::HasSignal(); }

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnOzMain(WPARAM key, LPARAM lParam);
    LRESULT OnChangeMode(WPARAM wParam, LPARAM lParam);
    LRESULT OnOptionUpdate(WPARAM wParam, LPARAM lParam);
    LRESULT OnAudioUpdate(WPARAM wParam, LPARAM lParam);
    LRESULT OnNaviProc(WPARAM event, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void SetMode(int mode, BOOL announce);
    void FullModeTouch(CPoint point);
    void NaviLoadEnd();
    void WritePipMode();
    HRESULT StartGraph();

    CString m_CommandLine;
    CVelvix* m_pSkin = nullptr;
    CTaskBar m_TaskBar;
    std::unique_ptr<CVideoInExitDlg> m_pExitDlg;
    std::unique_ptr<CVideoInAniStatic> m_pAni;
    std::unique_ptr<CVideoInGraph> m_pGraph;
    BOOL m_bBackViewStart = FALSE;
    BOOL m_bBackViewActive = FALSE;
    DWORD m_nVipMode = 1;
    DWORD m_ScreenMode = 1;
    DWORD m_nSavedScreenMode = 1;
    BOOL m_bClosedByBack = FALSE;
    BOOL m_bSkinLoaded = FALSE;
    BOOL m_bGraphBuilt = FALSE;
    DWORD m_CancelTime = 0;
};

// Sends to the shell's window "OzMain" when it exists.
void SendToShell(UINT message, WPARAM wParam, LPARAM lParam);
