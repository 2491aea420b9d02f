// Following the playback position through the entries: what is drawn when, a long-past entry
// stepped over without skipping the next, and a seek back.
#include <gtest/gtest.h>

#include "SubtitleTrack.h"

namespace ozvideo {
namespace {

// Builds entries whose index is their place in the list and whose line count is 1, numbered as
// ParseSami numbers them.
std::vector<SubtitleEntry> Entries(std::initializer_list<std::pair<int, const char16_t*>> list)
{
    std::vector<SubtitleEntry> entries;
    for (const auto& [start, text] : list)
        entries.push_back(SubtitleEntry{static_cast<int>(entries.size()), start, text, 1});
    return entries;
}

std::vector<std::u16string> Texts(const std::vector<SubtitleEntry>& drawn)
{
    std::vector<std::u16string> texts;
    for (const auto& entry : drawn) texts.push_back(entry.text);
    return texts;
}

TEST(SubtitleTrack, EntriesAreDrawnWhenThePositionReachesThem)
{
    // Entry 0 starts at 1000 ms yet is drawn at 100 ms, because the track starts with it current.
    // At 500 ms no Find runs, and at 1100 ms Find picks entry 0 again, so nothing new is drawn.
    SubtitleTrack track(Entries({{1000, u"하나"}, {3000, u""}, {4000, u"셋"}}));
    EXPECT_EQ(Texts(track.Update(100)), std::vector<std::u16string>{u"하나"}) << "the first entry is current at start";
    EXPECT_TRUE(track.Update(500).empty());
    EXPECT_TRUE(track.Update(1100).empty()) << "still the same entry";
    EXPECT_EQ(Texts(track.Update(3050)), std::vector<std::u16string>{u""});
    EXPECT_EQ(Texts(track.Update(4100)), std::vector<std::u16string>{u"셋"});
}

TEST(SubtitleTrack, ALongPastEntryIsSteppedOverWithoutSkippingTheNext)
{
    // At 6100 ms the window is 5900 to 6300 ms. Entry 0 lies 5900 ms before it, more than 5000, so
    // it widens the step, and entry 1 at 6000 ms is still found.
    SubtitleTrack track(Entries({{0, u"옛"}, {6000, u"지금"}, {20000, u"나중"}}));
    track.Update(0);
    EXPECT_EQ(Texts(track.Update(6100)), std::vector<std::u16string>{u"지금"});
    EXPECT_EQ(track.Current().start, 6000);
}

TEST(SubtitleTrack, ASeekBackStartsTheScanAgain)
{
    SubtitleTrack track(Entries({{0, u"처음"}, {1000, u"둘"}, {2000, u"셋"}}));
    track.Update(0);
    track.Update(1050);
    track.Update(2050);
    ASSERT_EQ(track.Current().text, u"셋");
    const auto drawn = track.Update(100);
    EXPECT_EQ(track.Scan(), 0);
    EXPECT_EQ(Texts(drawn), std::vector<std::u16string>{u"처음"});
}

}  // namespace
}  // namespace ozvideo
