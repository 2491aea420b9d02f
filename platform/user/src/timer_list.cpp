/*
 * Keeps one thread's timers in an unsorted vector keyed by window and id. Set adds a timer or
 * re-arms an existing one, Kill and KillAll remove timers, and ProcedureOf and NextDue scan the
 * list. Thread timers (null window) take their ids from a counter instead of the caller.
 */
#include "timer_list.h"

#include <algorithm>

namespace oz::user {

UINT_PTR TimerList::Set(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC callback, uint64_t now)
{
    if (!window) {
        // Thread timers get their id from us; it must not collide with a live one.
        do {
            // The counter skips 0 when it wraps, so a thread timer's id is never 0. The caller's
            // id is overwritten.
            id = m_nextThreadTimerId++;
            if (m_nextThreadTimerId == 0) m_nextThreadTimerId = 1;
        } while (
            std::any_of(m_timers.begin(), m_timers.end(), [&](const Timer& t) { return !t.window && t.id == id; }));
    }
    // For example, now 1000 and period 250 give due 1250. A period of 0 makes the timer due at
    // once.
    const uint64_t due = now + periodMs;
    for (Timer& t : m_timers) {
        // A matching timer is re-armed in place, so a window and id pair never appears twice.
        if (t.window == window && t.id == id) {
            t.period = periodMs;
            t.callback = callback;
            t.due = due;
            return id;
        }
    }
    m_timers.push_back(Timer{window, id, periodMs, callback, due});
    return id;
}

bool TimerList::Kill(HWND window, UINT_PTR id)
{
    const auto it = std::find_if(m_timers.begin(), m_timers.end(),
                                 [&](const Timer& t) { return t.window == window && t.id == id; });
    if (it == m_timers.end()) return false;
    m_timers.erase(it);
    return true;
}

TIMERPROC TimerList::ProcedureOf(HWND window, UINT_PTR id) const
{
    const auto it = std::find_if(m_timers.begin(), m_timers.end(),
                                 [&](const Timer& t) { return t.window == window && t.id == id; });
    return it == m_timers.end() ? nullptr : it->callback;
}

void TimerList::KillAll(HWND window)
{
    // Passing a null window removes every thread timer.
    std::erase_if(m_timers, [&](const Timer& t) { return t.window == window; });
}

std::optional<uint64_t> TimerList::NextDue() const
{
    // Stays empty when no timer is set.
    std::optional<uint64_t> next;
    for (const Timer& t : m_timers)
        if (!next || t.due < *next) next = t.due;
    return next;
}

}  // namespace oz::user
