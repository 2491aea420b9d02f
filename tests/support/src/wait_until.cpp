/*
 * Polling helpers: WaitUntil checks a condition repeatedly under a time limit, a count limit or
 * both, and an overload advances a unit clock between looks. PumpUntil dispatches window messages
 * until its condition holds.
 */
#include "wait_until.h"

#include <thread>

#include "oz/unitctl/unit_control.h"
#include "ozuser.h"

namespace oz::test {

bool WaitUntil(const std::function<bool()>& condition, const Patience& patience)
{
    // A zero limit means no time limit and zero looks means no count limit; with both zero, the
    // wait ends only when the condition holds.
    const auto end = std::chrono::steady_clock::now() + patience.limit;
    const bool timed = patience.limit.count() > 0;
    // Each round checks, then runs step, sleeps for pause and runs between; with looks = 3, the
    // condition is checked three times and the hooks run twice.
    for (int looks = 1;; ++looks) {
        if (condition()) return true;
        if ((timed && std::chrono::steady_clock::now() > end) || (patience.looks > 0 && looks >= patience.looks))
            return false;
        if (patience.step) patience.step();
        std::this_thread::sleep_for(patience.pause);
        if (patience.between) patience.between();
    }
}

bool WaitUntil(oz::unitctl::UnitControl& control, uint32_t stepMs, const std::function<bool()>& condition,
               Patience patience)
{
    // The clock moves first, then any between the caller gave. control is held by reference, which
    // holds because the wait ends before this function returns.
    patience.between = [&control, stepMs, then = std::move(patience.between)] {
        control.ClockAdvance(stepMs);
        if (then) then();
    };
    return WaitUntil(condition, patience);
}

bool PumpUntil(const std::function<bool()>& done)
{
    MSG msg;
    for (;;) {
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
        if (done()) return true;
        // Returns false only when WaitMessage fails; otherwise it blocks until new messages come.
        if (!WaitMessage()) return false;
    }
}

}  // namespace oz::test
