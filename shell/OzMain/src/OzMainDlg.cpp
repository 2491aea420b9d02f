// The shell's main dialog: start-up in order, the settings applied to the board, the timers and
// the tear-down.
#include "OzMainDlg.h"

#include "OzUtil.h"
#include "RegisteredMessages.h"
#include "ShellLink.h"
#include "ShellRules.h"
#include "Velvix.h"
#include "common.h"

using namespace ozmain;

namespace {

const AfxDialogTemplates g_mainTemplates{
    {IDD_OZMAIN_DIALOG, WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 480, AppWindowNames[APP_MAIN], nullptr, 0, {}},
};
const AfxIcons g_mainIcons{IDR_MAINFRAME};

constexpr LPCTSTR kCalibrationTool = u"\\Windows\\TClaunch.exe";
constexpr LPCTSTR kCaptureTool = u"\\Windows\\capturecom.exe";
constexpr LPCTSTR kVolumeProgram = u"\\NAND Flash\\OzVol.exe";
constexpr LPCTSTR kLauncherProgram = u"\\NAND Flash\\OzRun.exe";
constexpr LPCTSTR kWallpaperNames[kWallpapers] = {u"\\screensaver1.bmp", u"\\screensaver2.bmp", u"\\screensaver3.bmp",
                                                  u"\\custom.bmk"};
constexpr LPCTSTR kWriteProtectText = u"SD카드가 쓰기금지 되어있습니다.\r\n\r\nSD카드 쓰기금지를 풀어주십시오.";

constexpr DWORD kCardDetectLine = 45;
constexpr DWORD kWriteProtectLine = 46;
constexpr DWORD kEarphoneLine = 89;
constexpr DWORD kReverseGearLine = 93;
constexpr UINT kStartCameraPollMs = 500;
constexpr DWORD kCardWaitMs = 10000;
constexpr UINT kStackSweepMs = 1000;

DWORD ReadNumber(const OzSetting& setting, DWORD fallback)
{
    DWORD value = fallback;
    CCommon::ReadSetting(setting, 4, &value);
    return value;
}

void WriteNumber(const OzSetting& setting, DWORD value) { CCommon::WriteSetting(setting, 4, &value); }

// Touch calibration reads this flag when it starts.
void ClearCalibrationFlag()
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (::RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"\\HARDWARE\\DEVICEMAP\\TOUCH", 0, nullptr, 0, 0, nullptr, &key,
                         &disposition) != ERROR_SUCCESS)
        return;
    const DWORD zero = 0;
    ::RegSetValueEx(key, u"CalFlag", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof(zero));
    ::RegFlushKey(key);
    ::RegCloseKey(key);
}

// The key component's event to the shell: its name is the component's, not one of the programs'.
UINT g_keyComponentEvent = ::RegisterWindowMessage(u"DMSYS:MSG:EVENT");

// The service code: the setting's when it names four different digits.
KeySequence::Code ServiceCode()
{
    WCHAR text[256] = {};
    if (CCommon::ReadSetting(SETTING_MAIN_SERVICECODE, 1, text))
        if (const auto code = KeySequence::ParseCode(text)) return *code;
    return KeySequence::DefaultCode();
}

}  // namespace

COzMainDlg* ShellDialog() { return static_cast<COzMainDlg*>(AfxGetMainWnd()); }

COzMainDlg::COzMainDlg() : CSkinMenuDlg(IDD_OZMAIN_DIALOG)
{
    if (const CWinApp* app = AfxGetApp()) m_hIcon = app->LoadIcon(IDR_MAINFRAME);
}

COzMainDlg::~COzMainDlg() { delete m_pSkin; }

