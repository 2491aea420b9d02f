// Rivor's lines in the unit's debug log: "[RIVOR]<text>\r\n", which tests read.
#pragma once

#include <string>

namespace rivor {
void Log(const std::string& text);
}
