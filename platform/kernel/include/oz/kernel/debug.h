// The kernel's debug output. Every text goes, as written and in one piece, to the unit's debug
// log in the board's folder (UTF-8), which every process of the unit appends to; tests read it.
#pragma once

#include <cstddef>
#include <filesystem>

#include "oz/base/types.h"

void OutputDebugString(LPCWSTR outputString);
// printf-style (the unit's formatting: %s takes wide text).
void NKDbgPrintfW(LPCWSTR format, ...);

namespace oz::kernel {

// The unit's debug log: BoardFolder() / "debug.log".
std::filesystem::path DebugLogPath();
// The log keeps the newest texts within about this many bytes: once "debug.log" reaches half
// of it, it becomes "debug.log.1" (replacing the older half) and a new "debug.log" starts.
inline constexpr size_t kDebugLogBytes = 1024 * 1024;
std::filesystem::path OlderDebugLogPath();

}  // namespace oz::kernel
