// unitctl's command line, as a function so that it can be run in-process too.
#pragma once

#include <ostream>
#include <span>
#include <string>

namespace oz::unitctl {

// Exit statuses of unitctl.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the value is missing, or the unit refused the request
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNotRunning = 3;  // no unit answers on the socket

// `args` excludes the program name.
int RunCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace oz::unitctl
