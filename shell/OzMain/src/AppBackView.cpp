// The rear view: who shows the camera when the gear engages, and who learns that it ended.
#include "AppManager.h"
#include "AppVocabulary.h"
#include "OzMainDlg.h"
#include "RegisteredMessages.h"
#include "ShellLink.h"
#include "common.h"

using namespace ozmain;

namespace {

constexpr UINT kClosingRetryMs = 100;
constexpr UINT kDmbRetryMs = 500;
// A program that never completes its close, or an OzDMB that never makes its window, would hold
// the camera back for ever: past these the shell decides without them.
constexpr DWORD kClosingWaitMs = 3000;
constexpr DWORD kDmbWaitMs = 10000;
constexpr DWORD kChooserWaitMs = 1000;

void TellToYield(HWND window, int lParam)
{
    BoundedSend(window, WM_OZ_KEYDOWN, OZKEY_BACKVIEW_ON, static_cast<LPARAM>(lParam));
}

}  // namespace

void CAppManager::OnBackView()
{
    COzMainDlg* dialog = Dialog();
    BoundedSend(FindAppWindow(APP_RUN), WM_OZ_M_RUN_SHOW, 0, 1);
    const DWORD now = ::GetTickCount();
    if (!m_bBackViewWaiting) m_dwBackViewWait = now;
    const DWORD waited = now - m_dwBackViewWait;
    if (dialog->m_bAppCloseStart && waited < kClosingWaitMs) {
        m_bBackViewWaiting = TRUE;
        dialog->SetTimer(TIMER_BACKVIEW_CLOSING, kClosingRetryMs);
        return;
    }
    const HWND vovi = FindAppWindow(APP_DMB);
    if (m_bDMBRecoveryOn && waited < kDmbWaitMs) {
        if (!vovi) {
            m_bBackViewWaiting = TRUE;
            dialog->SetTimer(TIMER_BACKVIEW_DMB, kDmbRetryMs);
            return;
        }
        m_bBackViewWaiting = FALSE;
        m_nBackViewCloseApp = APP_DMB;
        TellToYield(vovi, GetTopApp());
        return;
    }
    m_bBackViewWaiting = FALSE;
    if (const HWND videoIn = FindAppWindow(APP_VIDEOIN)) {
        m_nBackViewCloseApp = APP_VIDEOIN;
        TellToYield(videoIn, GetTopApp());
    } else if (vovi) {
        m_nBackViewCloseApp = APP_DMB;
        TellToYield(vovi, GetTopApp());
    } else if (const HWND video = FindAppWindow(APP_VIDEO)) {
        if (const HWND chooser = FindNamedWindow(kDirSelectWindowName)) {
            BoundedSend(chooser, WM_CLOSE, 0, 0);
            const DWORD start = ::GetTickCount();
            while (::IsWindow(chooser) && ::GetTickCount() - start < kChooserWaitMs) ::Sleep(10);
        }
        m_nBackViewCloseApp = APP_VIDEO;
        TellToYield(video, 0);
    } else if (const HWND audio = FindAppWindow(APP_AUDIO)) {
        m_nBackViewCloseApp = APP_AUDIO;
        TellToYield(audio, 0);
    } else {
        m_nBackViewCloseApp = -1;
        StartApp(APP_VIDEOIN, CString(kArgBackView));
    }
}

void CAppManager::OffBackView()
{
    COzMainDlg* dialog = Dialog();
    dialog->KillTimer(TIMER_BACKVIEW_DMB);
    // A decision still waiting would bring the camera after the gear went off.
    dialog->KillTimer(TIMER_BACKVIEW_CLOSING);
    m_bBackViewWaiting = FALSE;
    if (m_nBackViewCloseApp == APP_DMB) BoundedSend(FindAppWindow(APP_DMB), WM_OZ_KEYDOWN, OZKEY_BACKVIEW_YIELDED, 0);
    BoundedBroadcast(WM_OZ_KEYDOWN, OZKEY_BACKVIEW_OFF, 0);
}
