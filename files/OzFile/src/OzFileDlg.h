// OzFile's main dialog "OzFile": two file panes side by side, their captions, the open, delete,
// copy and move commands, keys, and the watcher that returns both panes to the storage list
// when a folder name changes anywhere.
#pragma once

#include "TaskBar.h"
#include "ozafx.h"

class CAppSkin;
class CExplorer;
class CScrollLabel;
class CSkinListBox;
class CSkinSlider;

inline constexpr UINT IDD_OZFILE_DIALOG = 102;
inline constexpr UINT WM_OZFILE_STORAGE_CHANGE = WM_USER + 20;

class OzFileDlg : public CDialog {
public:
    OzFileDlg();
    ~OzFileDlg() override;

    BOOL OnInitDialog() override;
    BOOL DestroyWindow() override;

    static DWORD WatchStorageThread(LPVOID dialog);
    // A message box of the dialog's own: keys go to it while it is up.
    int ShowBox(const CString& text, int type);

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnTimer(UINT_PTR id);
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
    void OnActivate(UINT state, CWnd* other, BOOL minimized);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    LRESULT OnStorageChange(WPARAM wParam, LPARAM lParam);
    LRESULT OnOzKeyDown(WPARAM key, LPARAM lParam);
    LRESULT OnAudioUpdate(WPARAM wParam, LPARAM lParam);

    void OnOpenLeft();
    void OnDeleteLeft();
    void OnOpenRight();
    void OnDeleteRight();
    void OnCopyToRight();
    void OnMoveToRight();
    void OnCopyToLeft();
    void OnMoveToLeft();
    void OnBtnClose();
    void OnBtnMode();
    void OnDblClkLstLExplorer();
    void OnDblClkLstRExplore();
    void OnSelChangeLstLExplorer();
    void OnSelChangeLstRExplorer();
    void OnBtnLeftUp();
    void OnBtnLeftDown();
    void OnBtnRightUp();
    void OnBtnRightDown();
    void OnSliderLeft();
    void OnSliderRight();
    DECLARE_MESSAGE_MAP()

private:
    BOOL SetupSkin();
    void StartWatcher();
    void Open(CExplorer* pane);
    void Delete(CExplorer* pane, CExplorer* other);
    void Transfer(CExplorer* pane, CExplorer* other, bool move);
    void DoubleTap(CExplorer* pane);
    void SelectionChanged(CExplorer* pane);
    void DeleteControls();

    BOOL m_bSkinLoaded = FALSE;
    CAppSkin* m_pSkin = nullptr;
    CSkinListBox* m_pLeftList = nullptr;
    CSkinListBox* m_pRightList = nullptr;
    CSkinSlider* m_pLeftSlider = nullptr;
    CSkinSlider* m_pRightSlider = nullptr;
    CScrollLabel* m_pCaptions[4] = {};
    CExplorer* m_pLeft = nullptr;
    CExplorer* m_pRight = nullptr;
    HANDLE m_hWatcher = nullptr;
    BOOL m_bCapturePending = FALSE;
    BOOL m_bBusy = FALSE;
    BOOL m_bCancelCount = FALSE;
    CTaskBar m_TaskBar;
};
