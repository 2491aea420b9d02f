// The launcher bar's decisions without a window: the top of the stored stack as the bar reads it
// (the vocabulary's ReadAppStatePieces), which four programs a page shows, the running markers,
// and where the selection goes. No window header, so they can be tabled and fuzzed alone.
#pragma once

#include <array>
#include <vector>

#include "AppState.h"
#include "AppVocabulary.h"

namespace launcher {

inline constexpr int kPrograms = APP_CALC + 1;  // AppId 0 ... 11 have a slot picture
inline constexpr int kSlots = 4;                // slots per page
inline constexpr int kLastStart = kPrograms - kSlots;

// How a page is laid out: where the current program lands, or a page turn.
enum PageMode : int {
    PAGE_CURRENT_IN_SLOT1 = 0,
    PAGE_CURRENT_IN_SLOT0 = 1,
    PAGE_CURRENT_IN_SLOT3 = 2,
    PAGE_BACK = 3,
    PAGE_FORWARD = 4,
};

// The top of a stored stack as the bar reads it (ReadAppStatePieces): the piece before the
// remainder. 0 when the stack holds none, and for an entry outside 0 ... 11, which no slot shows.
int TopOfList(const std::vector<int>& list);

// The first program of the page (0 ... 8) after laying out in `mode`.
int LayoutStart(PageMode mode, int current, int start);

// Which slots of the page starting at `start` show a running program: every piece between the
// shell's first 0 and the remainder that the page shows.
std::array<bool, kSlots> RunningMarkers(const std::vector<int>& list, int start);

struct Selection {
    int current = 0;    // the selected program
    int previous = -1;  // the one before the last move, -1 for none
    int start = 0;      // the page
};

// Up (38) or down (40): one program along, turning the page when the selection leaves it.
// Nothing moves past 0 or 11.
Selection MoveSelection(Selection selection, bool down);

// The slot (0 ... 3) that shows `program` on the page, or -1 when the page does not show it.
int SlotOf(int program, int start);

}  // namespace launcher
