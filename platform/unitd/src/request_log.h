// The board's request log: the last driver requests of every device, for tests and unitctl.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "oz/unit/protocol.h"

namespace oz::unitd {

class RequestLog {
public:
    static constexpr size_t kCapacity = 1024;
    // Inputs are kept up to this size; the entry still tells the whole size.
    static constexpr size_t kInputKept = 1024;
    // Device names are kept up to this size: a name no device has may be of any length.
    static constexpr size_t kDeviceKept = 64;

    void Add(pid_t pid, std::string_view device, uint32_t code, std::span<const uint8_t> input, bool ok, uint32_t error,
             bool injected);

    // Entries after sequence `after`, of `device` (canonical name) or of all when empty, as many
    // as fit in `budget` encoded bytes (at least one). `more` says whether some were left.
    std::vector<unit::RequestLogEntry> Read(std::string_view device, uint64_t after, size_t budget, bool& more) const;

private:
    // A ring once full: m_oldest is where the next entry goes and the oldest is read from.
    std::vector<unit::RequestLogEntry> m_entries;
    size_t m_oldest = 0;
    uint64_t m_nextSequence = 1;
};

}  // namespace oz::unitd
