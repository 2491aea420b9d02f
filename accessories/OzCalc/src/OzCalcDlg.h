// The calculator's main dialog: the skinned key pad, its two displays and the task bar. The key
// rules live in CCalcKeypad; the dialog hands each key there and shows what it says.
#pragma once

#include "CalcDisplay.h"
#include "CalcKeypad.h"
#include "TaskBar.h"
#include "Velvix.h"
#include "ozafx.h"

inline constexpr UINT IDD_OZCALC_DIALOG = 102;

// Sends to the shell's window "OzMain" when it exists.
void SendToShell(UINT message, WPARAM wParam, LPARAM lParam);

class COzCalcDlg : public CDialog {
public:
    explicit COzCalcDlg(CWnd* parent = nullptr);
    ~COzCalcDlg() override;

    BOOL OnInitDialog() override;
    BOOL DestroyWindow() override;

    const CCalcKeypad& Keypad() const { return m_Keypad; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnTimer(UINT_PTR id);
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    LRESULT OnOzMain(WPARAM key, LPARAM lParam);
    LRESULT OnAudioUpdate(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    BOOL LoadSkin();
    void DeleteControls();
    void ShowKeypad();
    void PlaceDisplay(CCalcDisplay* display, UINT id, CDC* dc);

    BOOL m_bSkinLoaded = FALSE;
    CVelvix* m_pSkin = nullptr;
    CCalcDisplay* m_pDisplay = nullptr;
    CCalcDisplay* m_pMemoryMark = nullptr;
    BOOL m_bPlaceDisplays = FALSE;
    CCalcKeypad m_Keypad;
    CTaskBar m_TaskBar;
    bool m_bClosingReported = false;
};
