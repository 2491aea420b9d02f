#include "SkinMenuDlg.h"

#include "Velvix.h"

BEGIN_MESSAGE_MAP(CSkinMenuDlg, CDialog)
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

void CSkinMenuDlg::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_bSkinLoaded) m_pSkin->OnLButtonUp(point);
    CDialog::OnLButtonUp(flags, point);
}

void CSkinMenuDlg::OnMouseMove(UINT flags, CPoint point)
{
    if (m_bSkinLoaded) m_pSkin->OnMouseMove(point);
    CDialog::OnMouseMove(flags, point);
}

void CSkinMenuDlg::SetButtonPicture(UINT button, LPCTSTR picture, bool disabledToo)
{
    CSkinButton* control = m_pSkin ? m_pSkin->GetButton(button) : nullptr;
    if (!control) return;
    const CString path(picture);
    std::u16string& normal = m_normalPictures[button];
    // A start from the menu sets both looks just after the tap has set the normal one from the
    // same file: reading it a second time would hold the start up for nothing.
    if (!disabledToo || normal != picture) control->SetSkinBitmap(path, 0);
    normal = picture;
    if (disabledToo) control->SetSkinBitmap(path, 2);
    control->RedrawWindow();
}
