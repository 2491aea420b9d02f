// The progress dialog in a program of the unit: shown only above the program on top of the
// stored application stack, its audio switching, its place, its blocks and its looks.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "OzUtil.h"
#include "dialog_fixture.h"
#include "oz/base/utf.h"

using oz::test::probe::ProbeCommand;

namespace oz::test {
namespace {

// The skin's paper is 334 × 82: centred on the screen it stands here.
constexpr int kCentredX = 233;
constexpr int kCentredY = 199;
constexpr int kWidth = 334;
constexpr int kHeight = 82;

using ProgressTest = DialogTest;

struct StackCase {
    std::optional<std::u16string> stack;  // "OZMAIN" "APPSTATE"; none: never written
    std::string parent;                   // the title of the dialog's parent
    int keepAudio;
    bool shown;
};

TEST_F(ProgressTest, ShowsOnlyAboveTheProgramOnTopAndSwitchesTheAudioAroundIt)
{
    const StackCase cases[] = {
        // Without a stored stack it counts as "0;" (the rows that never write it come first).
        {std::nullopt, "OzMain", 0, true},
        {std::nullopt, "OzPhoto", 0, false},
        {u"0;5;", "OzPhoto", 0, true},
        {u"0;5;9;", "OzPhoto", 0, false},
        {u"0;10;", "OzDraw", 0, true},
        {u"0;4;", "VUDARU", 0, true},
        {u"0;5;", "OzPhoto", 1, true},
        {u"0;5;9;", "OzPhoto", 1, false},
        // A title that only begins with the name, and stacks that hold no top entry.
        {u"0;7;", "OzVideoIn2", 0, false},
        {u"OzMain", "OzMain", 0, false},
        {u"0;99999999999999999999;", "OzMain", 0, false},
    };
    // A program of each title: only a window's own process gives it its title.
    std::map<std::string, DialogPeer*> peers;
    for (const StackCase& c : cases) {
        SCOPED_TRACE(c.parent + " over " + (c.stack ? oz::ToUtf8(*c.stack) : "nothing") +
                     (c.keepAudio ? ", keeping the audio" : ""));
        if (c.stack) {
            ASSERT_TRUE(Control().SetString(u"OZMAIN", u"APPSTATE", *c.stack));
        }
        DialogPeer*& started = peers[c.parent];
        if (!started) started = &StartPeer(c.parent);
        DialogPeer& peer = *started;

        uint64_t mark = Mark();
        EXPECT_EQ(peer.Send(ProbeCommand::Progress, static_cast<WPARAM>(c.keepAudio)) != 0, c.shown);
        ASSERT_TRUE(Control().Idle());
        const auto window = Find("progress");
        EXPECT_EQ(window.has_value(), c.shown) << "only a shown dialog is named";
        if (window) {
            EXPECT_TRUE(window->visible);
            EXPECT_TRUE(window->topmost);
            EXPECT_EQ((std::array{window->x, window->y, window->cx, window->cy}),
                      (std::array{kCentredX, kCentredY, kWidth, kHeight}));
        }
        EXPECT_EQ(AudioSwitches(mark), (c.shown && !c.keepAudio ? std::vector<uint32_t>{0} : std::vector<uint32_t>{}));

        mark = Mark();
        peer.Send(ProbeCommand::ProgressEnd);
        // Also a dialog that never showed gives the output back.
        EXPECT_EQ(AudioSwitches(mark), (c.keepAudio ? std::vector<uint32_t>{} : std::vector<uint32_t>{1}));
    }
}

TEST_F(ProgressTest, GrowsByBlocksAndRepaintsOnlyWhenTheirCountChanges)
{
    DialogPeer& peer = StartPeer("OzMain");
    ASSERT_NE(peer.Send(ProbeCommand::Progress), 0);
    ASSERT_TRUE(Control().Idle());
    const auto empty = Control().Screenshot();  // no block before the first rate
    const auto blocksShown = [&] {
        const auto shown = Control().Screenshot();
        int count = 0;
        for (int i = 0; i < 35; ++i) {
            const int x = kCentredX + 10 + 9 * i + 4;
            const int y = kCentredY + 13 + 11;
            count += shown.At(x, y) != empty.At(x, y);
        }
        return count;
    };
    const struct {
        int percent;
        int blocks;
        bool repaints;
    } rates[] = {
        {0, 2, true}, {50, 18, true}, {30, 12, true}, {32, 12, false}, {100, 35, true}, {250, 35, false},
    };
    for (const auto& rate : rates) {
        SCOPED_TRACE("rate " + std::to_string(rate.percent));
        const size_t from = peer.Lines().size();
        peer.Send(ProbeCommand::Rate, static_cast<WPARAM>(rate.percent));
        ASSERT_TRUE(Control().Idle());
        EXPECT_EQ(blocksShown(), rate.blocks);
        EXPECT_EQ(peer.Has("progress paint", from), rate.repaints);
        if (rate.percent == 50) {
            EXPECT_TRUE(ScreenMatches("progress_half"));
        }
    }
}

TEST_F(ProgressTest, AFixedPositionReplacesTheCentre)
{
    DialogPeer& peer = StartPeer("OzMain");
    ASSERT_NE(peer.Send(ProbeCommand::Progress, 0, 1), 0);
    ASSERT_TRUE(Control().Idle());
    const auto window = Find("progress");
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ((std::array{window->x, window->y, window->cx, window->cy}), (std::array{0, 0, kWidth, kHeight}));
}

}  // namespace
}  // namespace oz::test
