// The extra menu: five further programs over the home menu, chosen by touch or by the keys.
#pragma once

#include "SkinMenuDlg.h"

inline constexpr UINT IDD_OZEXTRA_DIALOG = 129;

class COzExtraDlg : public CSkinMenuDlg {
public:
    explicit COzExtraDlg(CWnd* parent = nullptr);
    ~COzExtraDlg() override;

    BOOL OnInitDialog() override;

    // The program chosen (7..11), read once the dialog ended with 0.
    int m_nSelectApp = 0;

protected:
    void OnPaint();
    void OnDestroy();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnItem(UINT id);
    void OnCloseButton();
    LRESULT OnOzMain(WPARAM wParam, LPARAM lParam);

    void RunSelect(int item);
    void MoveSelect(bool up);
    void SetItemPicture(int item, bool selected);

    int m_nCurSelect = 0;

    DECLARE_MESSAGE_MAP()
};
