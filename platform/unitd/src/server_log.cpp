#include "server_log.h"

#include <unistd.h>

#include <atomic>
#include <string>

namespace oz::unitd {

namespace {
std::atomic<bool> g_quiet{false};
}

void SetLogQuiet(bool quiet) { g_quiet = quiet; }

void LogLine(std::string_view text)
{
    if (g_quiet) return;
    std::string line = "unitd: ";
    line.append(text);
    line.push_back('\n');
    // One write per line, so that lines of a log shared with other processes stay whole.
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
}

}  // namespace oz::unitd
