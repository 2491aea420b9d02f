// A menu drawn by a skin, as the home menu and the extra menu are: the skin takes the touches
// once it is loaded (it turns a release on a button into the button's command and a long press
// into dragging), and a button changes its look by its picture.
#pragma once

#include <map>
#include <string>

#include "ozafx.h"

class CVelvix;

class CSkinMenuDlg : public CDialog {
public:
    using CDialog::CDialog;

    CVelvix* m_pSkin = nullptr;
    BOOL m_bSkinLoaded = FALSE;

protected:
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    // The button's normal look (and its disabled one too, when asked), redrawn at once. The
    // normal look is read from its file on every call that sets it alone; with the disabled one
    // it is read again only when the button's last normal picture was another.
    void SetButtonPicture(UINT button, LPCTSTR picture, bool disabledToo = false);

    DECLARE_MESSAGE_MAP()

private:
    // The normal picture each button was last given here.
    std::map<UINT, std::u16string> m_normalPictures;
};
