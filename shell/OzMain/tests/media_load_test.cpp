// What the shell's process holds at the home menu: it builds no media graph there, so the
// media layer's GStreamer stack is not loaded into it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "shell_unit.h"

namespace oz::test {
namespace {

TEST(ShellProcess, AtTheHomeMenuHoldsNoMediaEngine)
{
    ShellUnit shell(kNoPrograms);
    shell.StartShell();
    std::ifstream maps("/proc/" + std::to_string(shell.ShellPid()) + "/maps");
    ASSERT_TRUE(maps.is_open());
    std::string loaded;
    for (std::string line; std::getline(maps, line);)
        if (line.find("libgst") != std::string::npos || line.find("libOzMediaEngine") != std::string::npos)
            loaded += "\n  " + line;
    EXPECT_TRUE(loaded.empty()) << "mapped in the shell:" << loaded;
}

}  // namespace
}  // namespace oz::test
