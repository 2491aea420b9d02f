// The timers of one thread. Times are unit-clock milliseconds; a timer that came due generates
// one WM_TIMER however many periods passed, and is due again one period after it fired.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "oz/user/user_types.h"

namespace oz::user {

struct DueTimer {
    HWND window = nullptr;
    UINT_PTR id = 0;
    TIMERPROC callback = nullptr;
};

class TimerList {
public:
    // Adds or replaces (same window and id) a timer. Returns the id (a new one for a NULL window).
    UINT_PTR Set(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC callback, uint64_t now);
    bool Kill(HWND window, UINT_PTR id);
    // The procedure that a pending timer of that window and id calls, or NULL.
    TIMERPROC ProcedureOf(HWND window, UINT_PTR id) const;
    // Forgets every timer of a window that is going away.
    void KillAll(HWND window);

    // The first due timer that `accept` takes, re-armed when `remove`.
    template <class Accept>
    std::optional<DueTimer> TakeDue(uint64_t now, bool remove, Accept accept)
    {
        // The longest overdue first, so that a fast timer cannot starve a slow one.
        Timer* first = nullptr;
        for (Timer& t : m_timers)
            if (t.due <= now && (!first || t.due < first->due) && accept(t.window)) first = &t;
        if (!first) return std::nullopt;
        if (remove) first->due = now + Period(first->period);
        return DueTimer{first->window, first->id, first->callback};
    }
    // The earliest due time, if any timer is set.
    std::optional<uint64_t> NextDue() const;
    bool Empty() const { return m_timers.empty(); }

private:
    struct Timer {
        HWND window;
        UINT_PTR id;
        UINT period;
        TIMERPROC callback;
        uint64_t due;
    };
    // A period of 0 fires on every pass of the loop but at most once per millisecond, so that a
    // forgotten 0 ms timer neither spins the processor nor stops a manual clock's unit from
    // ever becoming idle.
    static uint64_t Period(UINT periodMs) { return periodMs == 0 ? 1 : periodMs; }

    std::vector<Timer> m_timers;
    UINT_PTR m_nextThreadTimerId = 1;
};

}  // namespace oz::user
