/*
 * Writes one trace line per packet to stderr when OZ_UNIT_TRACE is set to a non-empty value other
 * than "0".
 */
#include "oz/unit/trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "oz/unit/protocol.h"

namespace oz::unit {

bool TraceEnabled()
{
    // The static is initialised on the first call, so changes to the environment after that have
    // no effect.
    static const bool enabled = [] {
        const char* v = std::getenv("OZ_UNIT_TRACE");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return enabled;
}

void TracePacket(std::string_view side, std::string_view what, std::span<const uint8_t> packet)
{
    if (!TraceEnabled()) return;
    const std::string line =
        "oz-trace [" + std::string(side) + "] " + std::string(what) + " " + Describe(packet) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);  // one write per line keeps both sides' lines whole
}

}  // namespace oz::unit
