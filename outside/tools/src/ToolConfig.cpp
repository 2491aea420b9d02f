/*
 * Turns a tool's INI text into a ToolConfig: only entries of the named section are read, Result
 * values are matched without regard to case, and each line that cannot be used is described in
 * problems.
 */
#include "ToolConfig.h"

#include "IniFile.h"

namespace tools {

ToolConfig ParseToolConfig(std::string_view text, std::string_view section)
{
    ToolConfig config;
    const inifile::Section lines = inifile::ReadSection(text, section);
    for (const size_t line : lines.linesWithoutKey)
        config.problems.push_back("line " + std::to_string(line) + ": no '='");
    for (const inifile::Entry& entry : lines.entries) {
        if (!inifile::SameText(entry.key, "Result")) continue;
        // Each valid Result overwrites the one before, so Result=fail then Result=done gives Done,
        // while an unknown value leaves the earlier result in place.
        if (inifile::SameText(entry.value, "done"))
            config.result = ToolResult::Done;
        else if (inifile::SameText(entry.value, "fail"))
            config.result = ToolResult::Fail;
        else if (inifile::SameText(entry.value, "hang"))
            config.result = ToolResult::Hang;
        else
            config.problems.push_back("line " + std::to_string(entry.line) + ": Result \"" + std::string(entry.value) +
                                      "\" is none of done, fail, hang");
    }
    return config;
}

}  // namespace tools
