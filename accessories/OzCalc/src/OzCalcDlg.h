// The calculator's main dialog: the skinned key pad, its two displays and the task bar. The key
// rules live in CCalcKeypad; the dialog hands each key there and shows what it says.
#pragma once

#include "AppDialog.h"
#include "CalcDisplay.h"
#include "CalcKeypad.h"

inline constexpr UINT IDD_OZCALC_DIALOG = 102;
inline constexpr UINT IDR_MAINFRAME = 128;

class COzCalcDlg : public CAppDialog {
public:
    explicit COzCalcDlg(CWnd* parent = nullptr);
    ~COzCalcDlg() override;

    BOOL OnInitDialog() override;
    BOOL DestroyWindow() override;

    const CCalcKeypad& Keypad() const { return m_Keypad; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void PaintStartPicture(CDC& dc) override;
    void PaintOverSkin(CDC& dc) override;
    void OnTimer(UINT_PTR id);
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
    LRESULT OnOzMain(WPARAM key, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    BOOL LoadSkin();
    void DeleteControls();
    void ShowKeypad();
    void PlaceDisplay(CCalcDisplay* display, UINT id, CDC* dc);

    HICON m_hIcon = nullptr;
    CCalcDisplay* m_pDisplay = nullptr;
    CCalcDisplay* m_pMemoryMark = nullptr;
    BOOL m_bPlaceDisplays = FALSE;
    CCalcKeypad m_Keypad;
    bool m_bClosingReported = false;
};
