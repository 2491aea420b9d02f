// The shell's keys: registration, the dispatcher that carries out what the key rules decided,
// and the operations the keys share with the shell's messages (volume, mute, screen, mode key).
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "AppVocabulary.h"
#include "OzMainDlg.h"
#include "OzUtil.h"
#include "RegisteredMessages.h"
#include "ShellLink.h"
#include "ShellRules.h"
#include "common.h"
#include "oz/unit/board_protocol.h"

using namespace ozmain;

namespace ozmain {

// The windows a key's rule may ask about, found in one question to the window system the first
// time the rule reads any of them: an arrow key to a program reads four, and a question each was
// a round trip to unitd each.
class KeyWindows {
public:
    // The first nine names follow the order of the titles that Get asks for. Top is the tenth and
    // is asked for only when the top program is known. kCount sizes the cached result, so every
    // name can be used as an index.
    enum Which : size_t { Message, Slide, Volume, Extra, LcdPopup, Run, Vovi, Audio, Rivor, Top, kCount };

    // The cache sits behind a shared_ptr because each WindowFact lambda copies the pointer. Every
    // fact and this object therefore share one lookup, and the facts stay usable after the
    // KeyWindows is gone.
    explicit KeyWindows(int top) : m_seen(std::make_shared<Seen>()) { m_seen->top = top; }

    // The lambda asks nothing when it is built; the lookup happens in Get the first time any fact
    // is evaluated.
    WindowFact Exists(Which which) const
    {
        return WindowFact([seen = m_seen, which] { return Get(*seen, which).window != nullptr; });
    }
    WindowFact Visible(Which which) const
    {
        return WindowFact([seen = m_seen, which] { return Get(*seen, which).visible; });
    }
    // The top program's window as the rule saw it; nothing when the rule looked at no window.
    std::optional<HWND> TopWindow() const
    {
        // Empty only while no fact has been evaluated. After a lookup with an unknown top, this
        // returns the window of the padded entry.
        if (!m_seen->found) return std::nullopt;
        return (*m_seen->found)[Top].window;
    }

private:
    struct Seen {
        int top = -1;
        std::optional<std::vector<oz::user::TitledWindow>> found;
    };
    // The first call builds the title list, asks the window system once and caches the answer.
    // Every later call, for any name, only indexes the cache.
    static oz::user::TitledWindow Get(Seen& seen, Which which)
    {
        if (!seen.found) {
            std::vector<std::u16string_view> titles{
                kMessageBoxWindowName,   kSlideShowWindowName,      kVolumeWindowName,
                kExtraWindowName,        kLcdControlWindowName,     AppWindowNames[APP_RUN],
                AppWindowNames[APP_DMB], AppWindowNames[APP_AUDIO], AppWindowNames[APP_NAVI]};
            // A stack without a known program on top has no window to find.
            if (IsKnownAppId(seen.top)) titles.push_back(AppWindowNames[seen.top]);
            seen.found = oz::user::FindWindowsByTitle(titles);
            // When the top title was not asked for, the answer is padded with a
            // default-constructed entry, so reading Top still stays in range.
            seen.found->resize(kCount);
        }
        return (*seen.found)[which];
    }
    std::shared_ptr<Seen> m_seen;
};

}  // namespace ozmain

