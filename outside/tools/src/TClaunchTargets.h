// Where the calibration program shows its targets, in order, and how near a tap must come.
#pragma once

#include "ozafx.h"

inline constexpr char16_t kTClaunchWindow[] = u"TClaunch";
inline constexpr POINT kTClaunchTargets[] = {{50, 50}, {750, 50}, {750, 430}, {50, 430}, {400, 240}};
inline constexpr int kTClaunchReach = 20;