BEGIN_MESSAGE_MAP(COzMainDlg, CSkinMenuDlg)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_WM_COPYDATA()
    ON_COMMAND_RANGE(kFirstMenuButton, kLastMenuButton, OnExeApp)
    ON_MESSAGE(WM_RUN_MENU_APP, OnRunMenuApp)
    ON_MESSAGE(WM_STORAGE_CHANGE, OnStorageChange)
    ON_MESSAGE(NAVI_MESSAGE, OnNaviMessage)
    ON_REGISTERED_MESSAGE(WM_OZ_APP_EXECUTE, OnAppExecute)
    ON_REGISTERED_MESSAGE(WM_OZ_ACTIVE, OnActive)
    ON_REGISTERED_MESSAGE(WM_OZ_APP_EXIT, OnAppExit)
    ON_REGISTERED_MESSAGE(WM_OZ_M_RUN_EXECUTE, OnRunExecute)
    ON_REGISTERED_MESSAGE(WM_OZ_M_LOAD_COMPLETE, OnLoadComplete)
    ON_REGISTERED_MESSAGE(WM_OZ_M_CLOSE_START, OnCloseStart)
    ON_REGISTERED_MESSAGE(WM_OZ_M_CLOSE_COMPLETE, OnCloseComplete)
    ON_REGISTERED_MESSAGE(WM_OZ_SETMAINACTIVE, OnSetMainActive)
    ON_REGISTERED_MESSAGE(WM_OZ_TIMEUPDATE, OnNothing)
    ON_REGISTERED_MESSAGE(WM_OZ_M_STORAGEUPDATE, OnNothing)
    ON_REGISTERED_MESSAGE(WM_OZ_HOLDAUDIO, OnHoldAudio)
    ON_REGISTERED_MESSAGE(WM_OZ_M_FIRMWARE_UPGREADE, OnFirmwareUpgrade)
    ON_REGISTERED_MESSAGE(WM_OZ_LCD_BRIGHT_UPDATE, OnLcdBrightUpdate)
    ON_REGISTERED_MESSAGE(WM_OZ_SCREENSAVER_UPDATE, OnScreenSaverUpdate)
    ON_REGISTERED_MESSAGE(WM_OZ_AUDIOUPDATE, OnAudioUpdate)
    ON_REGISTERED_MESSAGE(WM_OZ_MUTE, OnMute)
    ON_REGISTERED_MESSAGE(WM_OZ_M_RUN_HIDE, OnRunHide)
    ON_REGISTERED_MESSAGE(WM_OZ_M_ON_MODE, OnOnMode)
    ON_REGISTERED_MESSAGE(g_keyComponentEvent, OnHotkey)
    ON_MESSAGE(WM_HOTKEY, OnHotkey)
    ON_COMMAND(kMenuButtonMode, OnModeKey)
END_MESSAGE_MAP()

BOOL COzMainDlg::OnInitDialog()
{
    SetWindowText(AppWindowNames[APP_MAIN]);
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 800, 480, SWP_NOZORDER | SWP_SHOWWINDOW);

    Execute(kVolumeProgram, u"");

    m_pSkin = new CVelvix(this);
    m_pSkin->Load(kMenuTemplate);
    m_bSkinLoaded = TRUE;

    Execute(kLauncherProgram, u"");
    // Without an owner: the overlay must be able to lie over every program while the dialog
    // itself is hidden.
    m_ScreenOffDlg.Create(IDD_SCREENOFF_DIALOG, nullptr);
    m_TpegShellWnd.CreateHidden(this);

    for (UINT id = kFirstMenuButton; id <= kLastMenuButton; ++id)
        if (CSkinButton* button = m_pSkin->GetButton(id)) button->SetDraggable(true);

    RunTouchCalibration();
    RegisterHotKeys();
    ApplySettings();
    CCommon::SetRemoteEnable(1);
    CCommon::SetOutputEnable2(1);
    SetMenuPicture(m_CurrentSel, true);
    m_KeySequence = KeySequence(ServiceCode());

    m_TaskBar.Create(u"STATIC", u"taskbar", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, 0);
    // The settings above came before the bar that puts the stored mute, volume and FM line on
    // the codec: without this the board kept its own until the first key.
    m_TaskBar.UpdateAudioState();
    m_bMainActive = TRUE;

    WaitForStorageCard();

    // The camera no longer holds start-up: the first recovery step waits for it (timer 14000).
    const BOOL recovery = m_AppManager.LoadAppState();
    // As at run time, the camera is the rear view only in reverse gear: a camera signal alone
    // (the AV input's picture) would gate every key until a gear cycle that never comes.
    if (CCommon::GetVIPStatus() && CCommon::GetGPIO(kReverseGearLine) != 0) {
        OnHotkey(HK_BACKVIEW_ON, 0);
        SetTimer(TIMER_START_CAMERA, kStartCameraPollMs);
    }
    if (recovery) SetTimer(TIMER_RECOVERY_START, 1);

    StartStorageWatch(m_hWnd);
    m_Storage.Init();
    SweepWhileStacked();

    BoundedSend(FindNamedWindow(kVolumeWindowName), WM_OZ_M_VOLUME_SHOW, 0, 0);
    return TRUE;
}

