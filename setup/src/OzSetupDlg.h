// The settings program's dialog: five pages of the settings table, one at a time; the arrows step
// a row, the table's rules write, apply and announce it.
#pragma once

#include <array>
#include <memory>

#include "AppDialog.h"
#include "SettingItem.h"
#include "SettingTable.h"

inline constexpr UINT IDD_OZSETUP_DIALOG = 102;

class CProgressDlg;

class CAppSkin : public CVelvix {
public:
    explicit CAppSkin(CWnd* host) : CVelvix(host) {}

protected:
    CSkinCustom* CreateCustom(UINT type) override;
};

class COzSetupDlg : public CAppDialog {
public:
    explicit COzSetupDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The background alone at the first paint, which starts the load of the skin.
    bool ShowsStartPicture() const override { return m_bFirstPaint != FALSE; }
    void PaintStartPicture(CDC& dc) override;
    void PaintOverSkin(CDC& dc) override;
    void OnTimer(UINT_PTR id);
    void OnDestroy();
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

    ozsetup::SettingTable m_Table;
    std::array<CSettingItem*, 10> m_pItems{};
    int m_nPage = 0;
    int m_nRow = 0;
    int m_nIndex = 0;
    BOOL m_bFirstPaint = TRUE;
    std::array<int, 2> m_nServiceCount{};
    std::array<BOOL, 2> m_bServiceArmed{};
};
