// The launcher bar: four program slots a page, paged by 100 and 105, moved by the up and down
// keys, with a marker over each running program and the button that opens the popup.
#pragma once

#include <array>
#include <vector>

#include "LauncherRules.h"
#include "LcdControlDlg.h"
#include "MsgPopupWnd.h"

class CVelvix;
class CSkinButton;

class CLauncherWnd : public CMsgPopupWnd {
public:
    CLauncherWnd();
    ~CLauncherWnd() override;

    // What the popup asks of the bar.
    void NotifyHidden();
    void ReloadAppState();
    void HideIfAutoHide();

protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnPaint();
    void OnDestroy();
    void OnTimer(UINT_PTR id);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnPageBack();
    void OnPageForward();
    void OnSlot(UINT id);
    void OnPopupButton();
    LRESULT OnRunShow(WPARAM wParam, LPARAM lParam);
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam);

    void LayoutPage(launcher::PageMode mode);
    void ShowSelection();
    void MoveSelection(bool down);
    void TurnPage(launcher::PageMode mode);
    void RestartHideTimer(bool forced);
    void RequestRun(const CString& windowName);
    void ShowPopup(int x, int y);
    void ShowBar();
    void HideBarAndPopup();
    void SetSlotPictures(int slot, int program, bool selected);

    CVelvix* m_pSkin = nullptr;
    BOOL m_bCreated = FALSE;
    CLcdControlDlg m_LcdDlg;
    BOOL m_bAutoHide = FALSE;
    int m_nTop = 0;
    launcher::Selection m_Selection;
    std::vector<int> m_AppList;
    std::array<CString, launcher::kSlots> m_strSlotNames;
    std::array<CSkinButton*, launcher::kSlots> m_pMarkers{};

    DECLARE_MESSAGE_MAP()
};
