// The recovery after a restart: the programs that ran before (or the set the settings program
// chose) start one after another, each when the one before reports it has loaded.
#include "AppManager.h"
#include "OzMainDlg.h"
#include "RegisteredMessages.h"
#include "ShellLink.h"
#include "ShellRules.h"
#include "common.h"

using namespace ozmain;

namespace {

// A restored program that never reports its load holds the chain no longer than the shell
// waits for the navigation program's.
constexpr UINT kRecoveryLoadLimitMs = 13000;
constexpr UINT kCameraRetryMs = 500;
constexpr UINT kDmbDelayMs = 5000;

}  // namespace

BOOL CAppManager::LoadAppState()
{
    DWORD startMode = 0;
    CCommon::ReadSetting(SETTING_SETUP_START_MODE, 4, &startMode);
    WCHAR stored[512] = u"0;";
    if (startMode == kStartModeStored) CCommon::ReadSetting(SETTING_MAIN_APPSTATE, 1, stored);
    m_RecoveryList = RecoveryList(startMode, stored);
    m_nRecoveryIndex = 0;
    if (!m_RecoveryList.empty() && m_RecoveryList.front() == APP_NAVI && !FileExists(AppExePath(APP_NAVI)))
        m_nRecoveryIndex = 1;
    m_bRecovery = m_nRecoveryIndex < m_RecoveryList.size();
    return m_bRecovery;
}

void CAppManager::NextRecoveryApp()
{
    if (!m_bRecovery) return;
    COzMainDlg* dialog = Dialog();
    dialog->KillTimer(TIMER_RECOVERY_LOAD);
    if (CCommon::GetVIPStatus()) {
        dialog->SetTimer(TIMER_RECOVERY_CAMERA, kCameraRetryMs);
        return;
    }
    m_bDMBRecoveryOn = FALSE;
    // An entry that starts nothing (its file is missing, or multi mode keeps it back) would
    // wait for a load report that never comes: the chain goes straight on to the next.
    while (m_nRecoveryIndex < m_RecoveryList.size()) {
        const int id = m_RecoveryList[m_nRecoveryIndex++];
        if (id == APP_DMB) m_bDMBRecoveryOn = TRUE;
        if (!FileExists(AppExePath(id))) {
            m_bDMBRecoveryOn = FALSE;
            continue;
        }
        ExeRecoveryApp(id);
        if (id == APP_DMB || id == APP_NAVI) return;  // timers 17003 and 1000 bound these
        if (id >= APP_AUDIO && dialog->m_bMultiMode) continue;
        dialog->SetTimer(TIMER_RECOVERY_LOAD, kRecoveryLoadLimitMs);
        return;
    }
    m_bRecovery = FALSE;
    m_nRecoveryIndex = 0;
}

void CAppManager::ExeRecoveryApp(int id)
{
    const std::u16string path = AppExePath(id);
    if (!FileExists(path)) return;
    COzMainDlg* dialog = Dialog();
    if (id == APP_NAVI) {
        m_bNaviLoading = TRUE;
        ::SendMessage(dialog->GetSafeHwnd(), WM_OZ_APP_EXECUTE, APP_NAVI, 1);
        BoundedBroadcast(NAVI_MESSAGE, NAVI_LOAD_START, 0);
    }
    if (id >= APP_AUDIO && dialog->m_bMultiMode) return;
    if (id == APP_VIDEOIN)
        Execute(path.c_str(), kArgRecovery);
    else if (id == APP_DMB)
        dialog->SetTimer(TIMER_RECOVERY_DMB, kDmbDelayMs);
    else
        Execute(path.c_str(), nullptr);
}
