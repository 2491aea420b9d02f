// OzFile's main dialog "OzFile": two file panes side by side, their captions, the open, delete,
// copy and move commands, keys, and the watcher that returns both panes to the storage list
// when a folder name changes anywhere.
#pragma once

#include "AppDialog.h"

class CFileExplorer;
class CCaptionLabel;
class CSkinListBox;
class CSkinSlider;

inline constexpr UINT IDD_OZFILE_DIALOG = 102;
inline constexpr UINT WM_OZFILE_STORAGE_CHANGE = WM_USER + 20;

class OzFileDlg : public CAppDialog {
public:
    OzFileDlg();
    ~OzFileDlg() override;

    BOOL OnInitDialog() override;
    BOOL DestroyWindow() override;

    static DWORD WatchStorageThread(LPVOID dialog);
    // A message box of the dialog's own: keys go to it while it is up.
    int ShowBox(const CString& text, int type);

protected:
    // A template that would not load leaves the start picture up under the message that ends
    // the program.
    bool ShowsStartPicture() const override { return !m_bSkinLoaded; }
    void PaintStartPicture(CDC& dc) override;
    void PaintOverSkin(CDC& dc) override;
    void OnTimer(UINT_PTR id);
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
    void OnActivate(UINT state, CWnd* other, BOOL minimized);
    LRESULT OnStorageChange(WPARAM wParam, LPARAM lParam);
    LRESULT OnOzKeyDown(WPARAM key, LPARAM lParam);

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
    void Open(CFileExplorer* pane);
    void Delete(CFileExplorer* pane, CFileExplorer* other);
    void Transfer(CFileExplorer* pane, CFileExplorer* other, bool move);
    void DoubleTap(CFileExplorer* pane);
    void SelectionChanged(CFileExplorer* pane);
    void DeleteControls();

    CSkinListBox* m_pLeftList = nullptr;
    CSkinListBox* m_pRightList = nullptr;
    CSkinSlider* m_pLeftSlider = nullptr;
    CSkinSlider* m_pRightSlider = nullptr;
    CCaptionLabel* m_pCaptions[4] = {};
    CFileExplorer* m_pLeft = nullptr;
    CFileExplorer* m_pRight = nullptr;
    HANDLE m_hWatcher = nullptr;
    BOOL m_bCapturePending = FALSE;
    BOOL m_bBusy = FALSE;
    BOOL m_bCancelCount = FALSE;
};
