// The settings program's dialog: five pages of the settings table, one at a time; the arrows step
// a row, the table's rules write, apply and announce it.
#pragma once

#include <array>
#include <memory>

#include "ImageLoader.h"
#include "SettingItem.h"
#include "SettingTable.h"
#include "TaskBar.h"
#include "Velvix.h"
#include "ozafx.h"

inline constexpr UINT IDD_OZSETUP_DIALOG = 102;

class CProgressDlg;

// Sends to the shell's window "OzMain" when it exists.
void SendToShell(UINT message, WPARAM wParam, LPARAM lParam);

class CAppSkin : public CVelvix {
public:
    explicit CAppSkin(CWnd* host) : CVelvix(host) {}

protected:
    CSkinCustom* CreateCustom(UINT type) override;
};

class COzSetupDlg : public CDialog {
public:
    explicit COzSetupDlg(CWnd* parent = nullptr);
    ~COzSetupDlg() override;

    BOOL OnInitDialog() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    LRESULT OnKeyDown(WPARAM key, LPARAM lParam);
    LRESULT OnAudioUpdate(WPARAM wParam, LPARAM lParam);
    LRESULT OnLcdBrightUpdate(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    bool LoadSkin();
    void LayoutPage();
    void ShowValue(int row, int index);
    void PrevValue(int row);
    void NextValue(int row);
    void Step(int row, int index);
    void ServicePress(int button);
    void ServiceExit();
    static BOOL Execute(LPCTSTR file);

    CAppSkin* m_pSkin = nullptr;
    CTaskBar m_TaskBar;
    CImageLoader m_Background;
    ozsetup::SettingTable m_Table;
    std::array<CSettingItem*, 10> m_pItems{};
    int m_nPage = 0;
    int m_nRow = 0;
    int m_nIndex = 0;
    BOOL m_bFirstPaint = TRUE;
    BOOL m_bSkinLoaded = FALSE;
    std::array<int, 2> m_nServiceCount{};
    std::array<BOOL, 2> m_bServiceArmed{};
};
