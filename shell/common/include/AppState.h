// AppStateString, the text form of the application stack ("0;1;3;": AppIds from bottom to top,
// each followed by ';'), as the shell writes it and every program reads it. No window header.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ShellProtocol.h"

// The text of a stack, bottom first: each id in decimal followed by ';'.
std::u16string WriteAppState(std::span<const AppId> stack);

// The stack a stored text describes, bottom first, always starting with the shell's 0. The
// text may have been damaged (cut short by a power cut, written by hand): an entry that is not
// a decimal number from 1 to 11, or that is not closed by ';', is dropped; an id that occurs
// more than once keeps only its last place, so the top stays the last number written. An empty
// or missing text gives the shell alone.
std::vector<AppId> ReadAppState(std::u16string_view text);

// The top of a stored stack: the last id ReadAppState keeps (0 when only the shell is left).
AppId TopAppState(std::u16string_view text);
