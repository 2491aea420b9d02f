/*
 * Turns one registered key plus a snapshot of the shell into an ordered list of effects, without
 * touching any window. DecideHotkey first applies the rear-view, screen-off and release gates,
 * then lets the message box take OK and Back, and then picks a target with ChooseTarget. After
 * that it appends effects by key id through Effects, which writes into the decision in call order.
 * Digit and scan keys also feed a KeySequence; its timer requests become start or kill effects on
 * kTimerKeySequence, and its completion adds ServiceExit.
 */
#include "HotKeys.h"

#include <algorithm>

#include "AppVocabulary.h"
#include "ShellRules.h"

namespace ozmain {
namespace {

// Ids that still act while the camera is shown: the board's own reports and the helpers of the
// unit beside the picture.
bool PassesRearView(uint32_t id)
{
    switch (id) {
    case HK_F5:
    case 0x2017:
    case 0x2018:
    case HK_EARPHONE_IN:
    case HK_EARPHONE_OUT:
    case HK_SD_IN:
    case HK_SD_OUT:
    case HK_SD_LOCKED:
    case HK_BACKVIEW_OFF: return true;
    default: return false;
    }
}

// With the screen off, only power, screen and back-view-on get through, so every other key does
// nothing until the screen is back.
bool PassesScreenOff(uint32_t id) { return id == HK_POWER || id == HK_SCREEN || id == HK_BACKVIEW_ON; }

class Effects {
public:
    // Holds a reference to the decision's vector, so it must not outlive it. Returning *this lets
    // add(A)(B) append two effects in that order.
    explicit Effects(KeyDecision& decision) : m_list(decision.effects) {}
    Effects& operator()(KeyOp op, int a = 0, int b = 0)
    {
        m_list.push_back({op, a, b});
        return *this;
    }

private:
    std::vector<KeyEffect>& m_list;
};

void KeySequenceTimer(Effects& add, KeySequence::Timer timer)
{
    // Keep adds no effect.
    if (timer == KeySequence::Timer::Start) add(KeyOp::StartTimer, kTimerKeySequence, kKeySequenceTickMs);
    if (timer == KeySequence::Timer::Kill) add(KeyOp::KillTimer, kTimerKeySequence);
}

bool KeySequenceInput(Effects& add, KeySequence& sequence, int key, bool menuShown)
{
    const auto result = sequence.Input(key, menuShown);
    KeySequenceTimer(add, result.timer);
    if (result.completed) add(KeyOp::ServiceExit);
    return result.completed;
}

void Volume(Effects& add, const KeyState& s, int step)
{
    // The click and the volume popup come before the step, so even at the limit the key clicks and
    // shows. For example, 5 down gives WriteVolume 4, AudioUpdate(0, 4) and VolumeToOzVol 4, while
    // 11 up only lifts a mute.
    add(KeyOp::Click);
    if (s.volumeExists) add(KeyOp::ShowVolume);
    const auto next = StepVolume(s.volume, step);
    if (!next) {
        // At the limit the key only lifts a mute.
        if (s.mute) add(KeyOp::ToggleMute);
        return;
    }
    add(KeyOp::WriteVolume, *next);
    add(KeyOp::AudioUpdate, 0, *next);
    if (s.volumeExists) add(KeyOp::VolumeToOzVol, *next);
}

// No click or popup here, and the broadcast goes out even at the limit with the unchanged value:
// 11 up broadcasts 11 without a write.
void QuietVolume(Effects& add, const KeyState& s, int step)
{
    const auto next = StepVolume(s.volume, step);
    if (next) add(KeyOp::WriteVolume, *next);
    const int value = next.value_or(s.volume);
    add(KeyOp::VolumeBroadcast, value);
    if (s.volumeExists) add(KeyOp::VolumeToOzVol, value);
}

// The home menu has the keys only while the main dialog is active and the extra menu is not open.
bool InMenu(const KeyState& s) { return s.mainActive && !s.extraOpen; }

}  // namespace

// Registration order; the ids from 0x2004 to 0x200D are HK_NUM0 to HK_NUM9. HK_EXT_POWER_ON,
// HK_EXT_POWER_OFF and HK_F23 have no entry.
const std::array<HotkeyRegistration, 35> kHotkeys = {{
    {HK_MENU, 0x0D},         {HK_MUTE, 0x72},         {HK_UP, 0x26},
    {HK_DOWN, 0x28},         {0x2004, 0x60},          {0x2005, 0x61},
    {0x2006, 0x62},          {0x2007, 0x63},          {0x2008, 0x64},
    {0x2009, 0x65},          {0x200A, 0x66},          {0x200B, 0x67},
    {0x200C, 0x68},          {0x200D, 0x69},          {HK_VOL_UP, 0x70},
    {HK_VOL_DOWN, 0x71},     {HK_F5, 0x74},           {HK_POWER, 0x79},
    {HK_EARPHONE_IN, 0x7A},  {HK_EARPHONE_OUT, 0x7B}, {HK_NAVI, 0x7C},
    {HK_DMB, 0x7D},          {HK_OK, 0x7E},           {HK_F16, 0x7F},
    {HK_BACK, 0x80},         {HK_SCREEN, 0x81},       {HK_SD_IN, 0x82},
    {HK_SD_OUT, 0x83},       {HK_SD_LOCKED, 0x84},    {HK_BACKVIEW_ON, 0x85},
    {HK_BACKVIEW_OFF, 0x87}, {HK_VOL_UP_QUIET, 0x24}, {HK_VOL_DOWN_QUIET, 0x23},
    {0x2038, 0x88},          {0x2039, 0x89},
}};

std::optional<KeySequence::Code> KeySequence::ParseCode(std::u16string_view text)
{
    // "4712" gives {4, 7, 1, 2}. "471" fails on length, "47a2" fails on the letter, and "4714"
    // fails at the last digit because 4 was already placed.
    if (text.size() != 4) return std::nullopt;
    Code code{};
    for (size_t i = 0; i < 4; ++i) {
        if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
        code[i] = text[i] - u'0';
        // Compares only against the digits placed before position i.
        if (std::find(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(i), code[i]) !=
            code.begin() + static_cast<std::ptrdiff_t>(i))
            return std::nullopt;
    }
    return code;
}

KeySequence::Code KeySequence::DefaultCode() { return {7, 3, 9, 1}; }

KeySequence::Result KeySequence::Input(int key, bool menuShown)
{
    Result result;
    // The scan key completes the code only when armed after all four digits. Otherwise it is
    // ignored without a reset, so a scan press in the middle keeps the progress.
    if (key == kScanKey) {
        if (m_armed && m_step == 4) {
            Reset();
            result.completed = true;
            result.timer = Timer::Kill;
        }
        return result;  // early: the progress stays
    }
    if (key < 0 || key > 9) return result;
    // With code 7391, a 7 in the menu arms and starts the timer, then 3, 9 and 1 bring the step to
    // 4, and the scan key completes. A wrong digit, or a fifth one, resets and kills the timer
    // only if it was armed.
    if (key == m_code[0] && m_step == 0 && menuShown) {
        m_armed = true;
        m_step = 1;
        m_tickStep = 0;
        result.timer = Timer::Start;
        return result;
    }
    if (m_armed && m_step < 4 && key == m_code[static_cast<size_t>(m_step)]) {
        ++m_step;
        return result;
    }
    const bool wasArmed = m_armed;
    Reset();
    if (wasArmed) result.timer = Timer::Kill;
    return result;
}

KeySequence::Timer KeySequence::OnTick()
{
    // Each tick compares the step with the one saved at the last tick. If no digit came within a
    // tick period, it resets and kills; otherwise it saves the step and starts again.
    if (!m_armed) return Timer::Kill;
    if (m_step == m_tickStep) {
        Reset();
        return Timer::Kill;
    }
    m_tickStep = m_step;
    return Timer::Start;
}

void KeySequence::Reset()
{
    m_step = 0;
    m_tickStep = 0;
    m_armed = false;
}

bool IsRelease(uint32_t lParam) { return (lParam & kModKeyUp) != 0; }

std::optional<int> StepVolume(int volume, int step)
{
    // The clamp makes a stored value out of range step from the nearest bound: 15 with -1 gives
    // 10, 15 with +1 gives nothing, and -3 with +1 gives 1.
    const int next = std::clamp(volume, 0, kMaxVolume) + step;
    if (next < 0 || next > kMaxVolume) return std::nullopt;
    return next;
}

KeyTarget ChooseTarget(const KeyState& s)
{
    // Precedence runs from the volume popup, to the extra window, to the launcher, to VOVI, to the
    // audio program, then to the top program. A key is broadcast only when the stack is empty.
    if (s.volumeVisible) return KeyTarget::Volume;
    if (s.extraExists) return KeyTarget::Extra;
    // The open launcher has the keys: its popup, or its bar that stayed when the popup went.
    if (s.lcdPopupVisible || s.runVisible) return KeyTarget::Run;
    if (s.top == APP_NAVI && (s.screenMode == 2 || s.screenMode == 5) && s.voviExists) return KeyTarget::Vovi;
    // Without "VOVI" beside it the next rule decides.
    if (s.top == APP_NAVI && s.audioExists) return KeyTarget::Audio;
    if (s.top >= 0) return KeyTarget::TopApp;
    return KeyTarget::Broadcast;
}

bool KeyPassesGates(uint32_t id, uint32_t lParam, bool backViewOn, bool screenOn)
{
    if (backViewOn && !PassesRearView(id)) return false;
    if (!screenOn && !PassesScreenOff(id)) return false;
    // kComponentRelease carries the kModKeyUp bit, so it counts as a release and passes only
    // through this exception. A plain release of OK does not pass.
    return !IsRelease(lParam) || id == HK_POWER || (id == HK_MENU && lParam == kComponentRelease);
}

bool KeyReadsVolume(uint32_t id)
{
    return id == HK_VOL_UP || id == HK_VOL_DOWN || id == HK_VOL_UP_QUIET || id == HK_VOL_DOWN_QUIET;
}

bool KeyReadsDmbMode(uint32_t id) { return id == HK_DMB; }

KeyDecision DecideHotkey(uint32_t id, uint32_t lParam, const KeyState& s, KeySequence& sequence)
{
    KeyDecision d;
    Effects add(d);
    if (!KeyPassesGates(id, lParam, s.backViewOn, s.screenOn)) {
        // The answer is 1 only when the rear view blocked the key; a rejection for screen-off or
        // for a release answers 0.
        d.result = s.backViewOn && !PassesRearView(id) ? 1 : 0;
        return d;
    }
    const bool release = IsRelease(lParam);
    // This comes before the target is chosen, so the message box takes OK and Back without
    // starting the launcher.
    if ((id == HK_OK || id == HK_BACK) && s.messageBox) {
        add(KeyOp::BoxKey, id == HK_OK ? OZKEY_OK : OZKEY_BACK);
        d.result = 1;
        return d;
    }
    d.target = ChooseTarget(s);
    // StartRun comes before every key effect, so the launcher is up before a Post is aimed at it.
    if (d.target == KeyTarget::Run && !s.runExists) add(KeyOp::StartRun);

    // Besides feeding the sequence, a digit is always forwarded: to the navigation program when it
    // is visible, otherwise posted to the target.
    if (id >= HK_NUM0 && id <= HK_NUM9) {
        const int digit = static_cast<int>(id - HK_NUM0);
        KeySequenceInput(add, sequence, digit, s.mainActive);
        if (s.naviVisible)
            add(KeyOp::NaviKey, digit);
        else
            add(KeyOp::Post, OZKEY_NUM0 + digit);
        return d;
    }
    switch (id) {
    case HK_MENU:
        if (!release && s.slideDialog) add(KeyOp::SlideOk);
        // The component's press starts the 3 s calibration hold, and its release kills it and runs
        // the mode key. A plain press from the registered key (lParam 0) kills the timer, clicks
        // and runs the mode key.
        if (lParam == kComponentPress) {
            add(KeyOp::StartTimer, kTimerMenuCalibration, kMenuCalibrationHoldMs);
        } else if (lParam == kComponentRelease) {
            add(KeyOp::KillTimer, kTimerMenuCalibration);
            add(KeyOp::ModeKey);
        } else if (lParam == 0) {
            add(KeyOp::KillTimer, kTimerMenuCalibration);
            add(KeyOp::Click);
            add(KeyOp::ModeKey);
        }
        break;
    case HK_MUTE:
        add(KeyOp::ToggleMute);
        if (s.volumeExists) add(KeyOp::ShowVolume);
        break;
    case HK_UP:
    case HK_DOWN:
        add(KeyOp::Click);
        // With the volume popup shown, up and down only click.
        if (s.volumeVisible) break;
        if (InMenu(s))
            add(KeyOp::MoveMenu, id == HK_UP ? 1 : 0);
        else
            add(KeyOp::Post, id == HK_UP ? OZKEY_UP : OZKEY_DOWN);
        break;
    case HK_VOL_UP: Volume(add, s, 1); break;
    case HK_VOL_DOWN: Volume(add, s, -1); break;
    case HK_F5: add(KeyOp::PulseLine56); break;
    case HK_EXT_POWER_ON: add(KeyOp::Brightness, 1); break;
    case HK_EXT_POWER_OFF:
        if (!s.powerOffQuery) add(KeyOp::Brightness, 0)(KeyOp::PowerOffQuery);
        break;
    case HK_POWER:
        // The press starts the 2 s screen-off timer. A release while it still runs is a short
        // press and toggles mute; a release after it has fired adds nothing here.
        if (lParam == kComponentPress) {
            add(KeyOp::StartTimer, kTimerScreenOff, kScreenOffHoldMs);
        } else if (lParam == kComponentRelease && s.screenOffTimerRunning) {
            add(KeyOp::KillTimer, kTimerScreenOff);
            add(KeyOp::ToggleMute);
            if (s.screenOn && s.volumeExists) add(KeyOp::ShowVolume);
        }
        break;
    case HK_EARPHONE_IN:
    case HK_EARPHONE_OUT:
        add(KeyOp::WriteEarphone, id == HK_EARPHONE_IN ? 1 : 0);
        add(KeyOp::AudioUpdate, 1, 0);
        break;
    case HK_NAVI:
        add(KeyOp::Click);
        if (s.slideDialog) add(KeyOp::SlideOk);
        if (s.naviExitGuard) break;
        if (InMenu(s)) {
            add(KeyOp::MenuButton, kMenuButtonNavi);
            break;
        }
        if (s.extraOpen) add(KeyOp::Post, OZKEY_BACK);
        add(KeyOp::Navi);
        break;
    case HK_DMB:
        add(KeyOp::Click);
        if (s.slideDialog) add(KeyOp::SlideOk);
        // While a DMB start or end is flagged, the key only clicks and confirms the slide dialog.
        if (s.endDmb || s.startDmb) break;
        add(KeyOp::SetStartDmb);
        add(KeyOp::StartTimer, kTimerDmbKey, kDmbKeyGuardMs);
        if (s.extraOpen) add(KeyOp::Post, OZKEY_BACK);
        if (s.mainActive) {
            add(KeyOp::MenuButton, kMenuButtonDmb);
        } else if (s.voviExists) {
            // OzDMB beside the navigation program in PipMode 5 keeps its screen mode.
            if (!(s.rivorExists && !s.multiMode && s.dmbPipMode == 5)) {
                d.target = KeyTarget::Vovi;
                add(KeyOp::Post, OZKEY_DMB);
            }
        } else {
            add(KeyOp::RunApp, APP_DMB);
        }
        break;
    case HK_OK:
        add(KeyOp::Click);
        if (InMenu(s))
            add(KeyOp::RunSelected);
        else
            add(KeyOp::Post, OZKEY_OK);
        break;
    case HK_F16: {
        // The sequence sees the scan key first. A completed exit or a key outside the menu posts
        // OZKEY_SCAN; in the menu otherwise it becomes the calibration key.
        const bool completed = KeySequenceInput(add, sequence, KeySequence::kScanKey, s.mainActive);
        if (!completed && InMenu(s))
            add(KeyOp::CalibrationKey);
        else
            add(KeyOp::Post, OZKEY_SCAN);
        break;
    }
    case HK_BACK:
        add(KeyOp::Click);
        // Back puts the open launcher away first, over the navigation program too.
        if (s.top == APP_NAVI && d.target != KeyTarget::Run)
            add(KeyOp::NaviKey, NAVIKEYCODE_CLOSE);
        else
            add(KeyOp::Post, OZKEY_BACK);
        break;
    case HK_SCREEN: add(KeyOp::ToggleScreen); break;
    case HK_SD_IN: add(KeyOp::Broadcast, OZKEY_SD_IN); break;
    case HK_SD_OUT: add(KeyOp::Broadcast, OZKEY_SD_OUT); break;
    case HK_SD_LOCKED: add(KeyOp::WriteProtectBox); break;
    case HK_BACKVIEW_ON:
        // The screen is turned on before the rear view and the extra menu is put away.
        if (!s.screenOn) add(KeyOp::ToggleScreen);
        if (s.extraOpen) add(KeyOp::Post, OZKEY_BACK);
        add(KeyOp::BackView, 1);
        break;
    case HK_F23: add(KeyOp::Broadcast, OZKEY_F23); break;
    case HK_BACKVIEW_OFF: add(KeyOp::BackView, 0); break;
    case HK_VOL_UP_QUIET: QuietVolume(add, s, 1); break;
    case HK_VOL_DOWN_QUIET: QuietVolume(add, s, -1); break;
    default: break;
    }
    return d;
}

std::string_view KeyOpName(KeyOp op)
{
    static constexpr std::string_view kNames[] = {
        "StartRun",    "BoxKey",        "SlideOk",       "Click",           "StartTimer",    "KillTimer",
        "ModeKey",     "ToggleMute",    "ShowVolume",    "MoveMenu",        "Post",          "Broadcast",
        "NaviKey",     "Navi",          "MenuButton",    "RunSelected",     "RunApp",        "CalibrationKey",
        "WriteVolume", "AudioUpdate",   "VolumeToOzVol", "VolumeBroadcast", "WriteEarphone", "PulseLine56",
        "Brightness",  "PowerOffQuery", "ToggleScreen",  "WriteProtectBox", "BackView",      "SetStartDmb",
        "ServiceExit",
    };
    const auto index = static_cast<size_t>(op);
    // The names follow the enum order, 31 for 31 ops; an op outside the table gives "?".
    return index < std::size(kNames) ? kNames[index] : "?";
}

}  // namespace ozmain
