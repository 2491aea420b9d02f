// The one wait of the tests: look at a condition until it holds, doing something between looks
// (moving the unit's manual clock, letting the unit settle) and giving up after a limit. Each
// caller keeps its own limit: how long a thing may take is the test's to say.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

namespace oz::unitctl {
class UnitControl;
}

namespace oz::test {

struct Patience {
    // Real time after which the wait gives up; 0 for none (`looks` bounds the wait then).
    std::chrono::milliseconds limit = std::chrono::seconds(30);
    // Real time between two looks (finer than a millisecond for a wait that pushes the clock in
    // small steps); 0 for none.
    std::chrono::microseconds pause = std::chrono::milliseconds(10);
    // When not 0, the wait gives up after this many looks as well.
    int looks = 0;
    // Runs after a look that failed, before the pause: a step (a move of the clock, say) whose
    // effect the pause gives time to show to the next look.
    std::function<void()> step = {};
    // Runs after each pause, before the next look.
    std::function<void()> between = {};
};

// Whether `condition` came to hold within the patience.
bool WaitUntil(const std::function<bool()>& condition, const Patience& patience = {});

// The same on the unit's manual clock: after each pause the clock moves by `stepMs` (and then
// `patience.between` runs, if given).
bool WaitUntil(oz::unitctl::UnitControl& control, uint32_t stepMs, const std::function<bool()>& condition,
               Patience patience = {});

// Whether `read` gave the same value on two looks in a row within the patience: something that
// has settled. The first look only takes the value the next one compares with. `last` is left
// with the last value read, settled or not.
template <class Read, class T>
bool WaitSteady(Read read, T& last, const Patience& patience)
{
    bool first = true;
    return WaitUntil(
        [&] {
            T now = read();
            const bool same = !first && now == last;
            first = false;
            last = std::move(now);
            return same;
        },
        patience);
}

// The wait on this thread's messages: handles them until `done` holds, looking after each batch.
// `done` must become true through a message to this thread: between batches the thread blocks
// until the unit sends it one. False when the wait for a message fails.
bool PumpUntil(const std::function<bool()>& done);

}  // namespace oz::test
