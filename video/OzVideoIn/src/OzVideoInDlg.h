// OzVideoIn's dialog: black and topmost over the video layer where the input's picture shows, the
// "no signal" animation, the exit button, and the rear view handed over by the shell.
#pragma once

#include <memory>

#include "AppDialog.h"
#include "BlackWnd.h"
#include "VideoInAniStatic.h"
#include "VideoInExitDlg.h"
#include "VideoInGraph.h"

inline constexpr UINT IDD_OZVIDEOIN_DIALOG = 102;

class COzVideoInDlg : public CAppDialog, public IVideoInOwner {
public:
    explicit COzVideoInDlg(const CString& commandLine, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL IsBackViewStart() const override { return m_bBackViewStart; }
    BOOL HasVideoSignal() const override { return CVideoInGraph::HasSignal(); }

protected:
    // Black whatever the skin: the input's picture shows in the video layer.
    void OnPaint();
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    void OnLButtonUp(UINT flags, CPoint point);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnOzMain(WPARAM key, LPARAM lParam);
    LRESULT OnChangeMode(WPARAM wParam, LPARAM lParam);
    LRESULT OnOptionUpdate(WPARAM wParam, LPARAM lParam);
    LRESULT OnNaviProc(WPARAM event, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void SetMode(int mode, BOOL announce);
    void FullModeTouch(CPoint point);
    void NaviLoadEnd();
    void WritePipMode();
    HRESULT StartGraph();

    CString m_CommandLine;
    std::unique_ptr<CVideoInExitDlg> m_pExitDlg;
    std::unique_ptr<CVideoInAniStatic> m_pAni;
    std::unique_ptr<CVideoInGraph> m_pGraph;
    BOOL m_bBackViewStart = FALSE;
    BOOL m_bBackViewActive = FALSE;
    DWORD m_nVipMode = 1;
    DWORD m_ScreenMode = 1;
    DWORD m_nSavedScreenMode = 1;
    BOOL m_bClosedByBack = FALSE;
    BOOL m_bGraphBuilt = FALSE;
    DWORD m_CancelTime = 0;
};
