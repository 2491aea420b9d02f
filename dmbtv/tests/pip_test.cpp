// The picture-in-picture controller without an owner window: its corners and sizes, its touch
// grid and the corner and size it keeps in the settings, on a unit of the test's own.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "AppVocabulary.h"
#include "PipControl.h"
#include "common.h"
#include "oztestunit.h"
#include "wait_until.h"

namespace {

class PipControl : public ::testing::Test {
protected:
    PipControl() { m_unit.UseInThisProcess(); }

    static void Store(const char16_t* name, DWORD value) { CCommon::WriteSetting(u"OZDMB", name, REG_DWORD, &value); }
    static std::optional<DWORD> Stored(const char16_t* name)
    {
        DWORD value = 0;
        if (!CCommon::ReadSetting(u"OZDMB", name, REG_DWORD, &value)) return std::nullopt;
        return value;
    }

    // A move to another corner waits out the controller's pause on the unit clock, which the test's
    // unit holds: the clock moves on while the touch is handled.
    void TouchWhileTheClockMoves(CPipControl& pip, int x, int y)
    {
        std::atomic<bool> handled{false};
        std::thread touch([&] {
            pip.OnTouch(x, y);
            handled = true;
        });
        EXPECT_TRUE(oz::test::WaitUntil(m_unit.Control(), 100, [&] { return handled.load(); }));
        touch.join();
    }

    oz::test::TestUnit m_unit;
};

TEST_F(PipControl, PlacesCornersAtThreeSizesAndTheMultiArea)
{
    struct Case {
        DWORD corner, step;
        CRect expected;
    } cases[] = {
        {0, 0, {0, 0, 400, 240}},
        {1, 0, {400, 0, 800, 240}},
        {2, 1, {0, 288, 320, 480}},
        {3, 1, {480, 288, 800, 480}},
        {3, 2, {560, 336, 800, 480}},
        {1, 2, {560, 0, 800, 144}},
        // Values no corner or size has start at the top-left corner at full size.
        {4, 0, {0, 0, 400, 240}},
        {0xFFFFFFFF, 3, {0, 0, 400, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.corner) + " " + std::to_string(c.step));
        Store(u"PIPPOS", c.corner);
        Store(u"REDUCESTEP", c.step);
        CPipControl pip;
        pip.AttachDMB(nullptr, nullptr, nullptr, APP_DMB);
        EXPECT_EQ(pip.GetPosRect(), c.expected);
        pip.SetMode(5);
        EXPECT_EQ(pip.GetRect(CPipControl::kMultiPos), CRect(400, 135, 800, 480));
    }
}

TEST_F(PipControl, FreshSettingsGiveTheFullSizeWindowInTheTopLeftCorner)
{
    CPipControl pip;
    pip.AttachDMB(nullptr, nullptr, nullptr, APP_DMB);
    EXPECT_EQ(pip.GetPosRect(), CRect(0, 0, 400, 240));
}

TEST_F(PipControl, HitGridOfTheWindowAndOfTheMultiArea)
{
    CPipControl pip;
    pip.AttachDMB(nullptr, nullptr, nullptr, APP_DMB);
    // 400 x 240: q = 100, Q = 300, r = 60, R = 180.
    struct Case {
        int mode, x, y, hit;
    } cases[] = {
        {2, 0, 0, CPipControl::HIT_CORNER0},
        {2, 99, 59, CPipControl::HIT_CORNER0},
        {2, 100, 60, CPipControl::HIT_CENTRE},
        {2, 300, 0, CPipControl::HIT_CORNER1},
        {2, 0, 180, CPipControl::HIT_CORNER2},
        {2, 399, 239, CPipControl::HIT_CORNER3},
        {2, 100, 0, CPipControl::HIT_UP},
        {2, 299, 239, CPipControl::HIT_DOWN},
        {2, 0, 60, CPipControl::HIT_LEFT},
        {2, 300, 179, CPipControl::HIT_RIGHT},
        {2, 299, 179, CPipControl::HIT_CENTRE},
        // 400 x 345: the up and down cells are (100, 0, 300, 86) and (100, 258, 300, 345).
        {5, 100, 85, CPipControl::HIT_UP},
        {5, 100, 86, CPipControl::HIT_CENTRE},
        {5, 299, 258, CPipControl::HIT_DOWN},
        {5, 299, 257, CPipControl::HIT_CENTRE},
        {5, 399, 344, CPipControl::HIT_CORNER3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + ": " + std::to_string(c.x) + "," + std::to_string(c.y));
        pip.SetMode(c.mode);
        EXPECT_EQ(pip.HitTest(c.x, c.y), c.hit);
    }
}

TEST_F(PipControl, ATapOnTheCornerItStandsInShrinksItAndOnAnotherMovesItThere)
{
    Store(u"PIPPOS", 3);
    Store(u"REDUCESTEP", 1);
    CPipControl pip;
    pip.AttachDMB(nullptr, nullptr, nullptr, APP_DMB);
    ASSERT_EQ(pip.GetPosRect(), CRect(480, 288, 800, 480));
    pip.OnTouch(240, 144);
    EXPECT_EQ(pip.GetPosRect(), CRect(560, 336, 800, 480));
    pip.OnTouch(180, 108);
    EXPECT_EQ(pip.GetPosRect(), CRect(400, 240, 800, 480));
    EXPECT_EQ(Stored(u"REDUCESTEP"), 0u);
    TouchWhileTheClockMoves(pip, 0, 0);
    EXPECT_EQ(pip.GetPosRect(), CRect(0, 0, 400, 240));
    EXPECT_EQ(Stored(u"PIPPOS"), 0u);
}

TEST_F(PipControl, InMultiModeCornerTapsDoNothingAndNothingIsStored)
{
    CPipControl pip;
    pip.AttachDMB(nullptr, nullptr, nullptr, APP_DMB);
    pip.SetMode(5);
    pip.Refresh();
    pip.OnTouch(399, 344);
    pip.OnTouch(0, 0);
    EXPECT_EQ(Stored(u"PIPPOS"), std::nullopt);
    EXPECT_EQ(pip.GetPosRect(), CRect(0, 0, 400, 240));
}

}  // namespace
