#include "AppManager.h"

#include <algorithm>

#include "AppVocabulary.h"
#include "OzMainDlg.h"
#include "RegisteredMessages.h"
#include "ShellLink.h"
#include "ShellRules.h"
#include "Velvix.h"
#include "common.h"

using namespace ozmain;

namespace {

// A program asked to close that has neither closed nor gone by then is passed over.
constexpr DWORD kCloseLimitMs = 10000;
constexpr UINT kCloseWatchMs = 500;
constexpr UINT kPipFrontDelayMs = 300;
// A launcher bar just started has its window by then.
constexpr DWORD kLauncherStartMs = 500;
// "OZ:MSG:M_RUN_SHOW": the bar and its popup leave the screen.
constexpr LPARAM kRunShowHide = 1;

void PlaceWindow(HWND window, HWND where)
{
    if (window) ::SetWindowPos(window, where, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

void ShowInFront(HWND window)
{
    if (!window) return;
    ::ShowWindow(window, SW_SHOW);
    ::SetForegroundWindow(window);
}

}  // namespace

CAppManager::CAppManager() { m_AppStack.push_back(APP_MAIN); }

CAppManager::~CAppManager() = default;

COzMainDlg* CAppManager::Dialog() const { return ShellDialog(); }

int CAppManager::AddApp(int id)
{
    DropVanishedApps();
    if (id == APP_MAIN) {  // the shell is the bottom and stays there
        OrderApp();
        SaveAppState();
        return GetAppCount();
    }
    const auto it = std::find(m_AppStack.begin(), m_AppStack.end(), id);
    if (it != m_AppStack.end()) m_AppStack.erase(it);
    m_AppStack.push_back(id);
    OrderApp();
    if (id == APP_NAVI && FindAppWindow(APP_VIDEO))
        CCommon::SetDisplayDeviceEnable(3, 0, 1);
    else if (id == APP_DMB || id == APP_VIDEO || id == APP_VIDEOIN)
        CCommon::SetDisplayDeviceEnable(3, 1, 1);
    SaveAppState();
    return GetAppCount();
}

int CAppManager::RemoveApp(int id)
{
    if (id != APP_MAIN) {
        const auto it = std::find(m_AppStack.begin(), m_AppStack.end(), id);
        if (it != m_AppStack.end()) m_AppStack.erase(it);
    }
    if (id == APP_NAVI) m_bNaviLoading = FALSE;
    DropVanishedApps();
    OrderApp();
    SaveAppState();
    return GetAppCount();
}

int CAppManager::GetTopApp() const { return m_AppStack.empty() ? -1 : m_AppStack.back(); }

int CAppManager::GetPrevApp() const { return m_AppStack.size() < 2 ? -1 : m_AppStack[m_AppStack.size() - 2]; }

int CAppManager::GetAppAt(int position) const
{
    return position >= 0 && position < GetAppCount() ? m_AppStack[static_cast<size_t>(position)] : -1;
}

int CAppManager::GetAppCount() const { return static_cast<int>(m_AppStack.size()); }

void CAppManager::SaveAppState()
{
    const std::u16string text = WriteAppState(m_AppStack);
    CCommon::WriteSetting(SETTING_MAIN_APPSTATE, 1, text.c_str());
}

std::vector<int> CAppManager::VanishedApps() const
{
    std::vector<int> gone;
    for (size_t i = 1; i < m_AppStack.size(); ++i) {
        const int id = m_AppStack[i];
        // The navigation program is stacked before its window exists; its load report decides.
        if ((id == APP_NAVI && m_bNaviLoading) || FindAppWindow(id)) continue;
        gone.push_back(id);
    }
    return gone;
}

BOOL CAppManager::DropVanishedApps()
{
    const std::vector<int> gone = VanishedApps();
    for (const int id : gone) m_AppStack.erase(std::find(m_AppStack.begin(), m_AppStack.end(), id));
    return !gone.empty();
}

void CAppManager::OnNaviLoadDue()
{
    m_bNaviLoading = FALSE;
    if (!FindAppWindow(APP_NAVI) && std::find(m_AppStack.begin(), m_AppStack.end(), APP_NAVI) != m_AppStack.end())
        ::SendMessage(Dialog()->GetSafeHwnd(), WM_OZ_APP_EXIT, APP_NAVI, 0);
}

void CAppManager::ClosePopupWindows()
{
    for (const LPCTSTR name : {kMessageBoxWindowName, kPlayListWindowName, kDirSelectWindowName, kColorSelectWindowName,
                               kTextOptionWindowName})
        if (const HWND window = FindNamedWindow(name)) ::PostMessage(window, WM_CLOSE, 0, 0);
}

void CAppManager::RunApp(int id, const CString& args)
{
    if (!IsRunnableApp(id)) return;
    // A program of the unit at work; a box of that title from anywhere else holds nothing up.
    if (FindUnitWindow(kProgressWindowName)) return;
    ClosePopupWindows();
    std::vector<int> list;
    CollectConflicts(id, list);
    BeginRun(list, id, args);
}

void CAppManager::CollectConflicts(int id, std::vector<int>& list) const
{
    list.clear();
    for (const int other : ConflictRow(id))
        if (FindAppWindow(other)) list.push_back(other);
}

void CAppManager::BeginRun(const std::vector<int>& list, int id, const CString& args)
{
    if (list.empty()) {
        m_bRunPending = FALSE;
        m_nClosingApp = -1;
        if (id != APP_MAIN) StartApp(id, args);
        return;
    }
    m_CloseList = list;
    m_nCloseIndex = 0;
    m_strPendingArgs = args;
    m_nPendingApp = id;
    m_bRunPending = TRUE;
    CloseNextConflict();
}

// One step per call: a close request, or the self-sent completion of a program that is already
// gone (whose own call takes the next step), or the pending start. Each frame returns after its
// step, so no frame acts on an index that a nested one has moved on.
void CAppManager::CloseNextConflict()
{
    if (!m_bRunPending) return;
    m_nClosingApp = -1;
    COzMainDlg* dialog = Dialog();
    if (m_nCloseIndex < m_CloseList.size()) {
        const int id = m_CloseList[m_nCloseIndex++];
        const HWND window = FindAppWindow(id);
        if (!window) {
            ::SendMessage(dialog->GetSafeHwnd(), WM_OZ_M_CLOSE_COMPLETE, 0, 0);
            return;
        }
        m_nClosingApp = id;
        m_dwCloseAsked = ::GetTickCount();
        dialog->SetTimer(TIMER_CLOSE_WATCH, kCloseWatchMs);
        if (id == APP_NAVI) {
            SendNaviKey(NAVIKEYCODE_CLOSE);
        } else {
            if (FindNamedWindow(kMessageBoxWindowName)) ::Sleep(500);
            ::PostMessage(window, WM_CLOSE, 0, 0);
        }
        return;
    }
    dialog->KillTimer(TIMER_CLOSE_WATCH);
    const int pending = m_nPendingApp;
    const CString args = m_strPendingArgs;
    m_nCloseIndex = 0;
    m_bRunPending = FALSE;
    m_nPendingApp = APP_MAIN;
    if (pending != APP_MAIN) StartApp(pending, args);
}

void CAppManager::CheckClosing()
{
    if (!m_bRunPending || m_nClosingApp < 0) {
        Dialog()->KillTimer(TIMER_CLOSE_WATCH);
        return;
    }
    // Gone without its completion (killed mid-close), or still there long past the limit: the
    // sequence goes on as the next completion would move it.
    if (!FindAppWindow(m_nClosingApp) || ::GetTickCount() - m_dwCloseAsked >= kCloseLimitMs) CloseNextConflict();
}

void CAppManager::StartApp(int id, const CString& args)
{
    const std::u16string path = AppExePath(id);
    if (!FileExists(path)) return;
    COzMainDlg* dialog = Dialog();
    if (id == APP_NAVI) {
        for (AppId other = APP_NAVI; other <= APP_CALC; ++other) PlaceWindow(FindAppWindow(other), HWND_NOTOPMOST);
        const bool loaded = FindAppWindow(APP_NAVI) != nullptr;
        if (!loaded) m_bNaviLoading = TRUE;
        ::SendMessage(dialog->GetSafeHwnd(), WM_OZ_APP_EXECUTE, APP_NAVI, 1);
        if (!loaded) BoundedBroadcast(NAVI_MESSAGE, NAVI_LOAD_START, 0);
    }
    if (dialog->m_pSkin) dialog->m_pSkin->SaveButtonPosition(CString(kMenuTemplate));
    // OzDMB takes the receiver over: the TPEG window lets it go first and stops its own rescan
    // and retry timers, which would otherwise scan and retune behind the picture.
    if (id == APP_DMB && !FindAppWindow(APP_DMB))
        BoundedSend(FindNamedWindow(kTpegShellName), WM_OZ_M_TPEG_COMMAND, TPEG_COMMAND_END, 0);
    Execute(path.c_str(), args.IsEmpty() ? nullptr : args.GetString());
}

void CAppManager::RivorReExe()
{
    const std::u16string navi = AppExePath(APP_NAVI);
    if (!FileExists(navi)) {
        BoundedBroadcast(NAVI_MESSAGE, NAVI_EXIT, 0);
        return;
    }
    if (!FindAppWindow(APP_RUN)) {
        Execute(AppExePath(APP_RUN).c_str(), u"");
        ::Sleep(kLauncherStartMs);
    }
    BoundedSend(FindAppWindow(APP_RUN), ::RegisterWindowMessage(OZMSG_M_RUN_SHOW), 0, kRunShowHide);
    BoundedBroadcast(NAVI_MESSAGE, NAVI_LOAD_START, 0);
    Execute(navi.c_str(), nullptr);
}

void CAppManager::OnPipFront()
{
    // Only for the arrangement the delay was for: a change meanwhile made its own.
    const HWND dmb = FindAppWindow(APP_DMB);
    const int mode = GetPipMode(APP_DMB);
    if (GetTopApp() != APP_DMB || !dmb || !IsPipMode(mode)) return;
    if (Dialog()->m_bMultiMode && mode == 5) {
        PlaceWindow(dmb, HWND_TOPMOST);
        ::SetForegroundWindow(dmb);
    } else if (mode == 2) {
        PlaceWindow(dmb, HWND_NOTOPMOST);
        ::SetForegroundWindow(dmb);
    }
}

int CAppManager::GetPipMode(int id) const
{
    if (id == APP_NAVI) return 1;
    if (id == APP_PHOTO) return Dialog()->m_bPhotoFull ? 1 : 0;
    DWORD value = 0;
    if (const PipSettings* pip = PipSettingsOf(id)) CCommon::ReadSetting(pip->mode, 4, &value);
    return static_cast<int>(value);
}

void CAppManager::OrderApp()
{
    COzMainDlg* dialog = Dialog();
    // Asked once for the whole ordering: a program's start waits on it, and nothing here makes
    // or ends a window.
    const HWND dmb = FindAppWindow(APP_DMB);
    const bool dmbExists = dmb != nullptr;
    const auto naviIt = [this] { return std::find(m_AppStack.begin(), m_AppStack.end(), APP_NAVI); };
    // The picture-in-picture program always ends above the navigation program.
    if (dmbExists) {
        for (size_t i = 1; i < m_AppStack.size(); ++i) {
            const int id = m_AppStack[i];
            if ((id != APP_DMB && id != APP_VIDEOIN) || !IsPipMode(GetPipMode(id))) continue;
            if (GetTopApp() == APP_NAVI) {
                m_AppStack.erase(m_AppStack.begin() + static_cast<std::ptrdiff_t>(i));
                m_AppStack.push_back(id);
                break;
            }
            if (GetTopApp() == id && naviIt() != m_AppStack.end()) {
                m_AppStack.erase(naviIt());
                m_AppStack.insert(m_AppStack.end() - 1, APP_NAVI);
                break;
            }
        }
    }
    const int top = GetTopApp();
    size_t visible = 1;
    if (dmbExists && IsPipMode(GetPipMode(top))) {
        m_bNaviVisible = TRUE;
        visible = 2;
    } else {
        m_bNaviVisible = top == APP_NAVI;
    }
    const size_t shown = std::min(visible, m_AppStack.size());
    for (size_t i = 1; i + shown < m_AppStack.size(); ++i) {
        if (const HWND window = FindAppWindow(m_AppStack[i])) {
            PlaceWindow(window, HWND_NOTOPMOST);
            ::SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            ::ShowWindow(window, SW_HIDE);
        }
    }
    const HWND topWindow = FindAppWindow(top);
    if (!topWindow || top == APP_MAIN) return;
    const HWND navi = FindAppWindow(APP_NAVI);
    if (top == APP_NAVI) {
        const auto pip = std::find_if(m_AppStack.begin() + 1, m_AppStack.end(),
                                      [](int id) { return id == APP_DMB || id == APP_VIDEOIN; });
        if (pip != m_AppStack.end()) {
            if (!IsPipMode(GetPipMode(*pip))) {
                ShowInFront(navi);
                return;
            }
            PlaceWindow(navi, HWND_NOTOPMOST);
            ::SetForegroundWindow(navi);
            const HWND pipWindow = FindAppWindow(*pip);
            if (pipWindow && ::GetForegroundWindow() == pipWindow) ShowInFront(pipWindow);
            return;
        }
        ShowInFront(navi);
    } else if (top == APP_DMB) {
        if (IsPipMode(GetPipMode(APP_DMB))) {
            ShowInFront(navi);
            // The picture comes forward once the navigation program has; the shell answers its
            // messages meanwhile, for a sender of ACTIVE waits on it.
            dialog->SetTimer(TIMER_PIP_FRONT, kPipFrontDelayMs);
        } else {
            PlaceWindow(dmb, HWND_NOTOPMOST);
            ::SetForegroundWindow(dmb);
        }
    } else {
        if (dmb && dialog->m_bMultiMode) {
            PlaceWindow(dmb, HWND_NOTOPMOST);
            ::SetForegroundWindow(topWindow);
        }
        ShowInFront(topWindow);
    }
    HideIfShown(*dialog);
}
