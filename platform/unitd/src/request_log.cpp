/*
 * Keeps recent driver requests in a ring of kCapacity entries, each stamped with a sequence number
 * that rises by one on every Add. Read walks the ring from the oldest entry and filters by
 * sequence and device. A caller pages by passing the last sequence it got as `after`.
 */
#include "request_log.h"

#include <algorithm>

namespace oz::unitd {

void RequestLog::Add(pid_t pid, std::string_view device, uint32_t code, std::span<const uint8_t> input, bool ok,
                     uint32_t error, bool injected)
{
    // Once full, the oldest entry is written over in place: its buffers keep their room, so a
    // request costs the log no allocation.
    unit::RequestLogEntry* slot;
    if (m_entries.size() < kCapacity) {
        slot = &m_entries.emplace_back();
    } else {
        slot = &m_entries[m_oldest];
        // Once full, each write advances m_oldest. With kCapacity 1024, the 1025th Add overwrites
        // index 0 and sets m_oldest to 1.
        m_oldest = (m_oldest + 1) % kCapacity;
    }
    unit::RequestLogEntry& e = *slot;
    e.sequence = m_nextSequence++;
    e.pid = static_cast<uint32_t>(pid);
    e.device.assign(device.substr(0, kDeviceKept));
    e.code = code;
    e.inputSize = static_cast<uint32_t>(input.size());
    const auto kept = input.first(std::min(input.size(), kInputKept));
    e.input.assign(kept.begin(), kept.end());
    e.result = ok ? 1 : 0;
    e.error = error;
    e.injected = injected ? 1 : 0;
}

std::vector<unit::RequestLogEntry> RequestLog::Read(std::string_view device, uint64_t after, size_t budget,
                                                    bool& more) const
{
    std::vector<unit::RequestLogEntry> out;
    more = false;
    size_t used = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        // Before the ring fills, m_oldest stays 0, so this walks the vector in insertion order.
        const auto& e = m_entries[(m_oldest + i) % m_entries.size()];
        if (e.sequence <= after || (!device.empty() && e.device != device)) continue;
        unit::Writer w;
        PutValue(w, e);
        // Each entry is encoded only to measure it. The first match is taken even over budget, so
        // any match returns at least one entry.
        if (!out.empty() && used + w.Size() > budget) {
            more = true;
            break;
        }
        used += w.Size();
        out.push_back(e);
    }
    return out;
}

}  // namespace oz::unitd
