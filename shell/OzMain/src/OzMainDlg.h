// The shell's main dialog "OzMain": the home menu, the receiver of every program's messages, the
// owner of the application manager, the task bar and the storage watcher.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "AppManager.h"
#include "HotKeys.h"
#include "ShellCommon.h"
#include "ShellDialogs.h"
#include "SkinMenuDlg.h"
#include "TaskBar.h"
#include "TpegShellWnd.h"
#include "ozafx.h"

class CVelvix;

namespace ozmain {
class KeyWindows;
}

inline constexpr UINT IDD_OZMAIN_DIALOG = 102;
inline constexpr UINT IDR_MAINFRAME = 128;
inline constexpr UINT WM_RUN_MENU_APP = 12024;

// The home menu's template: read at start, written back once a button has been dragged. The file
// system finds it whatever the case; this is the spelling the write has always used, as it names
// the copy the write leaves beside the template.
inline constexpr LPCTSTR kMenuTemplate = u"\\NAND Flash\\skin\\OzMain\\OzMain.TPL";

// The timers of the dialog (ids are their own periods' names on the unit). The key rules start
// and stop five of them by the ids HotKeys.h gives.
enum ShellTimerId : UINT_PTR {
    TIMER_NAVI_LOAD_END = 1000,
    TIMER_KEY_SEQUENCE = ozmain::kTimerKeySequence,
    TIMER_RECOVERY_START = 4000,
    TIMER_SCREEN_OFF = ozmain::kTimerScreenOff,
    TIMER_BACKVIEW = 6000,
    TIMER_CALIBRATION_RESET = ozmain::kTimerCalibrationReset,
    TIMER_DMB_KEY = ozmain::kTimerDmbKey,
    TIMER_NAVI_EXIT_GUARD = 9000,
    TIMER_END_DMB = 10000,
    TIMER_BACKVIEW_DMB = 12000,
    TIMER_RECOVERY_CAMERA = 14000,
    TIMER_BACKVIEW_CLOSING = 15000,
    TIMER_MENU_CALIBRATION = ozmain::kTimerMenuCalibration,
    TIMER_AUDIO_ON = 17000,
    TIMER_MULTIMODE_DMB = 17002,
    TIMER_RECOVERY_DMB = 17003,
    // Our own: the close watchdog, the stack sweep, the load limit of a restored program and the
    // picture's step in front beside the navigation program.
    TIMER_CLOSE_WATCH = 18000,
    TIMER_STACK_SWEEP = 18001,
    TIMER_RECOVERY_LOAD = 18002,
    TIMER_PIP_FRONT = 18003,
    // The rear view that start-up found lasts while the camera shows a picture.
    TIMER_START_CAMERA = 18004,
};

class COzMainDlg : public CSkinMenuDlg {
public:
    COzMainDlg();
    ~COzMainDlg() override;

    BOOL OnInitDialog() override;
    void ApplySettings();
    void ExecuteApp(int id, const CString& args);
    void SendAudioUpdate(int id, int screenMode);
    void ShowMenuAfterExit(int id);
    void RestoreMenuHighlight();
    void ShowMenuAfterExtra();
    void SetMenuPicture(int position, bool selected, bool disabledToo = false);
    BOOL LoadWallpaper(int index);
    void SetLayer0(int id, int mode);

    // The keys (OzMainKeys.cpp).
    void RegisterHotKeys();
    void UnregisterHotKeys();
    LRESULT OnHotkey(WPARAM wParam, LPARAM lParam);
    void MoveMenuSelect(int up);
    int VolumeUp();
    int VolumeDown();
    void ToggleMute();
    void ToggleScreen();
    void OnModeKey();
    void OnCalibrationKey();
    // The rear-view switches with their debounce.
    void BackViewSwitch(BOOL on);
    void OnBackViewTimer();
    // "OzRun", started first when it is not running (its window awaited, bounded).
    HWND FindLauncher();

