// AppStateString, the text form of the application stack ("0;1;3;": AppIds from bottom to top,
// each followed by ';'), as the shell writes it and every program reads it. No window header.
//
// Three readers see the same entries with different rules. The shell and the programs want the
// stack: ReadAppState and TopAppState repair what they read. The progress dialog wants only the
// last entry as written, damaged or not: LastAppStateEntry. The launcher bar wants every piece,
// the unclosed rest too, each by its leading number: ReadAppStatePieces.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "AppVocabulary.h"

// The text of a stack, bottom first: each id in decimal followed by ';'.
std::u16string WriteAppState(std::span<const AppId> stack);

// One entry of a stored text: what stands before one of its ';'.
struct AppStateEntry {
    std::u16string_view text;
    // Its decimal value; -1 when it is empty, holds anything but digits, or has more than four
    // (more than any AppId needs, and far from overflowing).
    AppId value;
};

// The entries of a stored text in order. The piece after the last ';' was never closed: it may
// be a number cut short, and is no entry.
std::vector<AppStateEntry> ReadAppStateEntries(std::u16string_view text);

// The stack a stored text describes, bottom first, always starting with the shell's 0. The
// text may have been damaged (cut short by a power cut, written by hand): an entry that is not
// a decimal number from 1 to 11 of at most two digits (the shell writes no other), or that is
// not closed by ';', is dropped; an id that occurs more than once keeps only its last place, so
// the top stays the last number written. An empty or missing text gives the shell alone.
std::vector<AppId> ReadAppState(std::u16string_view text);

// The top of a stored stack: the last id ReadAppState keeps (0 when only the shell is left).
AppId TopAppState(std::u16string_view text);

// The value of the last entry, unchecked: any number of up to four digits ("0;007;" is 7, "0;12;"
// is 12), -1 when the text has no entry or the last one is no number. Nothing is repaired: a
// damaged last entry does not fall back to the one before it.
AppId LastAppStateEntry(std::u16string_view text);

// Every piece of the text in order, the unclosed rest after the last ';' included (one more
// piece than the text has ';'), each read by its leading number: blanks and a sign may stand
// before the digits, whatever follows them is ignored, a piece without digits reads 0 and a
// number beyond the int range stops at its end. Nothing is dropped or repaired: "0;3;2;" gives
// 0, 3, 2, 0 and "0;3;3;" keeps both 3s.
std::vector<int> ReadAppStatePieces(std::u16string_view text);
