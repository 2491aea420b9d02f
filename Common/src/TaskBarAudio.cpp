// The task bar's audio routing, backlight and program start: the stored settings turned into
// the codec, the output lines and the icon.
#include "TaskBar.h"

#include <cstdint>

#include "common.h"

namespace {

constexpr int NUMBER = 4;

constexpr DWORD LINE_EARPHONE_PATH = 84;
constexpr DWORD LINE_NAVIGATION = 56;
LPCTSTR const NAVIGATION_PROGRAM = _T("\\SDMMC Card\\Rivor\\Rivor.exe");

constexpr DWORD BRIGHTNESS_OUT_DEFAULT = 4;
constexpr DWORD BRIGHTNESS_IN_DEFAULT = 2;

// The fallback is stored first, so it is returned whenever ReadSetting does not write the value;
// the call's result is not checked.
DWORD ReadNumber(const OzSetting& setting, DWORD fallback)
{
    DWORD value = fallback;
    CCommon::ReadSetting(setting, NUMBER, &value);
    return value;
}

}  // namespace

TaskBarAudioSettings CTaskBar::ReadAudioSettings()
{
    // Each field starts at its TaskBarAudioSettings default, which is the fallback for its own
    // read.
    TaskBarAudioSettings settings;
    settings.output = ReadNumber(SETTING_SETUP_OUTPUT, settings.output);
    settings.earphone = ReadNumber(SETTING_SETUP_EARPHONE, settings.earphone);
    settings.mute = ReadNumber(SETTING_SETUP_MUTE, settings.mute);
    settings.volume = ReadNumber(SETTING_SETUP_VOLUME, settings.volume);
    settings.avOut = ReadNumber(SETTING_SETUP_AVOUT, settings.avOut);
    return settings;
}

void CTaskBar::ShowIconState(int state)
{
    // TASKBAR_NO_ICON_STATE keeps the current icon and only repaints.
    if (state != TASKBAR_NO_ICON_STATE) m_nIconState = state;
    // Before OnCreate sets m_bCreated, or without a window, the state is only stored.
    if (m_bCreated && m_hWnd) {
        Invalidate(FALSE);
        UpdateWindow();
    }
}

void CTaskBar::UpdateAudioState()
{
    // Only the shell's bar programs the lines, mute, volume and codec; a program's bar reads the
    // settings and shows the icon.
    if (m_bShell) {
        ApplyAudioState();
    } else {
        ReadAudioState();
    }
}

void CTaskBar::ReadAudioState()
{
    const TaskBarAudioSettings settings = ReadAudioSettings();
    // With the earphone off, the earphone line is driven low even from a program's bar.
    if (!settings.earphone) CCommon::SetGPIO(LINE_EARPHONE_PATH, 0);
    ShowIconState(TaskBarIconState(settings.output, settings.earphone, settings.mute));
}

void CTaskBar::ApplyAudioState()
{
    const TaskBarAudioProgram program = TaskBarAudioPlan(ReadAudioSettings());
    CCommon::SetGPIO(LINE_EARPHONE_PATH, program.line84On ? 1 : 0);
    // An unknown route leaves mute, volume and codec as they are; only the line and icon change.
    if (program.knownRoute) {
        CCommon::SetMute(program.mute);
        // The earphone's volume table holds the loudspeaker's values.
        if (program.setVolume) CCommon::SetVolume(CCommon::VolumeValue(program.volumeLevel));
        CCommon::SetCodecReg9(program.fmLineOn ? CODEC_REG9_FM_ON : CODEC_REG9_FM_OFF);
    }
    ShowIconState(program.iconState);
}

void CTaskBar::ApplyBrightness(BOOL external)
{
    m_bExternalPower = external != FALSE;
    // External power takes the OUT brightness (default 4), otherwise the IN one (default 2).
    const DWORD level = m_bExternalPower ? ReadNumber(SETTING_SETUP_BRIGHTNESS_OUT, BRIGHTNESS_OUT_DEFAULT)
                                         : ReadNumber(SETTING_SETUP_BRIGHTNESS_IN, BRIGHTNESS_IN_DEFAULT);
    // A level outside the table takes its nearest end rather than reading past it.
    CCommon::SetBacklight(CCommon::BacklightValue(static_cast<int>(static_cast<int32_t>(level))));
}

void CTaskBar::CycleOutput(BOOL backward)
{
    // The stored output, FM speaker when unread, is stepped forward or back and written before
    // UpdateAudioState reads it again.
    const DWORD output = TaskBarNextOutput(ReadNumber(SETTING_SETUP_OUTPUT, TASKBAR_OUTPUT_FM_SPEAKER), backward);
    CCommon::WriteSetting(SETTING_SETUP_OUTPUT, NUMBER, &output);
    UpdateAudioState();
}

BOOL CTaskBar::RunProgram(LPCTSTR file, LPCTSTR parameters)
{
    // Only the navigation program drives LINE_NAVIGATION low before it starts; other files, or
    // null, leave it alone.
    if (file && wcscmp(file, NAVIGATION_PROGRAM) == 0) CCommon::SetGPIO(LINE_NAVIGATION, 0);
    return CCommon::StartProgram(file, parameters);
}
