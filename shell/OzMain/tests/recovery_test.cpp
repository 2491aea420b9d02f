// The recovery after a restart: StartMode and the stored stack against the storage card decide
// which programs start, with which argument and when, one after another; the camera holds the
// chain; a missing program, one kept back or one that never loads does not stall it.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "oz/unit/board_protocol.h"
#include "shell_unit.h"

namespace oz::test {
namespace {

using oz::unit::board::kBoardCamera;
using oz::unit::board::kBoardSdCard;

struct ExpectedStart {
    std::string window;
    std::string argument;
    uint64_t after;  // unit ms after the first recovery step
};

struct RecoveryCase {
    const char* name;
    uint32_t startMode;
    std::optional<std::u16string> stored;
    bool card;
    std::vector<ExpectedStart> starts;
    std::vector<std::string> missing = {};  // programs whose files are not there
    std::u16string neverLoads = {};         // a program that never reports its load
};

// Every start of a program the recovery may start, in order, after `from`.
std::vector<oz::test::Entry> Starts(ShellUnit& shell)
{
    std::vector<oz::test::Entry> starts;
    for (const auto& e : shell.Log())
        if (e.what.rfind("start ", 0) == 0 && e.window != "OzVol" && e.window != "OzRun") starts.push_back(e);
    return starts;
}

void RunCase(const RecoveryCase& c)
{
    SCOPED_TRACE(c.name);
    std::vector<std::string> programs;
    for (const auto& p : kPrograms)
        if (std::find(c.missing.begin(), c.missing.end(), p) == c.missing.end()) programs.push_back(p);
    ShellUnit shell(programs);
    if (c.card) {
        shell.Control().BoardInput(kBoardSdCard, true);
        shell.LayAt("\\SDMMC Card\\Rivor\\Rivor.exe", oz::test::Program());
    }
    shell.Control().SetNumber(u"OZSETUP", u"StartMode", c.startMode);
    if (c.stored) shell.Control().SetString(u"OZMAIN", u"APPSTATE", *c.stored);
    if (!c.neverLoads.empty()) shell.Control().SetString(u"STANDIN", c.neverLoads, u"LoadNever");
    shell.StartShell();
    const uint64_t first = shell.Control().ClockAdvance(1);  // the first step's timer is due
    ASSERT_TRUE(shell.Control().Idle());

    // The clock moves in whole seconds, the unit settling at each, to each start that is due, so
    // that every timer fires on its time and a start logs its exact time; then on past the
    // slowest chain (the navigation program's 13 s, OzDMB's 5 s).
    uint64_t now = first;
    for (size_t i = 0; i < c.starts.size(); ++i) {
        const ExpectedStart& want = c.starts[i];
        while (now < first + want.after) {
            now = shell.Control().ClockAdvance(1000);
            ASSERT_TRUE(shell.Control().Idle());
        }
        ASSERT_TRUE(shell.WaitUntil([&] { return Starts(shell).size() > i; })) << want.window;
    }
    shell.Control().ClockAdvance(20000);
    ASSERT_TRUE(shell.Control().Idle());
    const auto starts = Starts(shell);
    ASSERT_EQ(starts.size(), c.starts.size());
    for (size_t i = 0; i < starts.size(); ++i) {
        EXPECT_EQ(starts[i].window, c.starts[i].window) << i;
        EXPECT_EQ(starts[i].what, "start \"" + c.starts[i].argument + "\"") << i;
        EXPECT_EQ(starts[i].time, first + c.starts[i].after) << i;
    }
}

// One case per row: each boots its own unit, and all of them in one test came close to the
// per-test bound in the sanitizer build on two cores.
const RecoveryCase kStartModeCases[] = {
    {"MenuOnly", 0, u"0;1;3;6;", true, {}},
    {"StoredMissing", 1, std::nullopt, true, {}},
    {"StoredCard", 1, u"0;1;3;6;", true, {{"Rivor", "", 0}, {"OzAudio", "", 13000}}},
    {"StoredNoCard", 1, u"0;1;3;6;", false, {{"OzAudio", "", 0}}},
    {"StoredDamaged", 1, u"0;3;q;5;3;99;-1;", false, {{"OzPhoto", "", 0}, {"OzAudio", "", 0}}},
    {"StoredVideoInputAndFiles", 1, u"0;7;8;", false, {{"OzVideoIn", "RECOVERY", 0}, {"OzFile", "", 0}}},
    {"NavigationCard", 2, std::nullopt, true, {{"Rivor", "", 0}}},
    {"NavigationNoCard", 2, std::nullopt, false, {}},
    {"Dmb", 3, std::nullopt, false, {{"VOVI", "RECOVERY", 5000}}},
    {"NavigationAndDmb", 4, std::nullopt, true, {{"Rivor", "", 0}, {"VOVI", "RECOVERY", 18000}}},
    {"UnknownMode", 9, u"0;3;", true, {}},
};

class RecoveryStartMode : public ::testing::TestWithParam<RecoveryCase> {};

TEST_P(RecoveryStartMode, StartModeAndTheStoredStackAgainstTheCard) { RunCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Recovery, RecoveryStartMode, ::testing::ValuesIn(kStartModeCases),
                         [](const ::testing::TestParamInfo<RecoveryCase>& row) { return std::string(row.param.name); });

TEST(Recovery, AMissingProgramOrOneThatNeverLoadsDoesNotStallTheChain)
{
    RunCase({"MissingFile", 1, u"0;3;9;5;", false, {{"OzAudio", "", 0}, {"OzPhoto", "", 0}}, {"OzText"}});
    RunCase({"NeverLoads", 1, u"0;3;5;", false, {{"OzAudio", "", 0}, {"OzPhoto", "", 13000}}, {}, u"OzAudio"});
}

TEST(Recovery, TheCameraHoldsTheChainUntilItsPictureEnds)
{
    ShellUnit shell;
    // In reverse gear: the camera alone is no rear view.
    shell.Control().BoardInput(oz::unit::board::kBoardGear, true);
    shell.Control().BoardInput(kBoardCamera, true);
    shell.Control().SetNumber(u"OZSETUP", u"StartMode", 1);
    shell.Control().SetString(u"OZMAIN", u"APPSTATE", u"0;3;");
    shell.StartShell();
    for (int i = 0; i < 20; ++i) {
        shell.Control().ClockAdvance(500);
        ASSERT_TRUE(shell.Control().Idle());
    }
    // Only the camera's program has started.
    ASSERT_TRUE(shell.WaitLogged("OzVideoIn", "start \"4\""));
    ASSERT_TRUE(shell.Control().Idle());
    const auto held = Starts(shell);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held.front().window, "OzVideoIn");
    EXPECT_EQ(held.front().what, "start \"4\"");
    shell.Control().BoardInput(kBoardCamera, false);
    // The next retry comes within 500 ms.
    const uint64_t off = shell.Control().ClockAdvance(500);
    ASSERT_TRUE(shell.WaitLogged("OzAudio", "start \"\""));
    EXPECT_EQ(shell.Log("OzAudio").front().time, off);
}

}  // namespace
}  // namespace oz::test
