// The reader's option dialog ("option", 132) and colour dialog ("colorselect", 133).
#pragma once

#include <array>
#include <memory>

#include "ReaderRules.h"
#include "Velvix.h"
#include "ozafx.h"

// The two dialog template IDs that the constructors pass to CDialog.
inline constexpr UINT IDD_TEXT_OPTION = 132;
inline constexpr UINT IDD_TEXT_COLOR = 133;

class COptionDlg : public CDialog {
public:
    explicit COptionDlg(CWnd* parent = nullptr);
    ~COptionDlg() override;

    BOOL OnInitDialog() override;
    void SaveSettings();

    // The horizontal margin without the inset. OnOption derives it as the view's left margin minus
    // kMarginInset.
    int m_wMargin = 0;
    // The vertical margin without the inset, taken from the view's top margin in the same way.
    int m_hMargin = 0;
    // Set in OnInitDialog and cleared by the first OnPaint, which syncs the margins from the
    // sliders.
    BOOL m_bFirstPaint = FALSE;
    CVelvix* m_pSkin = nullptr;
    COLORREF m_crText = 0xFFFFFF;
    COLORREF m_crBack = 0;
    // Both slider pointers are refreshed by DrawMargins on every paint.
    CSkinSlider* m_pHSlider = nullptr;
    CSkinSlider* m_pVSlider = nullptr;
    // The six presets, handed to ColorSelectDlg by PickColour and returned to the main window on
    // IDOK.
    oz::text::Presets m_PresetColor = oz::text::kDefaultPresets;
    // The mouse handlers forward to the skin only while this is set.
    BOOL m_bSkinLoaded = FALSE;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnDestroy();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    LRESULT OnOzKeyDown(WPARAM key, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    void OnBtnOK();
    void DrawMargins();
    // A margin value changed by its button: edit, number and slider follow.
    void SetMargin(bool vertical, int value);
    void OnHSliderChangePos();
    void OnVSliderChangePos();
    CRect CustomRect(UINT id);
    void DrawNumber(UINT custom, int value);
    // Runs the colour dialog on one of the two colours.
    void PickColour(COLORREF& colour);
};

class ColorSelectDlg : public CDialog {
public:
    explicit ColorSelectDlg(CWnd* parent = nullptr);
    ~ColorSelectDlg() override;

    BOOL OnInitDialog() override;
    void LoadRegistry();
    void SaveRegistry();

    CEdit m_editBlue, m_editGreen, m_editRed;
    // The channels, each 0..255, filled from the edits by DoDataExchange.
    int m_nRed = 0, m_nGreen = 0, m_nBlue = 0;
    CVelvix* m_pSkin = nullptr;
    // [0..5] the presets, [6] the current colour, [7] the selected slot.
    std::array<uint32_t, 8> m_Color{};
    // The off-screen target that OnPaint composes into before a single copy to the screen.
    CBitmap m_Bitmap;
    CFont m_Font;
    // Gates the EN_CHANGE handling in OnCommand and the mouse forwarding.
    BOOL m_bSkinLoaded = FALSE;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnDestroy();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    LRESULT OnOzKeyDown(WPARAM key, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    void OnEditChange();
    void ShowChannels(uint32_t colour);
    void StepChannel(UINT editId, int& value, bool up);
};
