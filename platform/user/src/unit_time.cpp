/*
 * Forwards both queries to the process's kernel::UnitClock instance.
 */
#include "unit_time.h"

#include "oz/kernel/time.h"

namespace oz::user {

uint64_t UnitNow() { return kernel::UnitClock::Instance().Milliseconds(); }

bool ClockManual() { return kernel::UnitClock::Instance().Manual(); }

}  // namespace oz::user
