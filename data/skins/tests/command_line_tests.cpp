// ozskingen as the build runs it: a faulty description stops it before anything is written, so
// a half-made skin folder never reaches the unit root.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "readers.h"
#include "scratch.h"

namespace fs = std::filesystem;
using skins_test::ScratchFolder;

namespace {

int RunSkingen(const std::string& arguments, const fs::path& errors)
{
    const std::string command = std::string(OZ_SKINGEN) + " " + arguments + " 2>'" + errors.string() + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Text(const fs::path& file)
{
    const std::vector<uint8_t> bytes = skins_test::ReadBytes(file);
    return {bytes.begin(), bytes.end()};
}

}  // namespace

TEST(SkinsCommandLine, WritesEverythingOrNothing)
{
    ScratchFolder dir;
    dir.Write("good.skin", "folder Good\npicture a.bmp 2 2\n  fill #102030\ntemplate a.TPL\n  paper 2 2 #000000 back=a.bmp\n");
    dir.Write("bad.skin", "folder Bad\npicture b.bmp 2 2\n  fill #10203\n");
    const fs::path out = dir.path() / "skin";
    const fs::path errors = dir.path() / "errors.txt";

    EXPECT_EQ(RunSkingen("--out '" + out.string() + "' '" + (dir.path() / "good.skin").string() + "' '" +
                      (dir.path() / "bad.skin").string() + "'",
                  errors),
              1);
    EXPECT_NE(Text(errors).find("bad.skin:3:"), std::string::npos) << Text(errors);
    EXPECT_FALSE(fs::exists(out)) << "the good description's files were written all the same";

    EXPECT_EQ(RunSkingen("--out '" + out.string() + "' '" + (dir.path() / "good.skin").string() + "'", errors), 0);
    EXPECT_TRUE(fs::exists(out / "Good/a.bmp"));
    EXPECT_TRUE(fs::exists(out / "Good/a.TPL"));

    EXPECT_EQ(RunSkingen("'" + (dir.path() / "good.skin").string() + "'", errors), 2) << "no --out";
    EXPECT_EQ(RunSkingen("--out '" + out.string() + "' '" + (dir.path() / "missing.skin").string() + "'", errors), 1);
}
