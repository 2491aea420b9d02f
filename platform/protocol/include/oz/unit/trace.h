// The protocol trace: with OZ_UNIT_TRACE=1 in the environment, both sides print every message
// they send and receive to standard error, one line each.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace oz::unit {

bool TraceEnabled();
// `side` names the process ("unitd", "pid 123"), `what` the direction ("->", "<-", peer).
void TracePacket(std::string_view side, std::string_view what, std::span<const uint8_t> packet);

}  // namespace oz::unit
