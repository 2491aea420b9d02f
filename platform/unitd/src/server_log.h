// unitd's log: one line per event on standard error, "unitd: " first.
#pragma once

#include <cstdint>
#include <string_view>

namespace oz::unitd {

void LogLine(std::string_view text);
// In-process users that feed the server state garbage on purpose (the fuzz target) silence it.
void SetLogQuiet(bool quiet);

// Counts events of one kind and tells which to log: the first ten, then every hundredth, so that
// a client that causes one without end cannot fill the log.
class LogThrottle {
public:
    // Counts one more; true when this one is to be logged.
    bool Count()
    {
        ++m_count;
        return m_count <= 10 || m_count % 100 == 0;
    }
    uint64_t Total() const { return m_count; }

private:
    uint64_t m_count = 0;
};

}  // namespace oz::unitd
