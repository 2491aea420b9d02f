// The slide show "SlideDlg": the list's pictures one after another over the whole screen.
#include "AppVocabulary.h"
#include "OzUtil.h"
#include "PhotoDialogs.h"
#include "PhotoState.h"
#include "RegisteredMessages.h"
#include "common.h"

namespace {

// The template makes a borderless popup over the whole 800 × 480 screen, titled with the slide
// show's window name, the name OnDestroy later looks for with FindWindow.
const AfxDialogTemplates g_slideTemplates{
    {IDD_SLIDEDLG, WS_POPUP, 0, 0, 0, 800, 480, kSlideShowWindowName, nullptr, 0, {}},
};

constexpr LPCTSTR kSkinPath = u"\\NAND Flash\\skin\\OzPhoto\\OzPhotSlidShow.TPL";
constexpr UINT_PTR TIMER_SLIDE = 1;

}  // namespace

BEGIN_MESSAGE_MAP(CSlideDlg, CAppDialog)
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_REGISTERED_MESSAGE(WM_OZ_KEYDOWN, OnOzKeyDown)
END_MESSAGE_MAP()

BOOL CSlideDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(kSlideShowWindowName);
    // The wait notice is a local window, so every return below destroys it before the dialog goes
    // on.
    CWaitCurserDlg wait(this);
    wait.Create(IDD_WAITCURSERDLG, this);
    LoadSkin(new CAppSkin(this, CAppSkin::Kind::Slide), kSkinPath);
    // Without an image control as custom control 101 there is nothing to show slides in, and
    // initialisation stops with -1.
    m_pImageCtl = dynamic_cast<CImageCtl*>(m_pSkin->GetCustom(101));
    if (!m_pImageCtl) {
        if (wait.m_hWnd) wait.DestroyWindow();
        return -1;
    }
    SetWindowPos(&CWnd::wndTopMost, 0, 0, 800, 480, SWP_SHOWWINDOW);
    // The count is read once here, and OnTimer steps only over this count.
    m_nCount = FileCount();
    // With an empty list no slide is loaded, and OnTimer does nothing while the count is 0.
    if (m_nCount > 0) ShowSlide();
    LoadSlideTime();
    if (wait.m_hWnd) wait.DestroyWindow();
    return TRUE;
}

void CSlideDlg::ShowSlide()
{
    // A file that fails to load shows the big placeholder picture instead, so the show goes on to
    // the next slide.
    if (!m_pImageCtl->LoadImage(FileAt(m_nIndex), FALSE)) m_pImageCtl->LoadImage(kBigImage, FALSE);
    m_pImageCtl->Invalidate(TRUE);
}

void CSlideDlg::LoadSlideTime()
{
    DWORD seconds = 0;
    // SlideInterval turns a missing value or anything below 1 into 1000 ms; a stored 5 gives 5000
    // ms and m_nSlideTime 5.
    const BOOL found = CCommon::ReadSetting(SETTING_PHOTO_SLIDE_TIME, 4, &seconds);
    const UINT interval = photo::SlideInterval(found, seconds);
    m_nSlideTime = static_cast<int>(interval / 1000);
    // Killing the timer first restarts it, so a reload through WM_SLIDE_RELOAD_TIME starts a whole
    // new interval.
    KillTimer(TIMER_SLIDE);
    SetTimer(TIMER_SLIDE, interval, nullptr);
}

LRESULT CSlideDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The reload is caught before the base window procedure, which still receives the message.
    if (message == WM_SLIDE_RELOAD_TIME) LoadSlideTime();
    return CAppDialog::WindowProc(message, wParam, lParam);
}

void CSlideDlg::OnTimer(UINT_PTR)
{
    if (m_nCount != 0) {
        // NextSlide wraps around: with 3 files, index 2 goes back to 0.
        m_nIndex = photo::NextSlide(m_nIndex, m_nCount);
        ShowSlide();
    }
}

LRESULT CSlideDlg::OnOzKeyDown(WPARAM key, LPARAM)
{
    if (key == OZKEY_OK || key == OZKEY_BACK || key == OZKEY_SD_OUT) EndDialog(IDOK);
    return 0;
}

void CSlideDlg::OnLButtonDown(UINT flags, CPoint point)
{
    CAppDialog::OnLButtonDown(flags, point);
    EndDialog(IDOK);
}

void CSlideDlg::OnDestroy()
{
    CDialog::OnDestroy();
    // Another window with the slide show's name is asked to close as well.
    if (const HWND again = ::FindWindow(nullptr, kSlideShowWindowName); again && again != m_hWnd)
        ::PostMessage(again, WM_CLOSE, 0, 0);
    DeleteSkin();
}
