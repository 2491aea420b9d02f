// The shell's hardware keys without windows: which keys it registers, and what one key does given
// what the shell and the screen look like (state in, effects out). The dialog gathers the state,
// asks, and carries the effects out in order; tables and the fuzzer drive the same decision.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace ozmain {

enum HotkeyId : uint32_t {
    HK_MENU = 0x2000,
    HK_MUTE = 0x2001,
    HK_UP = 0x2002,
    HK_DOWN = 0x2003,
    HK_NUM0 = 0x2004,
    HK_NUM9 = 0x200D,
    HK_VOL_UP = 0x2014,
    HK_VOL_DOWN = 0x2015,
    HK_F5 = 0x2016,
    HK_EXT_POWER_ON = 0x2019,
    HK_EXT_POWER_OFF = 0x2020,
    HK_POWER = 0x2021,
    HK_EARPHONE_IN = 0x2022,
    HK_EARPHONE_OUT = 0x2023,
    HK_NAVI = 0x2024,
    HK_DMB = 0x2025,
    HK_OK = 0x2026,
    HK_F16 = 0x2027,
    HK_BACK = 0x2028,
    HK_SCREEN = 0x2029,
    HK_SD_IN = 0x2030,
    HK_SD_OUT = 0x2031,
    HK_SD_LOCKED = 0x2032,
    HK_BACKVIEW_ON = 0x2033,
    HK_F23 = 0x2034,
    HK_BACKVIEW_OFF = 0x2035,
    HK_VOL_UP_QUIET = 0x2036,
    HK_VOL_DOWN_QUIET = 0x2037,
};

// Every key is registered with this modifier, so its release arrives too, with the flag in the
// modifier word of lParam.
inline constexpr uint32_t kModKeyUp = 0x1000;
// The key component's lParams for the menu and power keys (VK_F10 in the high word).
inline constexpr uint32_t kComponentPress = 0x790000;
inline constexpr uint32_t kComponentRelease = 0x791000;

struct HotkeyRegistration {
    uint32_t id;
    uint32_t virtualKey;
};
// The registered keys in registration order (the event-only ids are absent).
extern const std::array<HotkeyRegistration, 35> kHotkeys;

// The shell's timers that keys start or stop (the dialog's TIMER_* take these ids).
inline constexpr uint32_t kTimerKeySequence = 3000;
inline constexpr uint32_t kTimerScreenOff = 5000;
inline constexpr uint32_t kTimerCalibrationReset = 7000;
inline constexpr uint32_t kTimerDmbKey = 8000;
inline constexpr uint32_t kTimerMenuCalibration = 16000;
inline constexpr uint32_t kKeySequenceTickMs = 2000;
inline constexpr uint32_t kScreenOffHoldMs = 2000;
inline constexpr uint32_t kCalibrationGestureMs = 1500;
inline constexpr uint32_t kDmbKeyGuardMs = 1000;
inline constexpr uint32_t kMenuCalibrationHoldMs = 3000;
inline constexpr int kMaxVolume = 11;
inline constexpr int kDefaultVolume = 9;

// The service exit: four different digits then the scan key, begun in the home menu. The code is
// the setting's when it names four different digits, else the built-in one.
class KeySequence {
public:
    static constexpr int kScanKey = 10;
    using Code = std::array<int, 4>;

    // Four different digits of the text ("4712"), or nothing.
    static std::optional<Code> ParseCode(std::u16string_view text);
    static Code DefaultCode();

    explicit KeySequence(Code code = DefaultCode()) : m_code(code) {}

    enum class Timer { Keep, Start, Kill };
    struct Result {
        bool completed = false;
        Timer timer = Timer::Keep;
    };
    // A digit 0..9 or the scan key; `menuShown` while the home menu is in front.
    Result Input(int key, bool menuShown);
    // The owner's tick: keeps going (Start again) while keys come, else resets (Kill).
    Timer OnTick();
    void Reset();
    int Step() const { return m_step; }
    bool Armed() const { return m_armed; }

private:
    Code m_code;
    int m_step = 0;
    int m_tickStep = 0;
    bool m_armed = false;
};

// Whether some other window is there (or shown). Each costs the shell a question to the window
// system, and most keys read only a few of them, so the shell hands in a lookup that runs the
// first time a rule reads the fact; a fact given as a value is just that value.
class WindowFact {
public:
    WindowFact(bool value = false) : m_value(value) {}
    explicit WindowFact(std::function<bool()> lookup) : m_lookup(std::move(lookup)) {}
    operator bool() const
    {
        if (m_lookup) {
            m_value = m_lookup();
            m_lookup = nullptr;
        }
        return m_value;
    }

private:
    mutable std::function<bool()> m_lookup;
    mutable bool m_value = false;
};

