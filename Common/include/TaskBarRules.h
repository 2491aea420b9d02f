// The task bar's rules without its window: which icon an audio route shows, what the shell sends
// to the codec and the output lines for the stored settings, how the volume figure is laid out,
// and how the output route steps. No window or drawing header comes in here.
#pragma once

#include "ozbase.h"

// The stored output routes ("OZSETUP" "Output").
inline constexpr DWORD TASKBAR_OUTPUT_SPEAKER = 0;
inline constexpr DWORD TASKBAR_OUTPUT_FM = 1;
inline constexpr DWORD TASKBAR_OUTPUT_FM_SPEAKER = 2;

// Icon states 0..9; a route the unit does not have gives none, and the bar keeps what it shows.
inline constexpr int TASKBAR_ICON_STATES = 10;
inline constexpr int TASKBAR_NO_ICON_STATE = -1;

// The pair of pictures of an icon state, by file name in the bar's picture folder.
struct TaskBarIconPictures {
    LPCWSTR normal;
    LPCWSTR pressed;
};
extern const TaskBarIconPictures TASKBAR_ICONS[TASKBAR_ICON_STATES];

// The audio values the bar reads, with the reader's defaults.
struct TaskBarAudioSettings {
    DWORD output = TASKBAR_OUTPUT_FM_SPEAKER;
    DWORD earphone = 0;
    DWORD mute = 0;
    DWORD volume = 9;
    DWORD avOut = 0;
};

// What the shell programs for a set of settings, in the order it is sent: line 84, then (for a
// known route) the codec's mute, its volume when the loudspeaker sounds, and the FM-transmitter
// line output (codec register 9).
struct TaskBarAudioProgram {
    bool line84On = false;
    bool knownRoute = false;  // false: nothing after line 84 is sent, and the icon stays
    DWORD mute = 0;
    bool setVolume = false;
    int volumeLevel = 0;  // 0..11, an index of the volume register table
    bool fmLineOn = false;
    int iconState = TASKBAR_NO_ICON_STATE;
};

// The icon state of (earphone, output, mute), or TASKBAR_NO_ICON_STATE for another output.
int TaskBarIconState(DWORD output, DWORD earphone, DWORD mute);

TaskBarAudioProgram TaskBarAudioPlan(const TaskBarAudioSettings& settings);

// The stored volume (0..11) as a signed number kept inside the scale: a value written by hand
// or by a broken program must neither index past the volume tables nor draw a figure the bar
// has no place for.
int TaskBarVolumeLevel(DWORD stored);
// 0, 9, 18, ..., 90 for levels 0..10, and 100 for 11.
int TaskBarVolumeFigure(int level);

// The digits of a figure 0..100 and where each is drawn, so that the figure stays centred.
struct TaskBarFigureDigit {
    int digit;
    int x;
};
struct TaskBarFigureLayout {
    int count = 0;
    TaskBarFigureDigit digits[3] = {};
};
inline constexpr int TASKBAR_DIGIT_WIDTH = 13;
inline constexpr int TASKBAR_DIGIT_HEIGHT = 16;
inline constexpr int TASKBAR_DIGIT_Y = 14;
TaskBarFigureLayout TaskBarFigureDigits(int figure);

// The next route: 0 -> 1 -> 2 -> 0 (backward 2 -> 1 -> 0 -> 2). A stored value outside the
// routes counts as the default route 2.
DWORD TaskBarNextOutput(DWORD output, BOOL backward);
