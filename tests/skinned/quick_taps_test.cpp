// Two quick taps on a skinned button act twice, in every program: the second press of a double
// tap (the framework's classes ask for double clicks) reaches the skin as a press. Each program
// is driven as a user would: a button tapped twice a second apart, then, from the same start,
// twice 200 ms apart; both pairs must leave the same screen.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ozuser.h"
#include "skinned_program.h"
#include "standin_support.h"
#include "wait_until.h"

namespace fs = std::filesystem;

namespace {

struct Program : skinned_test::UnitProgram {
    std::vector<POINT> before;  // taps that bring the screen to where the button acts
    POINT button;
    std::vector<POINT> back;  // taps that undo two presses of the button, each alone
};

// The generated skins' places.
const Program kPrograms[] = {
    // The digit 1, and CE/C.
    {{"OzCalc", OZ_CALC_PROGRAM, 11, u""}, {}, {89, 377}, {{705, 311}}},
    // The card opened in the left pane; its down and up arrows.
    {{"OzFile", OZ_FILE_PROGRAM, 8, u""}, {{48, 440}}, {360, 288}, {{360, 86}, {360, 86}}},
    // The next and previous page keys.
    {{"OzSetup", OZ_SETUP_PROGRAM, 6, u""}, {}, {540, 450}, {{260, 450}, {260, 450}}},
    // A book of many pages; the next and previous page buttons.
    {{"OzText", OZ_TEXT_PROGRAM, 9, u"\\SDMMC Card\\Books\\사계절.txt"}, {}, {766, 321}, {{766, 135}, {766, 135}}},
    // Thirteen pictures, three pages; the next and previous page buttons.
    {{"OzPhoto", OZ_PHOTO_PROGRAM, 5, u""}, {}, {398, 452}, {{38, 452}, {38, 452}}},
};

void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

class QuickTaps : public skinned_test::SkinnedUnit, public ::testing::WithParamInterface<Program> {
protected:
    void SetUp() override
    {
        oz::test::StandInLayout layout{OZ_SKINS_DIR, {}, [](const fs::path& root) {
                                           const fs::path card = root / "SDMMC Card";
                                           fs::create_directories(card / "Books");
                                           fs::copy(OZ_TEXT_DEMO_DIR, card / "Books", fs::copy_options::recursive);
                                           fs::copy(fs::path(OZ_PHOTO_PICTURES) / "test" / "thirteen", card / "PHOTO",
                                                    fs::copy_options::recursive);
                                           fs::copy_file(fs::path(OZ_PHOTO_PICTURES) / "custom.bmk",
                                                         root / "NAND Flash" / "skin" / "OzMain" / "custom.bmk",
                                                         fs::copy_options::overwrite_existing);
                                           oz::test::Lay(root, "OzMessage");
                                       }};
        for (const Program& p : kPrograms) layout.programs.emplace_back(p.UnitPath(), p.file);
        StartUnit(layout);
    }

    void Tap(POINT at)
    {
        Control().Tap(at.x, at.y);
        Settle();
    }

    // The screen once the program has done with the last tap: a second later on the unit clock,
    // and the same on two looks in a row (viewers finish pages on workers of their own).
    std::vector<uint16_t> Screen()
    {
        std::vector<uint16_t> last;
        Advance(1000);
        const bool settled = oz::test::WaitSteady(
            [&] { return Control().Screenshot().pixels; }, last,
            {.limit = {}, .pause = std::chrono::milliseconds(50), .looks = 100, .between = [&] { Advance(1000); }});
        if (!settled) ADD_FAILURE() << "the screen does not settle";
        return last;
    }
};

// The screens alike, or how many pixels differ.
::testing::AssertionResult Same(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b)
{
    size_t differ = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) differ += a[i] != b[i];
    if (differ == 0 && a.size() == b.size()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differ << " pixels differ";
}

TEST_P(QuickTaps, TwoTapsOnAButtonAFifthOfASecondApartActTwice)
{
    const Program& p = GetParam();
    HANDLE process = StartProgram(p);
    const auto slowly = [&](const std::vector<POINT>& taps) {
        for (const POINT& at : taps) {
            Tap(at);
            Screen();
        }
    };
    // One round first, so that the way back leads where the round starts.
    slowly(p.before);
    slowly({p.button, p.button});
    slowly(p.back);
    const auto start = Screen();
    Tap(p.button);
    const auto once = Screen();
    Tap(p.button);
    const auto twice = Screen();
    ASSERT_FALSE(Same(once, start)) << "the button acts";
    ASSERT_FALSE(Same(twice, once)) << "a second press acts again";
    slowly(p.back);
    ASSERT_TRUE(Same(Screen(), start)) << "the way back";

    Tap(p.button);
    Advance(200);
    Tap(p.button);
    EXPECT_TRUE(Same(Screen(), twice)) << "the quick pair acts as the slow one";

    ::TerminateProcess(process, 0);
    ::WaitForSingleObject(process, 20000);
    Control().WaitWindow(p.name, true);
    Settle();
}

// A unit of its own for each program, so that the programs are driven side by side.
INSTANTIATE_TEST_SUITE_P(Programs, QuickTaps, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& program) {
                             return std::string(program.param.name);
                         });

}  // namespace
