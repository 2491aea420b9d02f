// The small exit button of the video input: a no-activate dialog in the bottom-right corner; any
// release on it closes the program as the back key does.
#pragma once

#include "ImageLoader.h"
#include "Velvix.h"
#include "ozafx.h"

inline constexpr UINT IDD_VIDEOIN_EXIT = 132;

class CVideoInExitDlg : public CDialog {
public:
    explicit CVideoInExitDlg(CWnd* parent = nullptr) : CDialog(IDD_VIDEOIN_EXIT, parent) {}
    ~CVideoInExitDlg() override;

    BOOL OnInitDialog() override;

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CVelvix* m_pSkin = nullptr;
    CImageLoader m_Normal;
    CImageLoader m_Pressed;
    BOOL m_bPressed = FALSE;
    BOOL m_bSkinLoaded = FALSE;
};
