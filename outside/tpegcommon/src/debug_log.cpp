#include "oz/tpeg/debug_log.h"

#include <string>

#include "oz/kernel/debug.h"

namespace oz::tpeg {

void DebugLog(std::string_view line)
{
    // The lines are ASCII: widen byte by byte.
    std::u16string wide(line.begin(), line.end());
    wide += u"\r\n";
    OutputDebugString(wide.c_str());
}

void LogIfMoved(std::string_view prefix, std::string_view what, uint64_t now, uint64_t& seen)
{
    if (now == seen) return;
    seen = now;
    DebugLog(std::string(prefix) + ": " + std::string(what) + " " + std::to_string(now));
}

}  // namespace oz::tpeg
