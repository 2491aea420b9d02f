// Registered window messages: one id per name for the whole unit, whatever the order in which
// programs register them. Names are compared without regard to case.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "oz/unit/protocol.h"

namespace oz::unitd {

class AtomTable {
public:
    static constexpr size_t kMaxName = 255;

    // The name's id in 0xC000..0xFFFF; 0 for an empty or too long name, or a full table.
    uint32_t Register(std::string_view name);
    // Every registered name with its id, as far as `budget` bytes of names hold them.
    std::vector<unit::RegisteredName> Known(size_t budget) const;

private:
    std::map<std::string, uint32_t> m_ids;
};

}  // namespace oz::unitd