// What the shell and the screen look like when a key arrives.
struct KeyState {
    bool backViewOn = false;
    bool screenOn = true;
    WindowFact messageBox = false;   // a window "OzMessage"
    WindowFact slideDialog = false;  // a window "SlideDlg"
    WindowFact volumeExists = false;
    WindowFact volumeVisible = false;
    WindowFact extraExists = false;  // the window "extra"
    WindowFact lcdPopupVisible = false;
    WindowFact runVisible = false;  // the launcher bar "OzRun" is on the screen
    WindowFact runExists = false;
    int top = -1;  // top of the application stack, -1 when empty
    int screenMode = -1;
    WindowFact voviExists = false;
    WindowFact audioExists = false;
    WindowFact rivorExists = false;
    bool mainActive = true;
    bool extraOpen = false;
    bool naviVisible = false;
    bool startDmb = false;
    bool endDmb = false;
    bool naviExitGuard = false;
    bool multiMode = false;
    int dmbPipMode = 0;
    bool powerOffQuery = false;
    bool screenOffTimerRunning = false;
    int volume = kDefaultVolume;
    bool mute = false;
    int currentSel = 1;
};

// Where a forwarded key goes.
enum class KeyTarget { None, Volume, Extra, Run, Vovi, Audio, TopApp, Broadcast };

enum class KeyOp {
    StartRun,  // start OzRun and wait for its window (it is the target)
    BoxKey,    // SendMessage(box, KEYDOWN, a)
    SlideOk,   // SendMessage("SlideDlg", KEYDOWN, 126)
    Click,
    StartTimer,  // a = id, b = ms
    KillTimer,   // a = id
    ModeKey,
    ToggleMute,
    ShowVolume,   // "OzVol" M_VOLUME_SHOW (1, 0)
    MoveMenu,     // a = 1 up, 0 down
    Post,         // KEYDOWN a to the target
    Broadcast,    // KEYDOWN a to every window
    NaviKey,      // SendNaviKey(a)
    Navi,         // the navigation key's start-or-raise (file check first)
    MenuButton,   // OnExeApp(a)
    RunSelected,  // file check, then ExecuteApp(currentSel)
    RunApp,       // CAppManager::RunApp(a)
    CalibrationKey,
    WriteVolume,      // "Volume" = a
    AudioUpdate,      // the shell's own AUDIOUPDATE handler (a, b)
    VolumeToOzVol,    // PostMessage("OzVol", AUDIOUPDATE, 0, a)
    VolumeBroadcast,  // PostMessage(broadcast, AUDIOUPDATE, 0, a)
    WriteEarphone,    // "earphone" = a
    PulseLine56,
    Brightness,  // task bar brightness, a = 1 external power
    PowerOffQuery,
    ToggleScreen,
    WriteProtectBox,
    BackView,  // a = 1 on, 0 off (the debounce)
    SetStartDmb,
    ServiceExit,
};

struct KeyEffect {
    KeyOp op;
    int a = 0;
    int b = 0;
    friend bool operator==(const KeyEffect&, const KeyEffect&) = default;
};

struct KeyDecision {
    int result = 0;  // OnHotkey's answer: 1 when a gate or the message box took the key
    KeyTarget target = KeyTarget::None;
    std::vector<KeyEffect> effects;
};

// A press of an id acts; a release acts only for the power key and the key component's menu
// release, the two keys whose meaning lies in how long they are held.
bool IsRelease(uint32_t lParam);

// Whether a key gets past the gates and the release rule to any action or to the message box
// (only the two flags of the state matter for that).
bool KeyPassesGates(uint32_t id, uint32_t lParam, bool backViewOn, bool screenOn);
// Whether the decision of a key reads the stored volume and mute, or OzDMB's picture mode.
bool KeyReadsVolume(uint32_t id);
bool KeyReadsDmbMode(uint32_t id);

// Decides one key. `sequence` is the service recogniser, fed by the digit and scan keys.
KeyDecision DecideHotkey(uint32_t id, uint32_t lParam, const KeyState& state, KeySequence& sequence);

// The window a target names when the state was gathered: never None for a key that posts.
KeyTarget ChooseTarget(const KeyState& state);

// The volume after one step, or nothing at the limit (nothing is written then).
std::optional<int> StepVolume(int volume, int step);

std::string_view KeyOpName(KeyOp op);

}  // namespace ozmain
