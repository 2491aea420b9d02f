// The sanitizer tree's leak checks, in the environment its tests run in: blocks a program loses
// are reported whatever the stack unwinding, and blocks libraries keep from their load are not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oztestunit.h"

namespace {

struct LeakCase {
    const char* name;
    std::vector<std::string> args;
    bool reported;
};

TEST(LeakChecks, ReportWhatTheProgramLosesAndNotWhatALibraryKeepsFromItsLoad)
{
    const LeakCase cases[] = {
        {"a library's load-time block only", {}, false},
        {"a block the program loses", {"lose"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = oz::test::RunProgram(OZ_LEAK_PROBE, c.args);
        const bool reported = result.err.find("LeakSanitizer: detected memory leaks") != std::string::npos;
        EXPECT_EQ(reported, c.reported) << result.err;
        EXPECT_EQ(result.status == 0, !c.reported) << result.err;
    }
}

}  // namespace
