// The wallpaper command: the picture stretched to 800 × 480 into the shell's "custom.bmk".
#include "OzUtil.h"
#include "PhotoDialogs.h"
#include "PhotoState.h"
#include "RegisteredMessages.h"
#include "common.h"

namespace {

constexpr UINT_PTR TIMER_CLOSE_BOX = 100;
constexpr UINT kBusyNoticeMs = 1000;

// g_nOwnBoxes is raised only while the box is open, so the storage keys can tell this program's
// boxes from others; it drops again once the box returns.
int OwnMessageBox(const CString& text, int type, CWnd* parent)
{
    ++g_nOwnBoxes;
    const int answer = CMessageDlg::OzMessageBox(text, type, parent);
    --g_nOwnBoxes;
    return answer;
}

}  // namespace

void StoreWallpaper(CWnd* dialog, const CString& source, bool fromFullView)
{
    if (g_FileList.empty()) return;
    // Only IDOK goes on. From the page the question has no parent, and from the full view its
    // parent is the dialog.
    if (OwnMessageBox(u"배경으로 지정 하시겠습니까?", MSGBOX_QUESTION, fromFullView ? dialog : nullptr) != IDOK) return;
    // The timer is set on the calling dialog before the modal notice opens, because that notice
    // has no button.
    dialog->SetTimer(TIMER_CLOSE_BOX, kBusyNoticeMs, nullptr);
    // In the full view the audio latch is released while storing and taken again at the end,
    // whether storing succeeded or failed.
    if (fromFullView) CCommon::SetAudioOutputLatched(FALSE);
    OwnMessageBox(u"배경화면으로 저장중 입니다.\n\n 시거젝을 빼지 마십시요.", MSGBOX_INFO_NOBUTTON,
                  fromFullView ? dialog : nullptr);

    BOOL stored = FALSE;
    {
        CWaitCurserDlg wait(dialog);
        wait.Create(IDD_WAITCURSERDLG, dialog);
        // The user's picture keeps its attributes: storing a wallpaper changes nothing of it.
        CImageLoader picture;
        picture.Init(dialog->m_hWnd);
        // SaveBmp runs only after the source loaded, and it writes the picture stretched to 800 ×
        // 480 into the shell's wallpaper file.
        stored = picture.LoadFile(source) && picture.SaveBmp(kWallpaperFile, 800, 480, 2);
        if (wait.m_hWnd) wait.DestroyWindow();
    }
    if (stored) {
        // The same 3 is stored in the setting and passed as the shell message's wParam.
        const DWORD wallpaper = 3;
        // Spelled as the settings program spells its section.
        CCommon::WriteSetting(SETTING_SETUP_SCREENSAVER.In(SETTINGS_SECTION_SETUP_MIXED_CASE), 4, &wallpaper);
        PostToShell(WM_OZ_SCREENSAVER_UPDATE, 3, 0);
    } else {
        // The failure box has no parent in either variant.
        OwnMessageBox(u"복사중 오류가 발생했습니다.\nSD Card Lock이나 용량이 충분한지\n확인해주십시오.",
                      MSGBOX_CRITICAL, nullptr);
    }
    if (fromFullView) CCommon::SetAudioOutputLatched(TRUE);
}