namespace {

constexpr LPCTSTR kRunProgramFile = u"\\NAND Flash\\OzRun.exe";
constexpr LPCTSTR kServiceShell = u"\\Windows\\explorer.exe";
constexpr LPCTSTR kCardLockedText = u"SD카드가 쓰기금지 되어있습니다.\r\n\r\nSD카드 쓰기금지를 풀어주십시오.";
constexpr LPCTSTR kPowerOffText = u"초 후에 자동 종료 됩니다.\n\n종료하시겠습니까?";
constexpr UINT kPowerOffBoxType = 4;
constexpr UINT kWriteProtectBoxType = 5;
constexpr DWORD kLauncherWaitMs = 2000;
constexpr UINT kBackViewDebounceMs = 1500;
constexpr DWORD kLine56 = 56;
constexpr LPCTSTR kWatchdogDevice = u"WDT0:";
using oz::unit::board::kWatchdogEndOnPurpose;

DWORD ReadAudioSetting(const OzSetting& setting, DWORD fallback)
{
    DWORD value = fallback;
    CCommon::ReadSetting(setting, 4, &value);
    return value;
}

void WriteAudioSetting(const OzSetting& setting, DWORD value) { CCommon::WriteSetting(setting, 4, &value); }

// The unit's watchdog starts an ended shell again at once; the service exit hands the unit to
// the system's shell on purpose, so it tells the watchdog first. A unit without a watchdog has
// nobody to tell.
void AnnounceDeliberateEnd()
{
    const HANDLE watchdog =
        ::CreateFile(kWatchdogDevice, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (watchdog == INVALID_HANDLE_VALUE) return;
    ::DeviceIoControl(watchdog, kWatchdogEndOnPurpose, nullptr, 0, nullptr, 0, nullptr, nullptr);
    ::CloseHandle(watchdog);
}

}  // namespace

void COzMainDlg::RegisterHotKeys()
{
    // The table in one request to the unit, each row registered in order as its own
    // RegisterHotKey would be.
    std::array<HOTKEYREG, kHotkeys.size()> keys{};
    std::transform(kHotkeys.begin(), kHotkeys.end(), keys.begin(), [](const auto& key) {
        return HOTKEYREG{static_cast<int>(key.id), MOD_KEYUP, key.virtualKey};
    });
    ::RegisterHotKeyList(m_hWnd, keys.data(), static_cast<UINT>(keys.size()), nullptr);
}

void COzMainDlg::UnregisterHotKeys()
{
    for (const auto& key : kHotkeys) ::UnregisterHotKey(m_hWnd, static_cast<int>(key.id));
}

// Flags are copied from the dialog and windows are handed over as lazy facts. The settings store
// is read only for keys whose rules use the DMB picture mode or the volume; for other keys those
// fields keep their defaults.
KeyState COzMainDlg::GatherKeyState(uint32_t id, const KeyWindows& windows) const
{
    KeyState s;
    s.backViewOn = m_bBackViewOn;
    s.screenOn = m_bScreenOn;
    s.messageBox = windows.Exists(KeyWindows::Message);
    s.slideDialog = windows.Exists(KeyWindows::Slide);
    s.volumeExists = windows.Exists(KeyWindows::Volume);
    s.volumeVisible = windows.Visible(KeyWindows::Volume);
    s.extraExists = windows.Exists(KeyWindows::Extra);
    s.lcdPopupVisible = windows.Visible(KeyWindows::LcdPopup);
    s.runVisible = windows.Visible(KeyWindows::Run);
    s.runExists = windows.Exists(KeyWindows::Run);
    s.top = m_AppManager.GetTopApp();
    s.screenMode = m_nScreenMode;
    s.voviExists = windows.Exists(KeyWindows::Vovi);
    s.audioExists = windows.Exists(KeyWindows::Audio);
    s.rivorExists = windows.Exists(KeyWindows::Rivor);
    s.mainActive = m_bMainActive;
    s.extraOpen = m_bExtraOpen;
    s.naviVisible = m_AppManager.m_bNaviVisible;
    s.startDmb = m_bStartDMB;
    s.endDmb = m_bEndDMB;
    s.naviExitGuard = m_bNaviExitGuard;
    s.multiMode = m_bMultiMode;
    if (KeyReadsDmbMode(id)) s.dmbPipMode = m_AppManager.GetPipMode(APP_DMB);
    s.powerOffQuery = m_bPowerOffQuery;
    s.screenOffTimerRunning = m_bScreenOffTimer;
    if (KeyReadsVolume(id)) {
        // The stored volume is clamped before it is narrowed to int; a stored 4000 reaches the
        // rules as 1000.
        s.volume = static_cast<int>(std::min<DWORD>(ReadAudioSetting(SETTING_SETUP_VOLUME, kDefaultVolume), 1000));
        s.mute = ReadAudioSetting(SETTING_SETUP_MUTE, 0) != 0;
    }
    s.currentSel = m_CurrentSel;
    return s;
}

LRESULT COzMainDlg::OnHotkey(WPARAM wParam, LPARAM lParam)
{
    // wParam carries the hotkey id from the registration table, and lParam carries the key bits
    // that the rules test.
    const auto id = static_cast<uint32_t>(wParam);
    const auto bits = static_cast<uint32_t>(lParam);
    // Most arrivals are releases that do nothing: the windows are looked up only for a key that
    // can act.
    const KeyWindows windows(m_AppManager.GetTopApp());
    // When the gates refuse the key, the rules get a state that holds only the back-view and
    // screen flags, and no window is ever looked up.
    KeyState state;
    state.backViewOn = m_bBackViewOn;
    state.screenOn = m_bScreenOn;
    if (KeyPassesGates(id, bits, state.backViewOn, state.screenOn)) state = GatherKeyState(id, windows);
    const KeyDecision decision = DecideHotkey(id, bits, state, m_KeySequence);
    // The top program's window is the one the target was chosen by, while that program stays on top.
    if (const auto top = windows.TopWindow()) m_KeyTopWindow = {state.top, *top};
    for (const KeyEffect& effect : decision.effects) RunKeyEffect(effect, decision.target);
    // The cache is cleared once the effects are done, so a later TargetWindow call from a message
    // handler always searches afresh.
    m_KeyTopWindow.reset();
    return decision.result;
}

// Each named target is searched for again when the effect runs. None yields nullptr, which makes a
// Post effect send nothing.
HWND COzMainDlg::TargetWindow(KeyTarget target) const
{
    switch (target) {
    case KeyTarget::Volume: return FindNamedWindow(kVolumeWindowName);
    case KeyTarget::Extra: return FindNamedWindow(kExtraWindowName);
    case KeyTarget::Run: return FindAppWindow(APP_RUN);
    case KeyTarget::Vovi: return FindAppWindow(APP_DMB);
    case KeyTarget::Audio: return FindAppWindow(APP_AUDIO);
    case KeyTarget::TopApp: {
        const int top = m_AppManager.GetTopApp();
        // The window cached by OnHotkey is reused only while the same program is still on top. If
        // an effect changed the top program, the window is found again. When nothing is found, the
        // key goes to every window.
        const HWND window =
            m_KeyTopWindow && m_KeyTopWindow->first == top ? m_KeyTopWindow->second : FindAppWindow(top);
        return window ? window : HWND_BROADCAST;
    }
    case KeyTarget::Broadcast: return HWND_BROADCAST;
    case KeyTarget::None: break;
    }
    return nullptr;
}

void COzMainDlg::RunKeyEffect(const KeyEffect& effect, KeyTarget target)
{
    // The meaning of a, and of b, depends on the op: a key code, a timer id, a volume, a flag or
    // an app id.
    const auto a = effect.a;
    switch (effect.op) {
    // The launcher's window is not used here. The call only makes sure the launcher runs, waiting
    // up to kLauncherWaitMs for a fresh start.
    case KeyOp::StartRun: FindLauncher(); break;
    case KeyOp::BoxKey:
        BoundedSend(FindNamedWindow(kMessageBoxWindowName), WM_OZ_KEYDOWN, static_cast<WPARAM>(a), 0);
        break;
    case KeyOp::SlideOk: BoundedSend(FindNamedWindow(kSlideShowWindowName), WM_OZ_KEYDOWN, OZKEY_OK, 0); break;
    case KeyOp::Click: CCommon::PlayClickSound(); break;
    case KeyOp::StartTimer:
        // m_bScreenOffTimer mirrors only the screen-off timer, so that GatherKeyState can report
        // it to the rules; other timers are not tracked.
        if (a == TIMER_SCREEN_OFF) m_bScreenOffTimer = TRUE;
        SetTimer(static_cast<UINT_PTR>(a), static_cast<UINT>(effect.b));
        break;
    case KeyOp::KillTimer:
        if (a == TIMER_SCREEN_OFF) m_bScreenOffTimer = FALSE;
        KillTimer(static_cast<UINT_PTR>(a));
        break;
    case KeyOp::ModeKey: OnModeKey(); break;
    case KeyOp::ToggleMute: ToggleMute(); break;
    case KeyOp::ShowVolume: BoundedSend(FindNamedWindow(kVolumeWindowName), WM_OZ_M_VOLUME_SHOW, 1, 0); break;
    case KeyOp::MoveMenu: MoveMenuSelect(a); break;
    case KeyOp::Post:
        // A target that went away in the meantime gets nothing.
        if (const HWND window = TargetWindow(target)) ::PostMessage(window, WM_OZ_KEYDOWN, static_cast<WPARAM>(a), 0);
        break;
    case KeyOp::Broadcast: ::PostMessage(HWND_BROADCAST, WM_OZ_KEYDOWN, static_cast<WPARAM>(a), 0); break;
    case KeyOp::NaviKey:
        if (a == NAVIKEYCODE_SELECT)
            SendNaviSelect();
        else
            SendNaviKey(a);
        break;
    case KeyOp::Navi:
        if (!CheckAppFile(APP_NAVI)) break;
        // This records that the extra menu was left by a key before the navigation program is
        // brought forward or started.
        if (m_bExtraOpen) m_bExtraLeftForKey = TRUE;
        if (FindAppWindow(APP_NAVI))
            OnActive(APP_NAVI, 1);
        else
            m_AppManager.RunApp(APP_NAVI, CString());
        break;
    case KeyOp::MenuButton: OnExeApp(static_cast<UINT>(a)); break;
    case KeyOp::RunSelected: {
        // The current selection is normalized through MenuPositionOfApp before it is turned into
        // an app, so a selection held as an app id and one held as a position start the same
        // program.
        const AppId app = AppOfMenuPosition(MenuPositionOfApp(m_CurrentSel));
        if (CheckAppFile(app)) ExecuteApp(app, CString());
        break;
    }
    case KeyOp::RunApp:
        // The launch is handed to the app manager. The same extra-menu mark is set as for
        // navigation.
        if (m_bExtraOpen) m_bExtraLeftForKey = TRUE;
        m_AppManager.RunApp(a, CString());
        break;
    case KeyOp::CalibrationKey: OnCalibrationKey(); break;
    case KeyOp::WriteVolume: WriteAudioSetting(SETTING_SETUP_VOLUME, static_cast<DWORD>(a)); break;
    case KeyOp::AudioUpdate: OnAudioUpdate(static_cast<WPARAM>(a), effect.b); break;
    case KeyOp::VolumeToOzVol:
        if (const HWND volume = FindNamedWindow(kVolumeWindowName))
            ::PostMessage(volume, WM_OZ_AUDIOUPDATE, AUDIO_UPDATE_VOLUME, a);
        break;
    case KeyOp::VolumeBroadcast: ::PostMessage(HWND_BROADCAST, WM_OZ_AUDIOUPDATE, AUDIO_UPDATE_VOLUME, a); break;
    case KeyOp::WriteEarphone: WriteAudioSetting(SETTING_SETUP_EARPHONE, static_cast<DWORD>(a)); break;
    case KeyOp::PulseLine56:
        ::Sleep(500);
        CCommon::SetGPIO(kLine56, 0);
        ::Sleep(50);
        CCommon::SetGPIO(kLine56, 1);
        break;
    case KeyOp::Brightness: m_TaskBar.ApplyBrightness(a != 0); break;
    case KeyOp::PowerOffQuery: RunPowerOffQuery(); break;
    case KeyOp::ToggleScreen: ToggleScreen(); break;
    case KeyOp::WriteProtectBox:
        CMessageDlg::OzMessageBox(CString(kCardLockedText), kWriteProtectBoxType, nullptr);
        break;
    case KeyOp::BackView: BackViewSwitch(a != 0); break;
    case KeyOp::SetStartDmb: m_bStartDMB = TRUE; break;
    // The watchdog is told first, so it does not restart the shell. PostQuitMessage only queues
    // the quit, so the system shell is still started before this message loop ends.
    case KeyOp::ServiceExit:
        AnnounceDeliberateEnd();
        ::PostQuitMessage(0);
        Execute(kServiceShell, nullptr);
        break;
    }
}

// The select key is an Enter that the shell itself owns as its menu key: it lets go of that key
// for the two events so they reach the navigation program.
void COzMainDlg::SendNaviSelect()
{
    ::UnregisterHotKey(m_hWnd, HK_MENU);
    // The Enter hotkey is released around the send and registered again afterwards, with the same
    // key-up modifier and VK_RETURN.
    SendNaviKey(NAVIKEYCODE_SELECT);
    ::RegisterHotKey(m_hWnd, HK_MENU, MOD_KEYUP, VK_RETURN);
}

void COzMainDlg::RunPowerOffQuery()
{
    // The flag stays set through both modal dialogs, so keys that arrive meanwhile see
    // powerOffQuery in their state. It is cleared whatever the answer.
    m_bPowerOffQuery = TRUE;
    CMessageDlg question;
    question.SetMessage(CString(kPowerOffText), kPowerOffBoxType);
    // Only an OK answer shuts down; any other result leaves everything running.
    if (question.DoModal() == IDOK) {
        CShutdownDlg shutdown;
        shutdown.DoModal();
        // The shutdown switched the output off for good: the programs' exits on the way must
        // not switch it on again a second later.
        m_bShutDown = TRUE;
        KillTimer(TIMER_AUDIO_ON);
    }
    m_bPowerOffQuery = FALSE;
}

// An existing launcher window is returned at once. Otherwise the launcher is started and polled
// every 10 ms for up to kLauncherWaitMs, and nullptr is returned if no window came. The unsigned
// tick difference still works across a tick-count wrap.
HWND COzMainDlg::FindLauncher()
{
    HWND run = FindAppWindow(APP_RUN);
    if (run) return run;
    Execute(kRunProgramFile, u"");
    // Told as soon as its window exists; a launcher that does not come is not waited for long.
    const DWORD start = ::GetTickCount();
    while (!(run = FindAppWindow(APP_RUN)) && ::GetTickCount() - start < kLauncherWaitMs) ::Sleep(10);
    return run;
}

void COzMainDlg::MoveMenuSelect(int up)
{
    // A tapped extra button counts as the extra position, and the value is normalized into a
    // position; anything below the first position starts from the first.
    m_CurrentSel = MenuPositionOfApp(m_CurrentSel == kExtraMenuTapped ? kMenuPositionExtra : m_CurrentSel);
    if (m_CurrentSel < kFirstMenuPosition) m_CurrentSel = kFirstMenuPosition;
    m_OldSel = m_CurrentSel;
    // The selection wraps around. With positions 1..7, up from 1 gives 0, which becomes 7; down
    // from 7 gives 8, which becomes 1.
    if (up) {
        if (--m_CurrentSel < kFirstMenuPosition) m_CurrentSel = kMenuPositionExtra;
    } else {
        if (++m_CurrentSel > kMenuPositionExtra) m_CurrentSel = kFirstMenuPosition;
    }
    // The new highlight is drawn before the old one is cleared; one repaint without erase follows.
    SetMenuPicture(m_CurrentSel, true);
    SetMenuPicture(m_OldSel, false);
    Invalidate(FALSE);
}

int COzMainDlg::VolumeUp()
{
    // The stored volume is clamped to kMaxVolume before stepping. StepVolume gives nothing at the
    // limit, so the setting is left unwritten and the limit is returned.
    const int volume =
        static_cast<int>(std::min<DWORD>(ReadAudioSetting(SETTING_SETUP_VOLUME, kDefaultVolume), kMaxVolume));
    const auto next = StepVolume(volume, 1);
    if (!next) return kMaxVolume;
    WriteAudioSetting(SETTING_SETUP_VOLUME, static_cast<DWORD>(*next));
    return *next;
}

int COzMainDlg::VolumeDown()
{
    const int volume =
        static_cast<int>(std::min<DWORD>(ReadAudioSetting(SETTING_SETUP_VOLUME, kDefaultVolume), kMaxVolume));
    const auto next = StepVolume(volume, -1);
    // At the bottom nothing is written and 0 is returned.
    if (!next) return 0;
    WriteAudioSetting(SETTING_SETUP_VOLUME, static_cast<DWORD>(*next));
    return *next;
}

void COzMainDlg::ToggleMute()
{
    // The stored value is read, not m_bMute, so a mute set elsewhere is what gets toggled. The new
    // value is then written, shown on the task bar and broadcast to every window.
    m_bMute = ReadAudioSetting(SETTING_SETUP_MUTE, 0) != 0;
    m_bMute = !m_bMute;
    WriteAudioSetting(SETTING_SETUP_MUTE, m_bMute ? 1 : 0);
    m_TaskBar.UpdateAudioState();
    ::PostMessage(HWND_BROADCAST, WM_OZ_AUDIOUPDATE, AUDIO_UPDATE_MUTE, m_bMute ? 1 : 0);
}

void COzMainDlg::ToggleScreen()
{
    // Going off, the audio lines are dropped and the overlay is raised topmost over the whole
    // 800x480 screen to take taps. Going on, the overlay is hidden before the lines return. The
    // overlay is touched only when its window exists.
    if (m_bScreenOn) {
        m_bScreenOn = FALSE;
        CCommon::SetAudioLines(FALSE);
        if (m_ScreenOffDlg.m_hWnd) ::SetWindowPos(m_ScreenOffDlg.m_hWnd, HWND_TOPMOST, 0, 0, 800, 480, SWP_SHOWWINDOW);
    } else {
        m_bScreenOn = TRUE;
        if (m_ScreenOffDlg.m_hWnd) m_ScreenOffDlg.ShowWindow(SW_HIDE);
        CCommon::SetAudioLines(TRUE);
    }
}

void COzMainDlg::OnModeKey()
{
    // The launcher is found or started first, because every later branch may need it. The volume
    // popup is hidden whatever happens next.
    const HWND run = FindLauncher();
    BoundedSend(FindNamedWindow(kVolumeWindowName), WM_OZ_M_VOLUME_SHOW, 0, 0);
    if (m_bExtraOpen) return;
    const int top = m_AppManager.GetTopApp();
    const auto wTop = static_cast<WPARAM>(top);
    // On the home menu the bar is shown with code 3. Everywhere else code 4 is used.
    if (m_bMainActive) {
        BoundedSend(run, WM_OZ_M_RUN_SHOW, wTop, 3);
        return;
    }
    m_AppManager.ClosePopupWindows();
    BoundedSend(FindAppWindow(APP_AUDIO), WM_OZ_M_RUN_STATE, 1, 0);
    const int pip = m_AppManager.GetPipMode(top);
    // For a top program other than DMB or video, the bar is shown only if a launcher window
    // exists, and it is posted rather than sent.
    if (top != APP_DMB && top != APP_VIDEO) {
        if (run) ::PostMessage(run, WM_OZ_M_RUN_SHOW, wTop, 4);
        return;
    }
    HWND video = FindAppWindow(APP_DMB);
    if (!video) video = FindNamedWindow(kVideoWindowName);
    const auto hideModeButton = [this] {
        if (m_ModeButtonDlg.m_hWnd) m_ModeButtonDlg.ShowWindow(SW_HIDE);
    };
    // For picture modes 1 and 2, what happens depends on whether the video window is already in
    // front. Any other mode hides the mode button and shows the bar at once.
    if (pip == 1 || pip == 2) {
        if (video && ::GetForegroundWindow() == video) {
            hideModeButton();
            BoundedSend(run, WM_OZ_M_RUN_SHOW, wTop, 4);
        } else if (video) {
            // The picture comes to the front first; the next mode key shows the bar.
            BoundedSend(FindAppWindow(APP_VIDEO), WM_OZ_M_RUN_STATE, 0, 0);
            ::SetForegroundWindow(video);
        } else {
            BoundedSend(run, WM_OZ_M_RUN_SHOW, wTop, 4);
        }
        return;
    }
    BoundedSend(FindAppWindow(APP_VIDEO), WM_OZ_M_RUN_STATE, 1, 0);
    hideModeButton();
    BoundedSend(run, WM_OZ_M_RUN_SHOW, wTop, 4);
}

// This is a debounce. The first change applies at once and opens a kBackViewDebounceMs window.
// Changes that arrive inside the window only record the wanted state, which OnBackViewTimer
// applies later.
void COzMainDlg::BackViewSwitch(BOOL on)
{
    m_bBackViewOn = on;
    if (m_bStartBackView) return;
    m_bStartBackView = TRUE;
    m_bBackViewApplied = on;
    if (on)
        m_AppManager.OnBackView();
    else
        m_AppManager.OffBackView();
    SetTimer(TIMER_BACKVIEW, kBackViewDebounceMs);
}

void COzMainDlg::OnBackViewTimer()
{
    // For example, "on" then "off" within 1.5 s: "on" was applied, so this tick applies "off" and
    // restarts the timer. The next tick finds them equal and closes the window.
    if (m_bBackViewApplied == m_bBackViewOn) {
        m_bStartBackView = FALSE;
        return;
    }
    m_bBackViewApplied = m_bBackViewOn;
    if (m_bBackViewOn)
        m_AppManager.OnBackView();
    else
        m_AppManager.OffBackView();
    SetTimer(TIMER_BACKVIEW, kBackViewDebounceMs);
}

LRESULT COzMainDlg::OnMute(WPARAM, LPARAM)
{
    ToggleMute();
    return 0;
}

LRESULT COzMainDlg::OnRunHide(WPARAM, LPARAM)
{
    // This brings back the mode button that OnModeKey hides when the launcher bar is shown over
    // the video.
    if (m_ModeButtonDlg.m_hWnd) m_ModeButtonDlg.ShowWindow(SW_SHOW);
    return 0;
}

LRESULT COzMainDlg::OnOnMode(WPARAM, LPARAM)
{
    OnModeKey();
    return 0;
}
