// The player's rules: the video window's argument with its mends, the codec verdicts, the time
// text and slider, the seek arithmetic, the size questions and the full-screen strips.
#include <gtest/gtest.h>

#include "VideoRules.h"

namespace ozvideo {
namespace {

// The last three semicolons split off the mode, time and fourcc fields, so a path keeps any
// semicolons of its own. Missing fields become zero or empty, and an empty line or empty path
// gives nullopt.
TEST(VideoWndArgsTest, FieldsAreReadFromTheRightSoAPathMayHoldSemicolons)
{
    struct Case {
        std::u16string_view line;
        std::optional<VideoWndArgs> expected;
    };
    // Per the table, "zz" reads as 0, a negative time such as -3 is kept, and "\\x.avi;1" fills
    // only the mode.
    const Case cases[] = {
        {u"\\SDMMC Card\\VIDEO\\a.avi;0;0;XVID", VideoWndArgs{u"\\SDMMC Card\\VIDEO\\a.avi", 0, 0, u"XVID"}},
        {u"\\SDMMC Card\\VIDEO\\a.avi;1;125;", VideoWndArgs{u"\\SDMMC Card\\VIDEO\\a.avi", 1, 125, u""}},
        {u"\\SDMMC Card\\VIDEO\\a;b.avi;1;7;DIVX", VideoWndArgs{u"\\SDMMC Card\\VIDEO\\a;b.avi", 1, 7, u"DIVX"}},
        {u"\\SDMMC Card\\VIDEO\\a.avi", VideoWndArgs{u"\\SDMMC Card\\VIDEO\\a.avi", 0, 0, u""}},
        {u"\\x.avi;1", VideoWndArgs{u"\\x.avi", 1, 0, u""}},
        {u"\\x.avi;zz;-3;WMV2", VideoWndArgs{u"\\x.avi", 0, -3, u"WMV2"}},
        {u"", std::nullopt},
        {u";1;2;DIVX", std::nullopt},
    };
    for (const Case& c : cases) {
        // The line is narrowed unit by unit into a std::string so that a failing case prints its
        // input.
        EXPECT_EQ(ParseVideoWndArgs(c.line), c.expected) << std::string(c.line.begin(), c.line.end());
    }
    const VideoWndArgs args{u"\\SDMMC Card\\VIDEO\\a;b.avi", 1, 125, u"XVID"};
    // Formatting and parsing must round-trip, even with a semicolon inside the path.
    EXPECT_EQ(ParseVideoWndArgs(FormatVideoWndArgs(args)), args);
    EXPECT_EQ(FormatVideoWndArgs(args), u"\\SDMMC Card\\VIDEO\\a;b.avi;1;125;XVID");
}

TEST(CodecCheckTest, NamesAndCodesGiveTheirVerdicts)
{
    // The extension decides regardless of case.
    EXPECT_EQ(CodecByName(u"\\V\\clip.wmv"), CodecCheck::Supported);
    // An MPEG file holds no AVI header: its name decides, as a WMV's does.
    EXPECT_EQ(CodecByName(u"\\V\\clip.MPG"), CodecCheck::Supported);
    // nullopt for an AVI means the verdict must come from its fourcc instead.
    EXPECT_EQ(CodecByName(u"\\V\\clip.avi"), std::nullopt);
    EXPECT_EQ(CodecByFourcc(u"XVID"), CodecCheck::Supported);
    EXPECT_EQ(CodecByFourcc(u"DIVX"), CodecCheck::Supported);
    EXPECT_EQ(CodecByFourcc(u"H264"), CodecCheck::Unsupported);
    EXPECT_EQ(CodecByFourcc(u""), CodecCheck::Unknown);
    // Four NUL units count as no fourcc at all, just like an empty one.
    EXPECT_EQ(CodecByFourcc(std::u16string(4, u'\0')), CodecCheck::Unknown);
    EXPECT_TRUE(IsVideoName(u"a.Avi"));
    EXPECT_TRUE(IsVideoName(u"b.mpg"));
    EXPECT_FALSE(IsVideoName(u"c.smi"));
    // A bare "avi" with no dot is not taken as an extension.
    EXPECT_FALSE(IsVideoName(u"avi"));
}

TEST(TickTest, TimeTextAndSlider)
{
    // Seconds truncate, so 59999 ms shows 00:59 and the slider shows 9, not 10, percent.
    EXPECT_EQ(TickText(59999, 600000), u"00:59 / 10:00");
    EXPECT_EQ(SliderPosition(59999, 600000), 9);
    // A position past the duration shows zeros rather than a time beyond the end.
    EXPECT_EQ(TickText(100, 1), u"00:00 / 00:00");
    EXPECT_EQ(SliderPosition(100, 1), 0);
    // Each side switches to the hour form only when its own value reaches an hour.
    EXPECT_EQ(TickText(61000, 3723000), u"01:01 / 1:02:03");
    EXPECT_EQ(TickText(3723000, 7200000), u"1:02:03 / 2:00:00");
}

TEST(SeekTest, BackForwardAndPercent)
{
    // Times here count 10,000,000 units per second, and each seek steps 5 s.
    constexpr std::int64_t s = 10000000;
    const std::int64_t duration = 60 * s;
    // 5.5 s minus 5 s would go below zero, so the result clamps to 0.
    EXPECT_EQ(SeekBack(55 * s / 10, duration), 0);
    EXPECT_EQ(SeekBack(7 * s, duration), 2 * s);
    // 57 + 5 = 62 s passes the 60 s end, so the result stops at 59 s, one second before the end.
    EXPECT_EQ(SeekForward(57 * s, duration), 59 * s);
    EXPECT_EQ(SeekForward(10 * s, duration), 15 * s);
    // A file under a second long never seeks before its start.
    EXPECT_EQ(SeekForward(0, s / 2), 0);
    EXPECT_EQ(SeekPercent(duration, 50), 30 * s);
}

TEST(SizeLimitTest, WhichQuestion)
{
    // DIVX at 800 wide asks the 720 question, while 720 by 480 asks nothing.
    EXPECT_EQ(SizeLimitQuestion(u"\\a.avi", u"DIVX", 800, 600), 720);
    EXPECT_EQ(SizeLimitQuestion(u"\\a.wmv", u"", 400, 300), 320);
    // A WMV3 fourcc inside an AVI gets the same 320 question as a .wmv file.
    EXPECT_EQ(SizeLimitQuestion(u"\\a.avi", u"WMV3", 640, 480), 320);
    EXPECT_EQ(SizeLimitQuestion(u"\\a.avi", u"DIVX", 0, 0), 0);
    EXPECT_EQ(SizeLimitQuestion(u"\\a.wmv", u"", 352, 288), 320);
    EXPECT_EQ(SizeLimitQuestion(u"\\a.avi", u"DIVX", 720, 480), 0);
}

TEST(TapStripTest, StripsInTheirOrder)
{
    // Judging from these cases, a tap in both the right and top strips counts as Right, and one in
    // both the left and bottom strips counts as Left.
    EXPECT_EQ(FullScreenStrip(700, 50), TapStrip::Right);
    EXPECT_EQ(FullScreenStrip(100, 400), TapStrip::Left);
    EXPECT_EQ(FullScreenStrip(400, 50), TapStrip::Top);
    EXPECT_EQ(FullScreenStrip(400, 400), TapStrip::Bottom);
    EXPECT_EQ(FullScreenStrip(400, 240), TapStrip::None);
}

}  // namespace
}  // namespace ozvideo
