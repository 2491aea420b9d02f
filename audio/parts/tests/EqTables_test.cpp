// The equaliser's tables and arithmetic: slider and gain, the label texts, the stored values the
// dialog accepts, and the names it stores under.
#include <gtest/gtest.h>

#include "EqTables.h"

namespace {

using namespace oz::audio;

// The cases fit truncating (100 - position) / 4. Position 53 gives 47 / 4 = 11.75, read as 11.
// Position 0 gives 25, one past the top gain of 24. SliderFromGain is checked as 100 - 4 × gain,
// and -6 gives 124, past the slider's end.
TEST(EqTablesTest, SliderAndGain)
{
    struct Case {
        int position, gain;
    };
    const Case cases[] = {{0, 25}, {4, 24}, {52, 12}, {99, 0}, {100, 0}, {51, 12}, {53, 11}};
    for (const Case& c : cases) EXPECT_EQ(GainFromSlider(c.position), c.gain) << "position " << c.position;
    EXPECT_EQ(SliderFromGain(12), 52);
    EXPECT_EQ(SliderFromGain(24), 4);
    EXPECT_EQ(SliderFromGain(0), 100);
    EXPECT_EQ(SliderFromGain(-6), 124);
}

TEST(EqTablesTest, LabelTexts)
{
    // A gain index reads as index - 12 dB, right-aligned in two characters with no plus sign:
    // index 15 gives " 3".
    EXPECT_EQ(EqGainText(0), u"-12");
    EXPECT_EQ(EqGainText(12), u" 0");
    EXPECT_EQ(EqGainText(24), u"12");
    EXPECT_EQ(EqGainText(15), u" 3");
    // Sixteen depths, 0 to 15, each shown as d × 100 / 15 truncated and right-aligned in four
    // characters: depth 4 is 26.67, shown as 26%.
    const std::u16string depths[] = {u"  0%", u"  6%", u" 13%", u" 20%", u" 26%", u" 33%", u" 40%", u" 46%",
                                     u" 53%", u" 60%", u" 66%", u" 73%", u" 80%", u" 86%", u" 93%", u"100%"};
    for (int d = 0; d <= kEqMaxDepth; ++d) EXPECT_EQ(Eq3DText(d), depths[d]) << "depth " << d;
    EXPECT_EQ(Eq3DText(16), u"  0%");
    EXPECT_EQ(Eq3DText(-1), u"  0%");
    EXPECT_EQ(Eq3DValue(16), -1);
}

TEST(EqTablesTest, NamesPicturesAndStoredRanges)
{
    // A value name is the band's prefix with the preset number appended and no separator: gain
    // prefix 4 is DB BAND5, and preset 11 makes it DB BAND511.
    EXPECT_EQ(EqValueName(EqFrequencyPrefix(0).c_str(), 3), u"HZ BAND13");
    EXPECT_EQ(EqValueName(EqGainPrefix(4).c_str(), 11), u"DB BAND511");
    EXPECT_EQ(EqValueName(EqWidePrefix(0).c_str(), 2), u"USE WIDE BAND22");
    EXPECT_EQ(EqValueName(EqWidePrefix(2).c_str(), 0), u"USE WIDE BAND40");
    EXPECT_EQ(EqValueName(kEq3DPrefix, 10), u"3D BAND10");
    EXPECT_EQ(std::u16string(EqFrequencyTable[2][2].picture), u"1_1.bmp");
    EXPECT_EQ(EqFrequencyTable[4][3].hz, 11700);
    EXPECT_EQ(std::u16string(EqPresetTitle(0)), u"EQ_nomal_tit.bmp");
    EXPECT_EQ(EqPresetTitle(12), nullptr);
    EXPECT_EQ(EqFactoryTable[10].depth, 12);
    EXPECT_EQ(EqFactoryTable[3].gain, (std::array<int, 5>{6, 14, 10, 1, 9}));
    EXPECT_EQ(EqStoredFrequency(3), 3);
    // Stored frequencies above 3 and gains above 24 come back empty. A value stored as -1 reads as
    // 0xFFFFFFFF and is refused too.
    EXPECT_FALSE(EqStoredFrequency(4));
    EXPECT_EQ(EqStoredGain(24), 24);
    EXPECT_FALSE(EqStoredGain(25));
    EXPECT_FALSE(EqStoredGain(0xFFFFFFFFul)) << "a negative stored value";
}

}  // namespace