    // Read by the application manager.
    BOOL m_bMultiMode = FALSE;
    BOOL m_bSkipMenuOnce = FALSE;
    int m_nScreenMode = -1;
    BOOL m_bMainActive = TRUE;
    BOOL m_bExtraOpen = FALSE;
    // A key put the open extra menu away to start a program itself.
    BOOL m_bExtraLeftForKey = FALSE;
    BOOL m_bServiceClose = FALSE;
    BOOL m_bPhotoFull = FALSE;
    BOOL m_bAppCloseStart = FALSE;
    CStorageState m_Storage;
    int m_CurrentSel = 1;
    int m_OldSel = 5;
    BOOL m_bEndDMB = FALSE;
    BOOL m_bNaviExitGuard = FALSE;
    BOOL m_bBackViewOn = FALSE;
    BOOL m_bBackViewApplied = FALSE;
    BOOL m_bStartBackView = FALSE;
    BOOL m_bStartDMB = FALSE;
    BOOL m_bPowerOffQuery = FALSE;
    // The shutdown ran: the output stays off.
    BOOL m_bShutDown = FALSE;
    BOOL m_bMute = FALSE;
    int m_nCalPress = 0;
    ozmain::KeySequence m_KeySequence;
    // While a hot key's effects run: the top program and its window as the key's rule saw them.
    std::optional<std::pair<int, HWND>> m_KeyTopWindow;
    CScreenOffDlg m_ScreenOffDlg;
    CModeButtonDlg m_ModeButtonDlg;
    CAppManager m_AppManager;
    CTaskBar m_TaskBar;
    CTpegShellWnd m_TpegShellWnd;
    // The application icon, the dialog's big and small icon.
    HICON m_hIcon = nullptr;

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    BOOL OnCopyData(CWnd* from, COPYDATASTRUCT* data);
    void OnExeApp(UINT id);
    LRESULT OnRunMenuApp(WPARAM wParam, LPARAM lParam);
    LRESULT OnStorageChange(WPARAM wParam, LPARAM lParam);
    LRESULT OnNaviMessage(WPARAM wParam, LPARAM lParam);

    LRESULT OnAppExecute(WPARAM wParam, LPARAM lParam);
    LRESULT OnActive(WPARAM wParam, LPARAM lParam);
    LRESULT OnAppExit(WPARAM wParam, LPARAM lParam);
    LRESULT OnRunExecute(WPARAM wParam, LPARAM lParam);
    LRESULT OnLoadComplete(WPARAM wParam, LPARAM lParam);
    LRESULT OnCloseStart(WPARAM wParam, LPARAM lParam);
    LRESULT OnCloseComplete(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetMainActive(WPARAM wParam, LPARAM lParam);
    LRESULT OnNothing(WPARAM wParam, LPARAM lParam);
    LRESULT OnHoldAudio(WPARAM wParam, LPARAM lParam);
    LRESULT OnFirmwareUpgrade(WPARAM wParam, LPARAM lParam);
    LRESULT OnLcdBrightUpdate(WPARAM wParam, LPARAM lParam);
    LRESULT OnScreenSaverUpdate(WPARAM wParam, LPARAM lParam);
    LRESULT OnAudioUpdate(WPARAM wParam, LPARAM lParam);
    LRESULT OnMute(WPARAM wParam, LPARAM lParam);
    LRESULT OnRunHide(WPARAM wParam, LPARAM lParam);
    LRESULT OnOnMode(WPARAM wParam, LPARAM lParam);

    ozmain::KeyState GatherKeyState(uint32_t id, const ozmain::KeyWindows& windows) const;
    void RunKeyEffect(const ozmain::KeyEffect& effect, ozmain::KeyTarget target);
    HWND TargetWindow(ozmain::KeyTarget target) const;
    void RunPowerOffQuery();
    void SendNaviSelect();

    void RunMenuPosition();
    void RunTouchCalibration();
    void WaitForStorageCard();
    // Looks every second for stacked programs that vanished, for as long as any is stacked.
    void SweepWhileStacked();

    BOOL m_bScreenOn = TRUE;
    // The navigation program's load report is awaited (handled once per start).
    BOOL m_bNaviLoadPending = FALSE;
    BOOL m_bSweeping = FALSE;
    // The power key's hold timer is running (its release then mutes).
    BOOL m_bScreenOffTimer = FALSE;

    DECLARE_MESSAGE_MAP()
};

// The dialog that runs the shell (the application's main window).
COzMainDlg* ShellDialog();
