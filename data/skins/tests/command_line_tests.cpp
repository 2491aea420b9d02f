// ozskingen as the build runs it: a faulty description stops it before anything is written, so
// a half-made skin folder never reaches the unit root.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
    dir.Write("good.skin",
              "folder Good\npicture a.bmp 2 2\n  fill #102030\ntemplate a.TPL\n  paper 2 2 #000000 back=a.bmp\n");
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

// Several programs put pictures into "Common\img\": their descriptions' files meet in one folder
// (spelled as the first description spells it, since the unit ignores case), a picture both
// make alike is written once, and one they make differently stops the run naming both.
TEST(SkinsCommandLine, DescriptionsShareAFolder)
{
    ScratchFolder dir;
    dir.Write("a.skin",
              "folder Common\npicture img\\a.bmp 2 2\n  fill #102030\npicture img\\same.bmp 2 2\n  fill #405060\n");
    dir.Write("b.skin",
              "folder COMMON\npicture IMG\\b.jpg 8 8\n  fill #708090\npicture img\\SAME.bmp 2 2\n  fill #405060\n");
    dir.Write("c.skin", "folder common\npicture img\\a.bmp 2 2\n  fill #102031\n");
    const fs::path out = dir.path() / "skin";
    const fs::path errors = dir.path() / "errors.txt";
    const auto skin = [&](const std::string& name) { return " '" + (dir.path() / name).string() + "'"; };

    ASSERT_EQ(RunSkingen("--out '" + out.string() + "'" + skin("a.skin") + skin("b.skin"), errors), 0) << Text(errors);
    std::vector<std::string> written;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(out))
        written.push_back(fs::relative(e.path(), out).string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"Common", "Common/img", "Common/img/a.bmp", "Common/img/b.jpg",
                                                 "Common/img/same.bmp"}));

    const fs::path out2 = dir.path() / "skin2";
    EXPECT_EQ(RunSkingen("--out '" + out2.string() + "'" + skin("a.skin") + skin("c.skin"), errors), 1);
    EXPECT_NE(Text(errors).find("a.skin"), std::string::npos) << Text(errors);
    EXPECT_NE(Text(errors).find("c.skin"), std::string::npos) << Text(errors);
    EXPECT_FALSE(fs::exists(out2));
}

// Two runs write the same bytes, JPEG pictures included, so a rebuild changes nothing the unit
// root holds.
TEST(SkinsCommandLine, SameBytesEveryRun)
{
    ScratchFolder dir;
    dir.Write("p.skin",
              "folder P\npicture bg.jpg 64 48\n  vgrad 0 0 64 48 #102030 #C0D0E0\n  disc 32 24 12 #F08000\n"
              "picture b.bmp 4 4\n  fill #010203\n");
    const fs::path errors = dir.path() / "errors.txt";
    for (const char* out : {"one", "two"})
        ASSERT_EQ(RunSkingen("--out '" + (dir.path() / out).string() + "' '" + (dir.path() / "p.skin").string() + "'",
                             errors),
                  0)
            << Text(errors);
    for (const char* file : {"P/bg.jpg", "P/b.bmp"}) {
        const std::vector<uint8_t> one = skins_test::ReadBytes(dir.path() / "one" / file);
        EXPECT_FALSE(one.empty()) << file;
        EXPECT_EQ(one, skins_test::ReadBytes(dir.path() / "two" / file)) << file;
    }
}
