// unitd's log: one line per event on standard error, "unitd: " first.
#pragma once

#include <string_view>

namespace oz::unitd {

void LogLine(std::string_view text);
// In-process users that feed the server state garbage on purpose (the fuzz target) silence it.
void SetLogQuiet(bool quiet);

}  // namespace oz::unitd
