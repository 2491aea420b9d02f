// The DMB program's pure decisions as tables.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "DmbRules.h"

namespace dmbtv {
namespace {

TEST(DmbPages, PagesSliderAndLastPageFollowTheCount)
{
    struct Case {
        int count, pages, last;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {8, 1, 0}, {9, 2, 1}, {16, 2, 1}, {17, 3, 2}, {20, 3, 2}, {50, 7, 6}};
    for (const Case& c : cases) {
        EXPECT_EQ(PageCount(c.count), c.pages) << c.count;
        EXPECT_EQ(LastPage(c.count), c.last) << c.count;
    }
    // 20 channels with the last stored: page 2, slider 66. Without channels the slider rests at 0.
    EXPECT_EQ(SliderForPage(2, 20), 66);
    EXPECT_EQ(SliderForPage(0, 0), 0);
    EXPECT_EQ(SliderForPage(1, 17), 33);
    // The slider dragged to its end (read as 99) shows the last page, never one past it.
    struct Drag {
        int position, count, page;
    } drags[] = {{99, 17, 2}, {0, 17, 0}, {33, 17, 0}, {34, 17, 1}, {150, 17, 2}, {-5, 17, 0}, {50, 0, 0}};
    for (const Drag& d : drags)
        EXPECT_EQ(PageForSlider(d.position, d.count), d.page) << d.position << " of " << d.count;
}

TEST(DmbPages, ArrowsWrapAndStoredChannelsOutsideTheTableStartOnTheFirst)
{
    struct Case {
        int current, count, up, down;
    } cases[] = {{0, 17, 16, 1}, {16, 17, 15, 0}, {5, 17, 4, 6}, {0, 1, 0, 0}, {0, 0, 0, 0}, {30, 17, 16, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(ChannelUp(c.current, c.count), c.up) << c.current << " of " << c.count;
        EXPECT_EQ(ChannelDown(c.current, c.count), c.down) << c.current << " of " << c.count;
    }
    struct Stored {
        long stored;
        int count, channel;
    } stored[] = {{3, 17, 3}, {16, 17, 16}, {17, 17, 0}, {-1, 17, 0}, {-2147483647L - 1, 17, 0}, {0, 0, 0}, {4, 0, 0}};
    for (const Stored& s : stored) EXPECT_EQ(StoredChannel(s.stored, s.count), s.channel) << s.stored;
}

TEST(DmbButtons, PicturesByKindTpegAndLook)
{
    struct Case {
        bool television, tpeg;
        ButtonLook look;
        std::u16string image;
    } cases[] = {
        {true, false, ButtonLook::Normal, u"img\\box_dmb_N.bmp"},
        {true, false, ButtonLook::Current, u"img\\box_dmb_A.bmp"},
        {true, true, ButtonLook::Normal, u"img\\box_dmbT_N.bmp"},
        {true, true, ButtonLook::Pushed, u"img\\box_dmbT_A.bmp"},
        {false, false, ButtonLook::Normal, u"img\\box_dab_N.bmp"},
        {false, false, ButtonLook::Current, u"img\\box_dab_A.bmp"},
        {false, true, ButtonLook::Normal, u"img\\box_dabT_N.bmp"},
        {false, true, ButtonLook::Current, u"img\\box_dabT_A.bmp"},
        {false, true, ButtonLook::Empty, u"img\\non_N_bt.bmp"},
    };
    for (const Case& c : cases) EXPECT_EQ(ChannelButtonImage(c.television, c.tpeg, c.look), c.image);
}

// A monospaced font as the buttons' "굴림체": blanks and Latin letters half as wide as Hangul, so
// a label is 13 pixels a byte of the receiver's code page.
int MonospacedWidth(const std::u16string& text)
{
    int pixels = 0;
    for (const char16_t c : text) pixels += c < 0x80 ? 13 : 26;
    return pixels;
}

TEST(DmbButtons, TitlesStandClearOfTheMarkAndACutKeepsTheLabelsEnd)
{
    // Four blanks clear the television or radio mark at the button's left.
    const std::u16string indent(4, u' ');
    struct Case {
        std::u16string label;
        int buttonWidth;
        std::u16string title;
    } cases[] = {
        {u"누리 TV", 308, indent + u"누리 TV"},
        // Stations of one broadcaster apart by their last character.
        {u"한빛 라디오1", 308, indent + u"한빛 라디오1"},
        {u"한빛 라디오4", 308, indent + u"한빛 라디오4"},
        // The longest labels a scan writes, 16 bytes, fit whole.
        {u"가나다라마바사아", 308, indent + u"가나다라마바사아"},
        {u"ABCDEFGHIJKLMNOP", 308, indent + u"ABCDEFGHIJKLMNOP"},
        {u"솔빛 TV 제1방송", 308, indent + u"솔빛 TV 제1방송"},
        // Longer ones lose their middle: the start and the end both show.
        {u"한빛 라디오 제1방송", 308, indent + u"한빛 라..제1방송"},
        {u"한빛 라디오 제2방송", 308, indent + u"한빛 라..제2방송"},
        {u"아주 긴 이름의 텔레비전 방송", 308, indent + u"아주 긴..전 방송"},
        {u"아주 긴 이름의 텔레비전 방송", 500, indent + u"아주 긴 이름의 텔레비전 방송"},
        // The blanks, the label and 48 pixels to spare fit; one pixel less, not even a character
        // beside the dots does.
        {u"가람", 52 + 52 + 48, indent + u"가람"},
        {u"가람", 52 + 52 + 47, indent + u".."},
        {u"가람", 100, indent + u".."},
        {u"가", 100, indent + u".."},
        {u"", 40, indent + u".."},
    };
    for (const Case& c : cases) {
        const std::u16string title = ChannelTitle(c.label, MonospacedWidth, c.buttonWidth);
        EXPECT_EQ(title, c.title) << c.buttonWidth;
    }
    EXPECT_EQ(TrimRight(u"누리 FM   "), u"누리 FM");
}

// Every label a scan can write (at most 16 bytes, trimmed) gets a title of its own on the
// skin's 308-pixel buttons.
TEST(DmbButtons, DifferentLabelsNeverGiveOneTitle)
{
    const std::u16string letters[] = {u"가", u"나", u"라", u"오", u"A", u"B", u"1", u"2", u" "};
    std::mt19937 random(7);
    std::map<std::u16string, std::u16string> labelOfTitle;
    std::vector<std::u16string> shared;  // titles given to two labels
    for (int i = 0; i < 20000; ++i) {
        std::u16string label;
        for (int bytes = 0;;) {
            const std::u16string& letter = letters[random() % std::size(letters)];
            bytes += letter[0] < 0x80 ? 1 : 2;
            if (bytes > 16 || random() % 12 == 0) break;
            label += letter;
        }
        label = TrimRight(label);
        if (label.empty() || label.front() == u' ') continue;
        const std::u16string title = ChannelTitle(label, MonospacedWidth, 308);
        if (const auto [at, added] = labelOfTitle.emplace(title, label); !added && at->second != label)
            shared.push_back(title);
    }
    EXPECT_GT(labelOfTitle.size(), 10000u);
    EXPECT_EQ(shared.size(), 0u) << (shared.empty() ? "" : "e.g. " + ::testing::PrintToString(shared.front()));
}

TEST(DmbModes, TheModeKeyCyclesAndRemembersWhichWayItLeftTheNavigationProgram)
{
    struct Case {
        int mode;
        bool navigation, startMulti;
        int next, startMultiWritten;
    } cases[] = {
        {SCREEN_NORMAL, true, false, SCREEN_FULL, -1},
        {SCREEN_FULL, true, false, SCREEN_PIP, -1},
        {SCREEN_FULL, true, true, SCREEN_MULTIMODE, -1},
        {SCREEN_PIP, true, false, SCREEN_NORMAL, 0},
        {SCREEN_MULTIMODE, true, true, SCREEN_NORMAL, 1},
        {SCREEN_FULL, false, false, SCREEN_NORMAL, -1},
        // Multi mode cannot be entered without the navigation program: full screen is left anyway.
        {SCREEN_FULL, false, true, SCREEN_NORMAL, -1},
        {SCREEN_NORMAL, false, true, SCREEN_FULL, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.navigation ? " navigation" : "") + (c.startMulti ? " multi" : ""));
        const ModeKeyStep step = ModeKey(c.mode, c.navigation, c.startMulti);
        EXPECT_EQ(step.mode, c.next);
        EXPECT_EQ(step.startMulti, c.startMultiWritten);
    }
}

TEST(DmbModes, FullScreenTouchCellsAtFullAndNarrowedWidth)
{
    struct Case {
        int x, y, width;
        FullTouch touch;
    } cases[] = {
        {100, 200, 800, FullTouch::VolumeDown},
        {700, 200, 800, FullTouch::VolumeUp},
        {400, 50, 800, FullTouch::ChannelUp},
        {400, 400, 800, FullTouch::ChannelDown},
        {400, 200, 800, FullTouch::Normal},
        {100, 50, 800, FullTouch::None},
        {199, 120, 800, FullTouch::VolumeDown},
        {200, 120, 800, FullTouch::Normal},
        {600, 359, 800, FullTouch::VolumeUp},
        {599, 360, 800, FullTouch::ChannelDown},
        // Narrowed to 556 beside a 244-pixel panel: the strips end 139 and start 417 from the left.
        {138, 200, 556, FullTouch::VolumeDown},
        {139, 200, 556, FullTouch::Normal},
        {416, 200, 556, FullTouch::Normal},
        {417, 200, 556, FullTouch::VolumeUp},
        {600, 200, 556, FullTouch::None},
        // A 300-pixel panel leaves 500: the strips follow the width, not a fixed 556.
        {124, 200, 500, FullTouch::VolumeDown},
        {375, 200, 500, FullTouch::VolumeUp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " in " + std::to_string(c.width));
        EXPECT_EQ(FullScreenTouch(c.x, c.y, c.width), c.touch);
    }
    EXPECT_EQ(NarrowedWidth(244), 556);
    EXPECT_EQ(NarrowedWidth(300), 500);
    for (int outside : {0, -5, 800, 1000}) EXPECT_EQ(NarrowedWidth(outside), 0) << outside;
}

}  // namespace
}  // namespace dmbtv
