// The unit clock as the window layer reads it.
#pragma once

#include <cstdint>

namespace oz::user {

// Milliseconds of the unit clock (what GetTickCount counts).
uint64_t UnitNow();
// True while the unit's clock is driven by hand: waits for timers then end only when the clock
// is moved (unitd tells every thread), never on a real-time time-out.
bool ClockManual();

}  // namespace oz::user
