// The kit's and the decoder's lines in the unit's debug log.
#pragma once

#include <cstdint>
#include <string_view>

namespace oz::tpeg {

void DebugLog(std::string_view line);

// Logs "PREFIX: WHAT N" when a counter moved since the last look and remembers the new value.
void LogIfMoved(std::string_view prefix, std::string_view what, uint64_t now, uint64_t& seen);

}  // namespace oz::tpeg
