// The status control in the owner program, against reference pictures (dmb/tests/ani/*.png,
// compared exactly unless the live picture shows through) and against what each behaviour must
// leave on the screen: progress blocks, signal bars, the animation's timer, hiding and moving.
#include <optional>
#include <thread>

#include "AniStatic.h"
#include "owner_fixture.h"
#include "wait_until.h"

namespace brodix_test {
namespace {

// Where the control's pictures fall on the screen (the control is 400 x 240 at kAniLeft,
// kAniTop): the progress blocks' row and each signal bar's foot.
int BlockX(int index) { return kAniLeft + 400 / 2 - 272 / 2 + 10 * index + 6 + 4; }
constexpr int kBlockY = kAniTop + 2 * 240 / 3 + 16 + 5;
int BarX(int bar) { return kAniLeft + 3 + 1 + 6 * bar + 1; }
constexpr int kBarY = kAniTop + 3 + 23;

class CAniStaticTest : public OwnerFixture {
protected:
    void Kind(AniKind kind) { Command(kOwnerAni, static_cast<WPARAM>(kind)); }
    int Blocks()
    {
        Control().Idle();
        const auto screen = Control().Screenshot();
        int blocks = 0;
        for (int i = 0; i < 26; ++i) blocks += Near(screen.At(BlockX(i), kBlockY), 0x57, 0x9B, 0xF5, 60) ? 1 : 0;
        return blocks;
    }
    int LitBars()
    {
        Control().Idle();
        const auto screen = Control().Screenshot();
        int lit = 0;
        for (int bar = 0; bar < 5; ++bar) lit += Near(screen.At(BarX(bar), kBarY), 0x4A, 0x55, 0x63, 20) ? 0 : 1;
        return lit;
    }
    bool AllBlack(int left, int top, int width, int height)
    {
        Control().Idle();
        const auto screen = Control().Screenshot();
        for (int y = top; y < top + height; y += 4)
            for (int x = left; x < left + width; x += 4)
                if (screen.At(x, y) != 0) return false;
        return true;
    }
    // The live picture comes frame by frame in real time, not with the unit's idleness: a check
    // of what shows of it is tried again on the frames that follow until it holds, at most as
    // often as the first picture is waited for.
    template <class Check>
    auto UntilLive(Check check)
    {
        std::optional<decltype(check())> result;
        oz::test::WaitUntil(
            [&] {
                result.emplace(check());
                return static_cast<bool>(*result);
            },
            {.limit = {}, .pause = {}, .looks = 2001});
        return *result;
    }
    // The station's band, the red top of the live picture, shows at this point.
    bool LiveBandAt(int x, int y)
    {
        Control().Idle();
        return Near(Control().Screenshot().At(x, y), 0xE0, 0x20, 0x20);
    }
    void LiveTelevision()
    {
        Play(u"누리 TV");
        Command(kOwnerVideo, Pair(0, 0), Pair(800, 480));
        ASSERT_TRUE(WaitLog("DMBRUN"));
        ASSERT_TRUE(UntilLive([&] { return LiveBandAt(400, 480 / 6); })) << "no live picture";
    }
    // The live picture's card carries the stream's running time, which differs from run to run
    // (the scan before ends at a different unit time): up to this many pixels of it may differ.
    static constexpr size_t kLiveTolerance = 8000;
};

TEST_F(CAniStaticTest, SearchShowsTitlesAndOneBlockPerFourPercent)
{
    Kind(ANI_SEARCH);
    Text(kTextTitle1, u"[채널찾는중]");
    Text(kTextTitle2, u"채널수 : 0");
    for (auto [percent, blocks] : {std::pair{0, 1}, {50, 13}, {100, 26}}) {
        Command(kOwnerProgress, static_cast<WPARAM>(percent));
        Control().Idle();
        EXPECT_EQ(Blocks(), blocks) << percent;
        EXPECT_TRUE(AniMatches("search_" + std::to_string(percent))) << percent;
    }
    // Selecting the kind it already shows changes nothing: titles, progress and frame stay.
    const auto before = AniPixels();
    Kind(ANI_SEARCH);
    EXPECT_EQ(AniPixels(), before);
}

TEST_F(CAniStaticTest, ChangeAndWeakOverBlack)
{
    Kind(ANI_CHANGE);
    Text(kTextTitle2, u"누리 TV");
    EXPECT_TRUE(AniMatches("change"));
    Kind(ANI_WEAK_BLACK);
    Text(kTextTitle2, u"가람 음악");
    EXPECT_TRUE(AniMatches("weak_black"));
}

TEST_F(CAniStaticTest, WeakAndSignalIndicatorOverTheLivePicture)
{
    LiveTelevision();
    Kind(ANI_WEAK);
    Text(kTextTitle2, u"누리 TV");
    // The live picture shows through the magenta around the animation: the station's band.
    EXPECT_TRUE(UntilLive([&] { return LiveBandAt(kAniLeft + 20, kAniTop + 20); }));
    EXPECT_TRUE(UntilLive([&] { return AniMatches("weak_live", kLiveTolerance); }));
    Kind(ANI_SIGNAL);
    Command(kOwnerSignal, 45);
    EXPECT_TRUE(UntilLive([&] { return AniMatches("signal_live", kLiveTolerance); }));
    // Only the indicator's corner is the control's: the live picture goes on beside it.
    EXPECT_TRUE(UntilLive([&] { return LiveBandAt(kAniLeft + 100, kAniTop + 20); }));
}

TEST_F(CAniStaticTest, StillSlideLabelAndSignalBars)
{
    Kind(ANI_STILL);
    Command(kOwnerSignal, 50);
    // No slide yet: a null slide copies nothing and the still picture stays.
    Command(kOwnerNoSlide);
    EXPECT_TRUE(AniMatches("still"));
    Text(kTextLabel, u"지금 나오는 곡: 봄날의 산책 - 누리 악단, 이어서 가을 편지를 들려 드립니다");
    Command(kOwnerPattern, 24);
    EXPECT_TRUE(AniMatches("slide_24"));
    Command(kOwnerPattern, 16);
    EXPECT_TRUE(AniMatches("slide_16"));
    for (auto [value, bars] : {std::pair{50, 5}, {49, 4}, {40, 4}, {39, 3}, {30, 3}, {29, 2}, {20, 2}, {19, 1}}) {
        Command(kOwnerSignal, static_cast<WPARAM>(value));
        EXPECT_EQ(LitBars(), bars) << value;
    }
}

TEST_F(CAniStaticTest, AnimationTimersAreOneAndFourSeconds)
{
    for (auto [kind, period] : {std::pair{ANI_SEARCH, 1000u}, {ANI_WEAK_BLACK, 4000u}}) {
        Kind(kind);
        const auto first = AniPixels();
        Control().ClockAdvance(period - 1);
        EXPECT_EQ(AniPixels(), first) << kind;
        Control().ClockAdvance(1);
        EXPECT_NE(AniPixels(), first) << kind;
    }
}

TEST_F(CAniStaticTest, MovingAHiddenControlKeepsItHidden)
{
    Kind(ANI_CHANGE);
    Command(kOwnerPlay, 0);
    EXPECT_TRUE(AllBlack(kAniLeft, kAniTop, kAniWidth, kAniHeight));
    Command(kOwnerAniMove, Pair(0, 0), Pair(kAniWidth, kAniHeight));
    EXPECT_TRUE(AllBlack(0, 0, kAniWidth, kAniHeight));
    Command(kOwnerPlay, 1);  // shown at the new place
    EXPECT_FALSE(AllBlack(0, 0, kAniWidth, kAniHeight));
    EXPECT_TRUE(AllBlack(kAniLeft + kAniWidth - 100, kAniTop + 100, 100, 100));
}

}  // namespace
}  // namespace brodix_test
