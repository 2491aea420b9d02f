// The play order: previous and next over method x repeat x position, the random pool's cycles,
// the play command's tree, the resume point's write rule and the settings' ranges.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <vector>

#include "PlayOrder.h"

namespace oz::audio {
namespace {

// "[..]", two folders, then five files at rows 3..7.
constexpr ListShape kList{3, 8};

// The engine sits behind a shared_ptr, so every copy of the returned function advances one
// sequence rather than each copy restarting from the seed.
RandomSource Seeded(unsigned seed)
{
    auto engine = std::make_shared<std::mt19937>(seed);
    return [engine] { return static_cast<unsigned>((*engine)()); };
}

// One expectation: next or previous, play method, repeat mode, whether it was playing, current
// row, and the expected kind and row.
struct Case {
    const char* what;
    bool next;
    int method, repeat;
    bool playing;
    int current;
    TrackChoice::Kind kind;
    int row;
};

TEST(PlayOrder, PreviousAndNextByMethodRepeatAndPosition)
{
    // With files at rows 3..7, next from 7 wraps to 3 under repeat all and stops under no repeat,
    // while previous from 3 wraps to 7 under either.
    const Case cases[] = {
        {"next, in order, repeat all, middle", true, PLAY_IN_ORDER, REPEAT_ALL, true, 4, TrackChoice::kRow, 5},
        {"next, in order, repeat all, last -> first file", true, PLAY_IN_ORDER, REPEAT_ALL, true, 7, TrackChoice::kRow,
         3},
        {"next, in order, no repeat, last -> stop", true, PLAY_IN_ORDER, REPEAT_NONE, true, 7, TrackChoice::kStop, 7},
        {"next, in order, no repeat, middle", true, PLAY_IN_ORDER, REPEAT_NONE, true, 5, TrackChoice::kRow, 6},
        {"next from a folder row starts at the first file", true, PLAY_IN_ORDER, REPEAT_ALL, false, 0,
         TrackChoice::kRow, 3},
        {"next, repeat one, playing -> restart", true, PLAY_IN_ORDER, REPEAT_ONE, true, 5, TrackChoice::kRestart, 5},
        {"next, repeat one, paused -> stopped at its start", true, PLAY_RANDOM, REPEAT_ONE, false, 5,
         TrackChoice::kStop, 5},
        {"next, repeat one, in order, paused -> stopped at its start", true, PLAY_IN_ORDER, REPEAT_ONE, false, 7,
         TrackChoice::kStop, 7},
        {"previous, repeat all, first -> last", false, PLAY_IN_ORDER, REPEAT_ALL, true, 3, TrackChoice::kRow, 7},
        {"previous, no repeat, first -> last", false, PLAY_IN_ORDER, REPEAT_NONE, true, 3, TrackChoice::kRow, 7},
        {"previous, random, middle (method does not matter)", false, PLAY_RANDOM, REPEAT_ALL, false, 6,
         TrackChoice::kRow, 5},
        {"previous, repeat one, playing -> restart", false, PLAY_IN_ORDER, REPEAT_ONE, true, 4, TrackChoice::kRestart,
         4},
        {"previous, repeat one, paused -> stopped at its start", false, PLAY_IN_ORDER, REPEAT_ONE, false, 4,
         TrackChoice::kStop, 4},
        {"previous, repeat one, first file, paused -> stopped at its start", false, PLAY_RANDOM, REPEAT_ONE, false, 3,
         TrackChoice::kStop, 3},
    };
    for (const Case& c : cases) {
        // A fresh empty pool for each case; in-order cases never touch it, and the random cases
        // here use repeat one, which returns before drawing.
        RandomPool pool;
        const TrackChoice choice = c.next ? ChooseNext(c.method, c.repeat, c.playing, c.current, kList, pool, Seeded(1))
                                          : ChoosePrevious(c.repeat, c.playing, c.current, kList);
        EXPECT_EQ(choice.kind, c.kind) << c.what;
        EXPECT_EQ(choice.row, c.row) << c.what;
    }
}

TEST(PlayOrder, AFolderWithoutFilesGoesNowhere)
{
    // firstFileRow equals rowCount, so FileCount is 0 and every method and repeat mode must return
    // kNone before anything else is looked at.
    const ListShape onlyFolders{3, 3};
    RandomPool pool;
    for (int repeat : {REPEAT_ALL, REPEAT_ONE, REPEAT_NONE}) {
        EXPECT_EQ(ChoosePrevious(repeat, true, 0, onlyFolders).kind, TrackChoice::kNone);
        for (int method : {PLAY_IN_ORDER, PLAY_RANDOM})
            EXPECT_EQ(ChooseNext(method, repeat, true, 0, onlyFolders, pool, Seeded(2)).kind, TrackChoice::kNone);
    }
}

TEST(PlayOrder, RandomPlaysEachFileOncePerCycle)
{
    for (unsigned seed : {1u, 7u, 42u}) {
        const RandomSource random = Seeded(seed);
        RandomPool pool;
        // Each cycle draws exactly five, so the pool empties at a cycle's end and the next cycle's
        // first draw refills it inside ChooseNext.
        pool.Build(true, kList);
        // Repeat all: three whole cycles, each a permutation of the five files.
        for (int cycle = 0; cycle < 3; ++cycle) {
            std::set<int> seen;
            for (int i = 0; i < kList.FileCount(); ++i) {
                // Current row 3 is passed each time; random order ignores it, using it only for a
                // stop.
                const TrackChoice c = ChooseNext(PLAY_RANDOM, REPEAT_ALL, true, 3, kList, pool, random);
                ASSERT_EQ(c.kind, TrackChoice::kRow);
                EXPECT_TRUE(kList.IsFileRow(c.row));
                // insert returns false on a row already seen, catching a file drawn twice within
                // one cycle.
                EXPECT_TRUE(seen.insert(c.row).second) << "seed " << seed << " cycle " << cycle << " row " << c.row;
            }
        }
        // No repeat: one cycle, then playback stops.
        pool.Build(true, kList);
        std::set<int> seen;
        for (int i = 0; i < kList.FileCount(); ++i)
            seen.insert(ChooseNext(PLAY_RANDOM, REPEAT_NONE, true, 3, kList, pool, random).row);
        EXPECT_EQ(seen.size(), 5u);
        // The sixth draw finds the pool empty and, without repeat, stops.
        EXPECT_EQ(ChooseNext(PLAY_RANDOM, REPEAT_NONE, true, 3, kList, pool, random).kind, TrackChoice::kStop);
    }
}

TEST(PlayOrder, RandomPoolRefillsOnlyWhenForcedOrEmpty)
{
    RandomPool pool;
    // The first call fills the empty pool; the second sees it filled and declines.
    EXPECT_TRUE(pool.Build(false, kList));
    EXPECT_FALSE(pool.Build(false, kList));
    // A draw of 0 takes offset 0, row 3, leaving offsets 1..4.
    EXPECT_EQ(pool.Next(kList, [] { return 0u; }), 3);
    EXPECT_EQ(pool.Next(kList, [] { return 3u; }), 7);  // the fourth of what is left: 4 5 6 7
    // Forcing refills even though four offsets remain.
    EXPECT_TRUE(pool.Build(true, kList));
    pool.Clear();
    // A cleared pool gives -1 whatever the draw.
    EXPECT_EQ(pool.Next(kList, [] { return 0u; }), -1);
}

TEST(PlayOrder, PlayCommandTree)
{
    using A = PlayAction;
    struct Row {
        const char* what;
        PlayCommandState s;
        PlayAction action;
    };
    // Fields in order: selection, selectionIsFolder, selectionIsPlayFile, listIndex, state,
    // forcePause, nextFileRow, lastSelection. Stopped on the current file reaches kToggle because
    // selection equals listIndex; force-paused folder rows pass the stopped checks, and
    // lastSelection alone decides between kNothing and kReselectToggle.
    const Row rows[] = {
        {"nothing selected", {-1, false, false, 3, STOP_STATE, false, 0, 0}, A::kNothing},
        {"stopped on a folder with files after it", {1, true, false, 3, STOP_STATE, false, 3, 0}, A::kPlayNextFileRow},
        {"stopped on a folder without files after it", {1, true, false, 0, STOP_STATE, false, 0, 0}, A::kEnterFolder},
        {"stopped on another file", {5, false, false, 3, STOP_STATE, false, 3, 0}, A::kOpenSelected},
        {"stopped on the current file", {3, false, true, 3, STOP_STATE, false, 3, 0}, A::kToggle},
        {"playing, another file selected", {5, false, false, 3, PLAY_STATE, false, 3, 0}, A::kOpenSelected},
        {"force-paused, another file selected", {5, false, false, 3, PAUSE_STATE, true, 3, 0}, A::kReselectToggle},
        {"playing, a folder selected", {1, true, false, 3, PLAY_STATE, false, 3, 0}, A::kEnterFolder},
        {"force-paused on a folder, no last selection", {1, true, false, 3, PAUSE_STATE, true, 3, 0}, A::kNothing},
        {"force-paused on a folder, a last selection",
         {1, true, false, 3, PAUSE_STATE, true, 3, 4},
         A::kReselectToggle},
        {"paused on the current file", {3, false, true, 3, PAUSE_STATE, false, 3, 0}, A::kToggle},
    };
    for (const Row& r : rows) EXPECT_EQ(ChoosePlayAction(r.s), r.action) << r.what;
}

TEST(PlayOrder, PlayedTimeIsWrittenWhenThePercentMovedAndTheIntervalPassed)
{
    // Percent, last written percent, current tick, last write tick, and whether a write is
    // expected.
    struct {
        int percent, last;
        std::uint32_t now, lastTick;
        bool write;
    } const cases[] = {
        {10, 9, 10000, 5000, true}, {10, 10, 20000, 0, false},        {10, 9, 9999, 5000, false},
        {0, 99, 5000, 0, true},     {10, 9, 3000, 0xFFFFF000u, true},  // the tick count wrapped
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShouldWritePlayedTime(c.percent, c.last, c.now, c.lastTick), c.write)
            << c.percent << " " << c.last << " " << c.now << " " << c.lastTick;
}

TEST(PlayOrder, PlaySettingsOutsideTheirRangeReadZero)
{
    // 7 is above max 2.
    EXPECT_EQ(PlaySettingInRange(7, 2), 0);
    EXPECT_EQ(PlaySettingInRange(-1, 11), 0);
    // 0xFFFFFFFF is 4294967295 as a 64-bit value, far above 1.
    EXPECT_EQ(PlaySettingInRange(0xFFFFFFFF, 1), 0);
    // Both ends of 0..max are inside the range.
    EXPECT_EQ(PlaySettingInRange(2, 2), 2);
    EXPECT_EQ(PlaySettingInRange(11, 11), 11);
}

}  // namespace
}  // namespace oz::audio
