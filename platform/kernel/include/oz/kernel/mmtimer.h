// Multimedia timers: timeSetEvent and timeKillEvent. Callbacks run on one thread of their own
// per process, on the unit clock: under a manual clock an advance of N ms runs a periodic
// callback once for every period that passed, and the idle barrier (`unitctl idle`) waits for
// every callback that came due.
#pragma once

#include "oz/base/types.h"

using MMRESULT = UINT;
using LPTIMECALLBACK = void (*)(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR reserved1, DWORD_PTR reserved2);

#define TIME_ONESHOT 0x0000u
#define TIME_PERIODIC 0x0001u
#define TIMERR_NOERROR 0u
#define MMSYSERR_INVALPARAM 11u

// A timer whose first callback comes `delay` ms from now (and then every `delay` ms with
// TIME_PERIODIC); the resolution is not used. Returns its id, or 0 for a delay of 0, no
// callback or a thread that could not be started.
MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
// Ends the timer; once it returns its callback does not run any more (unless called from that
// callback, which then finishes). MMSYSERR_INVALPARAM for an id that is not running.
MMRESULT timeKillEvent(UINT timerId);
