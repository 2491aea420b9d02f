// The dialog's timers, one-shot unless re-armed.
#pragma once

#include "ozafx.h"

inline constexpr UINT kTimerTapGuard = 1;
inline constexpr UINT kTimerSkin = 99;
inline constexpr UINT kTimerScanAsk = 100;
inline constexpr UINT kTimerScanPoll = 101;
inline constexpr UINT kTimerScanWait = 102;
inline constexpr UINT kTimerTune = 300;
inline constexpr UINT kTimerSave = 301;
inline constexpr UINT kTimerWatchdog = 310;
inline constexpr UINT kTimerLayerNormal = 800;  // the normal screen's buttons and the video layer back, once drawn
inline constexpr UINT kTimerLayerPip = 801;     // the video layer back beside the navigation program
inline constexpr UINT kTimerUnlock = 1000;
inline constexpr UINT kTimerRearViewRetry = 1100;   // a rear view that came during a tuning
inline constexpr UINT kTimerLoadEndWait = 1200;     // the navigation program's load end waits for the camera
inline constexpr UINT kTimerChannelButtons = 1300;  // the channel buttons back after a rear view
inline constexpr UINT kTimerPipAfterLoad = 14001;
inline constexpr UINT kTimerLayerFull = 16000;
inline constexpr UINT kTimerStart = 10000;  // 10000 ... 10008: one start-up step each
inline constexpr UINT kTimerFinish = 11000;
inline constexpr UINT kTimerStill = 12000;
inline constexpr UINT kTimerRescan = 13000;
inline constexpr UINT kTimerSignal = 14000;

// "[OZDMB] ..." in the unit's debug log.
void DmbLog(const CString& what);

// The skin ids of the eight channel buttons of a page, in page order.
inline constexpr UINT kChannelButtonIds[8] = {1007, 1008, 1009, 1010, 1011, 1012, 1014, 1015};
