// What a "\Windows\" tool is told by the INI beside it ("TClaunch.ini" beside "TClaunch.exe"),
// so that tests can make it misbehave. No window header: tested alone.
//
//     [TClaunch]
//     Result=done        ; done (the default), fail (ends at once with exit code 1) or hang
//                        ; (shows its screen and never ends by itself)
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tools {

enum class ToolResult { Done, Fail, Hang };

struct ToolConfig {
    ToolResult result = ToolResult::Done;
    std::vector<std::string> problems;  // one line each; the value named keeps its default
};

// Reads the section named `section` of the file's text (sections and keys without regard to
// case; ';' and '#' begin comments). Other sections and keys are passed over.
ToolConfig ParseToolConfig(std::string_view text, std::string_view section);

}  // namespace tools
