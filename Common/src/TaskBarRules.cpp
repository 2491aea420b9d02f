// The task bar's routing, figure and stepping rules.
#include "TaskBarRules.h"

#include <algorithm>
#include <cstdint>

const TaskBarIconPictures TASKBAR_ICONS[TASKBAR_ICON_STATES] = {
    {_T("spk_N_bt.bmp"), _T("spk_A_bt.bmp")},
    {_T("fmt_N_bt.bmp"), _T("fmt_A_bt.bmp")},
    {_T("fmtspk_N_bt.bmp"), _T("fmtspk_A_bt.bmp")},
    // The muted loudspeaker's names differ from the other muted pairs on the flash.
    {_T("spk_NM_bt.bmp"), _T("spk_NA_bt.bmp")},
    {_T("fmt_MN_bt.bmp"), _T("fmt_MA_bt.bmp")},
    {_T("fmtspk_MN_bt.bmp"), _T("fmtspk_MA_bt.bmp")},
    {_T("head_N_bt.bmp"), _T("head_A_bt.bmp")},
    {_T("head_MN_bt.bmp"), _T("head_MA_bt.bmp")},
    {_T("headfmt_N_bt.bmp"), _T("headfmt_A_bt.bmp")},
    {_T("headfmt_MN_bt.bmp"), _T("headfmt_MA_bt.bmp")},
};

int TaskBarIconState(DWORD output, DWORD earphone, DWORD mute)
{
    // Rows: no earphone, earphone; columns: the routes. The FM transmitter alone carries the
    // sound away from the earphone too, so it shows the same icon with or without one.
    static constexpr int unmuted[2][3] = {{0, 1, 2}, {6, 1, 8}};
    static constexpr int muted[2][3] = {{3, 4, 5}, {7, 4, 9}};
    if (output > TASKBAR_OUTPUT_FM_SPEAKER) return TASKBAR_NO_ICON_STATE;
    const int row = earphone ? 1 : 0;
    return mute ? muted[row][output] : unmuted[row][output];
}

TaskBarAudioProgram TaskBarAudioPlan(const TaskBarAudioSettings& settings)
{
    TaskBarAudioProgram program;
    // The earphone path carries the sound unless the external output has it.
    program.line84On = settings.earphone && settings.avOut == 0;
    const bool muted = settings.mute != 0;
    switch (settings.output) {
    case TASKBAR_OUTPUT_SPEAKER:
        program.mute = muted ? 1 : 0;
        program.setVolume = !muted;
        break;
    case TASKBAR_OUTPUT_FM:
        // The transmitter takes the line output; the codec's own outputs stay silent.
        program.mute = 1;
        program.fmLineOn = !muted;
        break;
    case TASKBAR_OUTPUT_FM_SPEAKER:
        program.mute = muted ? 1 : 0;
        program.setVolume = !muted;
        program.fmLineOn = !muted;
        break;
    default: return program;
    }
    program.knownRoute = true;
    program.volumeLevel = TaskBarVolumeLevel(settings.volume);
    program.iconState = TaskBarIconState(settings.output, settings.earphone, settings.mute);
    return program;
}

int TaskBarVolumeLevel(DWORD stored) { return std::clamp(static_cast<int>(static_cast<int32_t>(stored)), 0, 11); }

int TaskBarVolumeFigure(int level) { return level >= 11 ? 100 : level * 9; }

TaskBarFigureLayout TaskBarFigureDigits(int figure)
{
    figure = std::clamp(figure, 0, 100);
    TaskBarFigureLayout layout;
    if (figure == 100) {
        layout.count = 3;
        layout.digits[0] = {1, 90};
        layout.digits[1] = {0, 103};
        layout.digits[2] = {0, 116};
    } else if (figure >= 10) {
        layout.count = 2;
        layout.digits[0] = {figure / 10, 96};
        layout.digits[1] = {figure % 10, 109};
    } else {
        layout.count = 1;
        layout.digits[0] = {figure, 102};
    }
    return layout;
}

DWORD TaskBarNextOutput(DWORD output, BOOL backward)
{
    if (output > TASKBAR_OUTPUT_FM_SPEAKER) output = TASKBAR_OUTPUT_FM_SPEAKER;
    return backward ? (output + 2) % 3 : (output + 1) % 3;
}
