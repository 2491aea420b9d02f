/*
 * Holds the window-free rules for the launcher bar: the stack's top, each page's start, the
 * running markers and selection moves, all as pure functions on program ids. The bar window calls
 * them, stores the returned page start, and passes it back to SlotOf.
 */
#include "LauncherRules.h"

#include <algorithm>

namespace launcher {

namespace {

bool IsProgram(int id) { return id >= 0 && id < kPrograms; }

}  // namespace

// The last piece is the remainder, so the top is the one before it. For example, 0, 3, 7 and the
// remainder give 7.
int TopOfList(const std::vector<int>& list)
{
    if (list.size() < 2) return 0;
    const int top = list[list.size() - 2];
    return IsProgram(top) ? top : 0;
}

int LayoutStart(PageMode mode, int current, int start)
{
    switch (mode) {
    // With current 6 the start is 5, which puts 6 in slot 1. With current 11 the start is
    // kLastStart.
    case PAGE_CURRENT_IN_SLOT1: return current < 2 ? 0 : current <= 9 ? current - 1 : kLastStart;
    case PAGE_CURRENT_IN_SLOT0: return current < 2 ? 0 : current <= 8 ? current : kLastStart;
    case PAGE_CURRENT_IN_SLOT3: return current < 3 ? 0 : current <= 8 ? current - 3 : kLastStart;
    case PAGE_BACK: return std::max(start - kSlots, 0);
    case PAGE_FORWARD: return std::min(start + kSlots, kLastStart);
    }
    // Reached only for a mode outside the enum, and it keeps the start that was passed in, clamped
    // to the valid range.
    return std::clamp(start, 0, kLastStart);
}

std::array<bool, kSlots> RunningMarkers(const std::vector<int>& list, int start)
{
    std::array<bool, kSlots> marked{};
    // The first piece and the final remainder are skipped. An entry off this page marks nothing.
    for (size_t i = 1; i + 1 < list.size(); ++i) {
        const int slot = SlotOf(list[i], start);
        if (slot >= 0) marked[static_cast<size_t>(slot)] = true;
    }
    return marked;
}

Selection MoveSelection(Selection selection, bool down)
{
    const int old = selection.current;
    const int slot = old - selection.start;
    if (down) {
        if (old >= kPrograms - 1) return selection;
        selection.previous = old;
        selection.current = old + 1;
        if (slot >= kSlots - 1)
            selection.start = LayoutStart(PAGE_CURRENT_IN_SLOT0, selection.current, selection.start);
    } else {
        if (old <= 0) return selection;
        selection.previous = old;
        selection.current = old - 1;
        // Up from 4 on page 4 leaves slot 0, giving current 3 and start
        // LayoutStart(PAGE_CURRENT_IN_SLOT3, 3), which is 0.
        if (slot <= 0) selection.start = LayoutStart(PAGE_CURRENT_IN_SLOT3, selection.current, selection.start);
    }
    return selection;
}

int SlotOf(int program, int start)
{
    // Wide: a stored id may be any int.
    const long long slot = static_cast<long long>(program) - start;
    return slot >= 0 && slot < kSlots ? static_cast<int>(slot) : -1;
}

}  // namespace launcher