void COzMainDlg::RunTouchCalibration()
{
    if (ReadNumber(SETTING_MAIN_NEEDTOUCHCAL, 1) == 0) return;
    PROCESS_INFORMATION process{};
    if (!::CreateProcess(kCalibrationTool, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &process))
        return;  // tried again at the next start
    ClearCalibrationFlag();
    ::Sleep(500);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    WriteNumber(SETTING_MAIN_NEEDTOUCHCAL, 0);
}

void COzMainDlg::OnCalibrationKey()
{
    if (m_nCalPress == 0) SetTimer(TIMER_CALIBRATION_RESET, kCalibrationGestureMs);
    if (++m_nCalPress == 3 && Execute(kCalibrationTool, nullptr)) ClearCalibrationFlag();
}

void COzMainDlg::WaitForStorageCard()
{
    if (CCommon::GetGPIO(kCardDetectLine) != 0) return;  // no card in the slot
    // Bounded by unit time rather than by counting polls, so the wait is 10 s however the
    // clock moves.
    const DWORD start = ::GetTickCount();
    while (!CStorageState::IsMediumPresent(kSDCardFolder) && ::GetTickCount() - start < kCardWaitMs) ::Sleep(10);
    if (CCommon::GetGPIO(kWriteProtectLine) != 0)
        CMessageDlg::OzMessageBox(CString(kWriteProtectText), MSGBOX_CRITICAL_MODAL, this);
}

void COzMainDlg::ApplySettings()
{
    CCommon::SetLayerWindow(0, 330, 720, 480, 1);
    CCommon::SetDisplayDeviceEnable(0, 0, 1);
    CCommon::SetGPIO(88, 1);

    DWORD level = ReadNumber(SETTING_SETUP_BRIGHTNESS_OUT, kDefaultBrightnessLevel);
    if (!IsBrightnessLevel(level)) level = kDefaultBrightnessLevel;
    DWORD wallpaper = ReadNumber(SETTING_SETUP_SCREENSAVER, 0);
    if (!IsWallpaper(wallpaper)) wallpaper = 0;
    if (CCommon::IsExternalPower()) CCommon::SetBacklight(COMMON_BACKLIGHT_TABLE[level]);
    if (!LoadWallpaper(static_cast<int>(wallpaper))) LoadWallpaper(0);

    if (ReadNumber(SETTING_SETUP_DUAL_DISPLAY, 1) != 0) CCommon::SetDualDisplay(TRUE);
    WriteNumber(SETTING_SETUP_EARPHONE, CCommon::GetGPIO(kEarphoneLine));

    const DWORD output = ReadNumber(SETTING_SETUP_OUTPUT, 2);
    const DWORD frequency = ReadNumber(SETTING_SETUP_FMT_FREQUENCY, 107900);
    const DWORD fmLevel = ReadNumber(SETTING_SETUP_FMT_LEVEL, 1);
    const DWORD equalizer = ReadNumber(SETTING_AUDIO_EQUALIZER, 0);
    const DWORD buttonSound = ReadNumber(SETTING_SETUP_BUTTON_SOUND, 1);
    if (output == 1 || output == 2) CCommon::FMTransmitterOn(frequency, fmLevel);
    if (m_TaskBar.GetSafeHwnd()) m_TaskBar.UpdateAudioState();
    CVelvix::SetSoundIndex(static_cast<int>(buttonSound));
    CCommon::SetEqualizer(0, equalizer);
    CSkinButton::SetAutoRepeatTime(1000, static_cast<int>(ReadNumber(SETTING_SETUP_REPEAT_TIME, 100)));
}

BOOL COzMainDlg::LoadWallpaper(int index)
{
    if (!m_pSkin || !IsWallpaper(index)) return FALSE;
    return m_pSkin->LoadBackBitmap(kWallpaperNames[index]) != 0;
}

