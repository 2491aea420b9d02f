// Fuzz target: the launcher bar's rules. The first byte is the length in UTF-16 units of a stored
// stack text that follows (little-endian); every byte after it is a move: down, up, page back or
// page forward.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "LauncherRules.h"

using namespace launcher;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const size_t units = std::min<size_t>(data[0], (size - 1) / 2);
    std::u16string text(units, u'\0');
    for (size_t i = 0; i < units; ++i) text[i] = static_cast<char16_t>(data[1 + 2 * i] | data[2 + 2 * i] << 8);

    const std::vector<int> list = ReadAppStatePieces(text);
    if (list.size() != static_cast<size_t>(std::count(text.begin(), text.end(), u';')) + 1) std::abort();
    const int top = TopOfList(list);
    if (top < 0 || top >= kPrograms) std::abort();

    Selection selection{top, -1, LayoutStart(PAGE_CURRENT_IN_SLOT1, top, 0)};
    if (SlotOf(top, selection.start) < 0) std::abort();  // a shown bar shows its top
    for (size_t i = 1 + 2 * units; i < size; ++i) {
        const Selection before = selection;
        switch (data[i] % 4) {
        case 0: selection = MoveSelection(selection, true); break;
        case 1: selection = MoveSelection(selection, false); break;
        case 2: selection.start = LayoutStart(PAGE_BACK, selection.current, selection.start); break;
        default: selection.start = LayoutStart(PAGE_FORWARD, selection.current, selection.start); break;
        }
        if (selection.current < 0 || selection.current >= kPrograms) std::abort();
        if (selection.start < 0 || selection.start > kLastStart) std::abort();
        if (selection.previous < -1 || selection.previous >= kPrograms) std::abort();
        // A move that leaves the page brings the page along.
        if (data[i] % 4 < 2 && selection.start != before.start && SlotOf(selection.current, selection.start) < 0)
            std::abort();
        if (std::abs(selection.current - before.current) > 1) std::abort();
        // A slot is marked exactly when its program stands between the shell's 0 and the remainder.
        const auto marked = RunningMarkers(list, selection.start);
        for (int slot = 0; slot < kSlots; ++slot) {
            const int program = selection.start + slot;
            const bool running =
                list.size() >= 2 && std::find(list.begin() + 1, list.end() - 1, program) != list.end() - 1;
            if (marked[static_cast<size_t>(slot)] != running) std::abort();
        }
    }
    return 0;
}