void COzMainDlg::OnTimer(UINT_PTR id)
{
    KillTimer(id);
    switch (id) {
    case TIMER_NAVI_LOAD_END:
        // Stands in for the navigation program's own report.
        BoundedBroadcast(NAVI_MESSAGE, NAVI_LOAD_END, 0);
        break;
    case TIMER_RECOVERY_START:
    case TIMER_RECOVERY_LOAD: m_AppManager.NextRecoveryApp(); break;
    case TIMER_NAVI_EXIT_GUARD: m_bNaviExitGuard = FALSE; break;
    case TIMER_END_DMB: m_bEndDMB = FALSE; break;
    case TIMER_RECOVERY_CAMERA:
        if (CCommon::GetVIPStatus())
            SetTimer(TIMER_RECOVERY_CAMERA, 500);
        else
            m_AppManager.NextRecoveryApp();
        break;
    case TIMER_AUDIO_ON:
        if (!m_bShutDown) CCommon::SetAudioOutput(1);
        break;
    case TIMER_KEY_SEQUENCE:
        if (m_KeySequence.OnTick() == KeySequence::Timer::Start) SetTimer(TIMER_KEY_SEQUENCE, kKeySequenceTickMs);
        break;
    case TIMER_SCREEN_OFF:
        m_bScreenOffTimer = FALSE;
        ToggleScreen();
        break;
    case TIMER_BACKVIEW: OnBackViewTimer(); break;
    case TIMER_CALIBRATION_RESET: m_nCalPress = 0; break;
    case TIMER_DMB_KEY: m_bStartDMB = FALSE; break;
    case TIMER_BACKVIEW_DMB:
    case TIMER_BACKVIEW_CLOSING: m_AppManager.OnBackView(); break;
    case TIMER_MENU_CALIBRATION:
        if (m_bMainActive && Execute(kCalibrationTool, nullptr)) ClearCalibrationFlag();
        break;
    case TIMER_MULTIMODE_DMB: {
        const int top = m_AppManager.GetTopApp();
        if (top == APP_DMB || top == APP_NAVI) ExecuteApp(APP_DMB, CString(kArgMultiMode));
        break;
    }
    case TIMER_RECOVERY_DMB:
        ExecuteApp(APP_DMB, CString(kArgRecovery));
        if (m_AppManager.m_bRecovery) SetTimer(TIMER_RECOVERY_LOAD, 13000);
        break;
    case TIMER_CLOSE_WATCH:
        m_AppManager.CheckClosing();
        if (m_AppManager.IsRunPending()) SetTimer(TIMER_CLOSE_WATCH, 500);
        break;
    case TIMER_PIP_FRONT: m_AppManager.OnPipFront(); break;
    case TIMER_START_CAMERA:
        // Ended by the gear meanwhile, or still showing: the camera's end leaves it otherwise.
        if (!m_bBackViewOn) break;
        if (CCommon::GetVIPStatus())
            SetTimer(TIMER_START_CAMERA, kStartCameraPollMs);
        else
            OnHotkey(HK_BACKVIEW_OFF, 0);
        break;
    case TIMER_STACK_SWEEP:
        // A program that vanished without its exit report leaves as if it had sent one, so the
        // menu comes back when it was the last.
        for (const int gone : m_AppManager.VanishedApps()) ::SendMessage(m_hWnd, WM_OZ_APP_EXIT, gone, 0);
        KillTimer(TIMER_STACK_SWEEP);
        m_bSweeping = FALSE;
        SweepWhileStacked();
        break;
    default: break;
    }
}

void COzMainDlg::SweepWhileStacked()
{
    // With only the shell stacked there is nothing to look for, and the idle menu stays asleep.
    if (m_bSweeping || m_AppManager.GetAppCount() < 2) return;
    m_bSweeping = TRUE;
    SetTimer(TIMER_STACK_SWEEP, kStackSweepMs);
}

void COzMainDlg::OnDestroy()
{
    CDialog::OnDestroy();
    if (const HWND run = FindNamedWindow(AppWindowNames[APP_RUN])) ::DestroyWindow(run);
    if (const HWND volume = FindNamedWindow(kVolumeWindowName)) ::DestroyWindow(volume);
    if (m_TpegShellWnd.m_hWnd) m_TpegShellWnd.DestroyWindow();
    StopStorageWatch();
    UnregisterHotKeys();
    if (m_ScreenOffDlg.m_hWnd) m_ScreenOffDlg.DestroyWindow();
    if (m_ModeButtonDlg.m_hWnd) m_ModeButtonDlg.DestroyWindow();
    delete m_pSkin;
    m_pSkin = nullptr;
}

LRESULT COzMainDlg::OnStorageChange(WPARAM, LPARAM)
{
    const int key = m_Storage.Refresh();
    if (key != 0) ::PostMessage(HWND_BROADCAST, WM_OZ_KEYDOWN, static_cast<WPARAM>(key), 0);
    return 0;
}
