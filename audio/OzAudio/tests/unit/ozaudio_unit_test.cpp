// OzAudio as the unit runs it: its life with the shell, the resume point (also across SIGKILL),
// the system pauses, the storage keys and the screens.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AppVocabulary.h"
#include "audio_unit_fixture.h"
#include "id3v1.h"
#include "oz/base/utf.h"
#include "oz/unit/board_protocol.h"
#include "ozkernel.h"

namespace fs = std::filesystem;

namespace ozaudio_test {
namespace {

const std::u16string kDemoTrack = std::u16string(kDemoFolder) + u"04 고음.mp3";

// A stored path as a device path: the explorer keeps them without the leading "\".
std::u16string DevicePath(const std::optional<std::u16string>& stored)
{
    if (!stored) return u"(none)";
    return stored->starts_with(u"\\") ? *stored : u"\\" + *stored;
}

// ---- Life ----

TEST_F(AudioUnitTest, LifeFirstStartLoadsOnceAndClosesThroughTheShell)
{
    const HWND window = StartAudio();
    ASSERT_TRUE(window);
    EXPECT_EQ(Count("OZ:MSG:APP_EXECUTE 3 0"), 1u);
    EXPECT_EQ(Count("OZ:MSG:M_LOAD_COMPLETE 3 0"), 1u);

    Key(OZKEY_BACK);
    Control().WaitWindow("OzAudio", true);
    Settle();
    const auto exit = Find("OZ:MSG:APP_EXIT 3 18446744073709551615");
    const auto done = Find("OZ:MSG:M_CLOSE_COMPLETE 3 0");
    ASSERT_TRUE(exit && done);
    EXPECT_LT(*exit, *done);
    EXPECT_EQ(Count("OZ:MSG:APP_EXIT 3"), 1u);
}

TEST_F(AudioUnitTest, LifeSecondStartWithoutFileRaisesTheFirst)
{
    const HWND first = StartAudio();
    const HANDLE second = Start(kProgram, u"");
    EXPECT_EQ(WaitForSingleObject(second, 30000), WAIT_OBJECT_0);
    Settle();
    EXPECT_EQ(Count("OZ:MSG:ACTIVE 3 0"), 1u);
    EXPECT_TRUE(IsWindow(first));
    EXPECT_EQ(Count("OZ:MSG:M_LOAD_COMPLETE 3 0"), 1u);
}

TEST_F(AudioUnitTest, LifeSecondStartWithFileReplacesTheFirstAndPlaysIt)
{
    const HWND first = StartAudio();
    const size_t executes = Count("OZ:MSG:APP_EXECUTE 3 0");
    Start(kProgram, kDemoTrack);
    ASSERT_TRUE(oz::test::WaitUntil([&] { return !IsWindow(first); }, Tries(3000)));
    Control().WaitWindow("OzAudio");
    RunStartUp();
    EXPECT_TRUE(WaitPlaying());
    // The old one said goodbye before the new one said hello.
    const auto exit = Find("OZ:MSG:APP_EXIT 3");
    const auto done = Find("OZ:MSG:M_CLOSE_COMPLETE 3 0");
    const auto execute = Find("OZ:MSG:APP_EXECUTE 3 0", *Find("OZ:MSG:APP_EXECUTE 3 0") + 1);
    ASSERT_TRUE(exit && done && execute);
    EXPECT_LT(*exit, *execute);
    EXPECT_LT(*done, *execute);
    EXPECT_EQ(Count("OZ:MSG:APP_EXECUTE 3 0"), executes + 1);
    EXPECT_EQ(Count("OZ:MSG:M_LOAD_COMPLETE 3 0"), 1u) << "a start with a file does not announce a load";
    // Closing stores what it played.
    Key(OZKEY_BACK);
    Control().WaitWindow("OzAudio", true);
    Settle();
    EXPECT_EQ(DevicePath(StoredPath()), kDemoTrack);
}

TEST_F(AudioUnitTest, LifeWithoutItsTemplateKeysAndCommandsAreHarmless)
{
    fs::remove(Root() / "NAND Flash" / "skin" / "OzAudio" / "OzAudio.TPL");
    Store(kDemoTrack, 10);
    const HWND window = StartAudio();
    ASSERT_TRUE(window);
    for (int key : std::initializer_list<int>{OZKEY_OK, OZKEY_UP, OZKEY_DOWN, 129, OZKEY_SD_OUT, OZKEY_USB_IN,
                                              OZKEY_BACKVIEW_ON, OZKEY_BACKVIEW_OFF})
        Key(static_cast<WPARAM>(key));
    for (UINT id : {2001u, 2002u, 2003u, 2016u, 2004u, 2005u, 2006u, 2015u, 2014u}) Command(id);
    Post(OZMSG_M_RUN_STATE, 1);
    Post(OZMSG_OPTIONUPDATE, 0, 3);
    Advance(5000);
    EXPECT_EQ(WaitForSingleObject(AudioProcess(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(IsWindow(window));
}

// ---- Play order ----

// Paused, the transport keys move through the folder without a sound (with repeat one they stop
// the file at its start); play then starts the file they reached, from its start.
struct PausedStep {
    UINT command;
    const char16_t* file;
};

struct PausedCase {
    const char* name;
    uint32_t repeat;
    int track;  // in the long folder
    std::vector<PausedStep> steps;
};

class AudioPausedKeys : public AudioUnitTest, public ::testing::WithParamInterface<PausedCase> {};

TEST_P(AudioPausedKeys, PreviousAndNextWhilePausedMoveAndStayStopped)
{
    const PausedCase& c = GetParam();
    ASSERT_TRUE(Control().SetNumber(u"OZAUDIO", u"METHOD REPEAT", c.repeat));
    StartAudio(LongTrack(c.track));
    ASSERT_TRUE(WaitPlaying());
    // The seek bar's thumb dragged to 80 % and released there.
    Control().Press(16 + 10, 379);
    Control().Move(16 + 768 * 80 / 100, 379);
    Control().Release(16 + 768 * 80 / 100, 379);
    Settle();
    Key(OZKEY_OK);
    ASSERT_TRUE(WaitSilent());
    ASSERT_GE(StoredTime().value_or(0), 70u) << "paused where the thumb was dragged to";
    const uint64_t heard = FramesHeard();
    for (const PausedStep& step : c.steps) {
        SCOPED_TRACE(step.command);
        Command(step.command);
        EXPECT_EQ(DevicePath(StoredPath()), std::u16string(kLongFolder) + step.file);
        EXPECT_EQ(StoredTime(), 0u);
    }
    ASSERT_TRUE(WaitSilent());
    EXPECT_EQ(FramesHeard(), heard) << "a key moved and played";
    Key(OZKEY_OK);
    EXPECT_TRUE(WaitPlaying());
    EXPECT_EQ(DevicePath(StoredPath()), std::u16string(kLongFolder) + c.steps.back().file);
    const auto time = PauseAndReadTime();
    ASSERT_TRUE(time);
    EXPECT_LE(*time, 20u) << "played on from the point it was paused at";
}

INSTANTIATE_TEST_SUITE_P(
    Repeats, AudioPausedKeys,
    ::testing::Values(
        PausedCase{"RepeatAll", 0, 1, {{2003, u"3 long.mp3"}, {2016, u"2 long.mp3"}, {2016, u"1 long.mp3"}}},
        PausedCase{"RepeatOnePrevious", 1, 1, {{2016, u"2 long.mp3"}}},
        PausedCase{"RepeatOneNext", 1, 1, {{2003, u"2 long.mp3"}, {2016, u"2 long.mp3"}}}),
    [](const ::testing::TestParamInfo<PausedCase>& param) { return std::string(param.param.name); });

// Without repeat the last file of the folder plays out into a stop: no wrap to the first file,
// and the play key shows its play picture again.
TEST_F(AudioUnitTest, WithoutRepeatTheLastFileEndsInAStopWithThePlayPicture)
{
    ASSERT_TRUE(Control().SetNumber(u"OZAUDIO", u"METHOD REPEAT", 2));
    const std::u16string last = std::u16string(kDemoFolder) + u"07 태그 없음.mp3";
    StartAudio(last);
    ASSERT_TRUE(WaitPlaying());
    // The play key (2002): 78 × 64 at 98, 406.
    const auto playKey = [&] {
        const auto screen = Control().Screenshot();
        std::vector<uint16_t> area;
        for (int y = 406; y < 406 + 64; ++y)
            for (int x = 98; x < 98 + 78; ++x) area.push_back(screen.At(x, y));
        return area;
    };
    const auto whilePlaying = playKey();
    ASSERT_TRUE(PlayOut()) << "the file never ended";
    Advance(1000);
    EXPECT_TRUE(WaitSilent());
    EXPECT_EQ(DevicePath(StoredPath()), last);
    EXPECT_NE(playKey(), whilePlaying) << "the play key still shows pause";
}

// A track is heard to its last frame, also when its end falls between two whole seconds.
TEST_F(AudioUnitTest, ATrackIsHeardToItsEnd)
{
    ASSERT_TRUE(Control().SetNumber(u"OZAUDIO", u"METHOD REPEAT", 2));
    fs::create_directories(Root() / "SDMMC Card" / "SHORT");
    fs::copy_file(fs::path(OZ_TEST_MEDIA_DIR) / "tone2_9s.mp3", Root() / "SDMMC Card" / "SHORT" / "2.9 s.mp3");
    StartAudio(u"\\SDMMC Card\\SHORT\\2.9 s.mp3");
    ASSERT_TRUE(WaitPlaying());
    ASSERT_TRUE(PlayOut()) << "the file never ended";
    // 2.9 s at 44.1 kHz, give or take what the decoder and the output's last period make of it.
    EXPECT_GE(FramesHeard(), 2.8 * 44100);
    EXPECT_LE(FramesHeard(), 3.0 * 44100);
}

// The seek bar dragged to 69 % and held there across several of the position's polls before the
// finger lets go, while the navigation program's loading pauses and resumes the song (which polls
// again): the song goes on from 70 % (the release seeks one percent past the thumb), not from
// where a poll had put the thumb.
TEST_F(AudioUnitTest, TheSeekBarHeldAcrossPollsSeeksToWhereTheFingerLetGo)
{
    Store(LongTrack(0), 10);
    StartAudio();
    ASSERT_TRUE(WaitPlaying());
    // The seek bar (2007): 768 x 26 at 16, 366.
    const int at69 = 16 + 768 * 69 / 100 + 1;
    Control().Press(16 + 10, 379);
    Control().Move(at69, 379);
    Settle();
    PostMessage(Window(), NAVI_MESSAGE, NAVI_LOAD_START, 0);
    Advance(400);
    PostMessage(Window(), NAVI_MESSAGE, NAVI_LOAD_END, 0);
    for (int poll = 0; poll < 8; ++poll) Advance(200);
    Control().Release(at69, 379);
    Settle();
    const auto time = PauseAndReadTime();
    ASSERT_TRUE(time);
    EXPECT_GE(*time, 69u) << "the song went on from where a poll had put the thumb";
    EXPECT_LE(*time, 73u);
}

// ---- Resume ----

TEST_F(AudioUnitTest, ResumeStartsTheStoredFileAtItsPercent)
{
    Store(LongTrack(1), 50);
    StartAudio();
    ASSERT_TRUE(WaitPlaying());
    const auto percent = PauseAndReadTime();
    ASSERT_TRUE(percent);
    EXPECT_GE(*percent, 50u);
    EXPECT_LE(*percent, 53u);
    EXPECT_EQ(DevicePath(StoredPath()), LongTrack(1));
}

TEST_F(AudioUnitTest, ResumeWaitsForcePausedUnderTheCameraAndTheNextResumeStartsIt)
{
    Control().BoardInput(oz::unit::board::kBoardCamera, true);
    Store(LongTrack(0), 40);
    StartAudio();
    EXPECT_TRUE(WaitSilent());
    EXPECT_EQ(FramesHeard(), 0u);
    Post(OZMSG_M_RUN_STATE, 0);
    ASSERT_TRUE(WaitPlaying());
    const auto percent = PauseAndReadTime();
    ASSERT_TRUE(percent);
    EXPECT_GE(*percent, 40u);
    EXPECT_LE(*percent, 43u);
}

// A power cut at any moment: the next start plays a file it played, at a point no older than
// the save interval, and never a new file at the old file's point. Rounds in runs of four from
// their own seeds: eight in one test came close to the per-test bound in the sanitizer build on
// two cores.
class AudioSigkillTest : public AudioUnitTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(AudioSigkillTest, ResumeSurvivesSigkillWhilePlayingSeekingAndChangingTracks)
{
    std::mt19937 random(GetParam());
    Store(LongTrack(0), 10);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto path = StoredPath();
        const auto time = StoredTime();
        ASSERT_TRUE(path && time);
        StartAudio();
        ASSERT_TRUE(WaitPlaying());
        const auto resumed = PauseAndReadTime();
        ASSERT_TRUE(resumed);
        EXPECT_EQ(DevicePath(StoredPath()), DevicePath(path)) << "the stored file plays again";
        // The position is read back in whole seconds: up to 2 % of a minute below the point.
        EXPECT_GE(*resumed + 2, *time);
        EXPECT_LE(*resumed, *time + 3);
        Key(OZKEY_OK);

        switch (random() % 3) {
        case 0: {
            // Plays on past the save interval: the point is written again once it has moved.
            Advance(5200);
            EXPECT_TRUE(oz::test::WaitUntil(
                [&] {
                    Advance(200);
                    const auto kept = StoredTime();
                    return kept && *kept > *resumed;
                },
                Tries(100)));
            break;
        }
        case 1:
            // The seek bar released at 80 %.
            Control().Tap(16 + 768 * 80 / 100, 379);
            Settle();
            Advance(500);
            break;
        default: {
            Command(2003);
            EXPECT_NE(DevicePath(StoredPath()), DevicePath(path));
            EXPECT_EQ(StoredTime(), 0u) << "a new file starts at its beginning";
            break;
        }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 300));
        TerminateProcess(AudioProcess(), 9);
        Control().WaitWindow("OzAudio", true);
        Settle();
        EXPECT_TRUE(DevicePath(StoredPath()).starts_with(kLongFolder)) << oz::ToUtf8(DevicePath(StoredPath()));
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, AudioSigkillTest, ::testing::Values(19u, 23u));

// However a song was started, a power cut resumes that song, at its start when the cut came at
// once and at the point last written when it played on; never the song before it, nor that song
// at the new song's point. The unit comes up resuming "3 long" at 30 %.
enum class StartedBy { kPlayButtonOnAnotherRow, kOkOnAnotherRow, kFolderRow, kCommandLine };
enum class CutFalls { kAtOnce, kAfterTheTimeWrite };

struct CutCase {
    const char* name;
    StartedBy how;
    CutFalls when;
};

class AudioPowerCut : public AudioUnitTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(AudioPowerCut, ResumesTheSongLastStarted)
{
    const CutCase& c = GetParam();
    Store(LongTrack(2), 30);
    std::u16string song = LongTrack(1);
    switch (c.how) {
    case StartedBy::kPlayButtonOnAnotherRow:
    case StartedBy::kOkOnAnotherRow:
        StartAudio();
        ASSERT_TRUE(WaitPlaying());
        Command(2015);  // the cursor one row up, onto "2 long"
        if (c.how == StartedBy::kOkOnAnotherRow)
            Key(OZKEY_OK);
        else
            Command(2002);
        break;
    case StartedBy::kFolderRow:
        StartAudio();
        ASSERT_TRUE(WaitPlaying());
        Command(2001);
        for (int i = 0; i < kLongTracks; ++i) Command(2015);  // up onto "[..]"
        Key(OZKEY_OK);                                        // the first file after the folder rows
        song = LongTrack(0);
        break;
    case StartedBy::kCommandLine: StartAudio(LongTrack(1)); break;
    }
    ASSERT_TRUE(WaitPlaying());
    uint32_t written = 0;
    if (c.when == CutFalls::kAfterTheTimeWrite) {
        // Plays on until the point is written: at least 1 % of the minute, and past the 5 s.
        Advance(5200);
        ASSERT_TRUE(oz::test::WaitUntil(
            [&] {
                Advance(200);
                const auto time = StoredTime();
                return time && *time >= 1 && *time < 30 && (written = *time) > 0;
            },
            Tries(300)));
    }
    PowerCut();

    EXPECT_EQ(DevicePath(StoredPath()), song);
    StartAudio();
    ASSERT_TRUE(WaitPlaying());
    // Paused by its button: the new unit may number registered messages otherwise than this
    // process remembers them.
    Advance(200);
    Command(2002);
    const auto resumed = StoredTime();
    ASSERT_TRUE(resumed);
    EXPECT_EQ(DevicePath(StoredPath()), song) << "another song resumed";
    EXPECT_GE(*resumed + 2, written);
    EXPECT_LE(*resumed, written + 3) << "resumed at another song's point";
}

INSTANTIATE_TEST_SUITE_P(
    Starts, AudioPowerCut,
    ::testing::Values(CutCase{"PlayButtonAtOnce", StartedBy::kPlayButtonOnAnotherRow, CutFalls::kAtOnce},
                      CutCase{"PlayButtonAfterTheTimeWrite", StartedBy::kPlayButtonOnAnotherRow,
                              CutFalls::kAfterTheTimeWrite},
                      CutCase{"OkAtOnce", StartedBy::kOkOnAnotherRow, CutFalls::kAtOnce},
                      CutCase{"OkAfterTheTimeWrite", StartedBy::kOkOnAnotherRow, CutFalls::kAfterTheTimeWrite},
                      CutCase{"FolderRowAtOnce", StartedBy::kFolderRow, CutFalls::kAtOnce},
                      CutCase{"FolderRowAfterTheTimeWrite", StartedBy::kFolderRow, CutFalls::kAfterTheTimeWrite},
                      CutCase{"CommandLineAtOnce", StartedBy::kCommandLine, CutFalls::kAtOnce},
                      CutCase{"CommandLineAfterTheTimeWrite", StartedBy::kCommandLine, CutFalls::kAfterTheTimeWrite}),
    [](const ::testing::TestParamInfo<CutCase>& param) { return std::string(param.param.name); });

// Closing stores the song that plays or is paused, not the row the cursor was moved to.
TEST_F(AudioUnitTest, ClosingStoresThePlayingOrPausedSongNotTheCursor)
{
    Store(LongTrack(1), 50);
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "playing");
        StartAudio();
        ASSERT_TRUE(WaitPlaying());
        if (paused) Key(OZKEY_OK);
        Command(2014);  // the cursor one row down, onto "3 long"
        Key(OZKEY_BACK);
        Control().WaitWindow("OzAudio", true);
        Settle();
        EXPECT_EQ(DevicePath(StoredPath()), LongTrack(1));
        const auto time = StoredTime();
        ASSERT_TRUE(time);
        EXPECT_GE(*time, 50u);
        EXPECT_LE(*time, 55u);
    }
}

// ---- System pause ----

struct PauseStep {
    enum Kind { kRunState, kNavi, kKey, kUserPlay } kind;
    WPARAM value;
    bool playing;  // afterwards
};

struct PauseCase {
    const char* name;
    std::vector<PauseStep> steps;
};

class AudioSystemPause : public AudioUnitTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(AudioSystemPause, PausesAndResumesInTheOrderTheSystemAsks)
{
    Store(LongTrack(2), 5);
    StartAudio();
    ASSERT_TRUE(WaitPlaying());
    for (size_t i = 0; i < GetParam().steps.size(); ++i) {
        const PauseStep& step = GetParam().steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        switch (step.kind) {
        case PauseStep::kRunState: Post(OZMSG_M_RUN_STATE, step.value); break;
        case PauseStep::kNavi:
            PostMessage(Window(), NAVI_MESSAGE, step.value, 0);
            Settle();
            break;
        case PauseStep::kKey: Key(step.value); break;
        case PauseStep::kUserPlay: Key(OZKEY_OK); break;
        }
        if (step.playing) {
            EXPECT_TRUE(WaitPlaying());
        } else {
            EXPECT_TRUE(WaitSilent());
        }
    }
}

constexpr PauseStep Run(WPARAM shown, bool playing) { return {PauseStep::kRunState, shown, playing}; }
constexpr PauseStep Navi(WPARAM event, bool playing) { return {PauseStep::kNavi, event, playing}; }
constexpr PauseStep Press(WPARAM key, bool playing) { return {PauseStep::kKey, key, playing}; }
constexpr PauseStep User(bool playing) { return {PauseStep::kUserPlay, 0, playing}; }

INSTANTIATE_TEST_SUITE_P(
    Orders, AudioSystemPause,
    ::testing::Values(
        PauseCase{"Launcher", {Run(1, false), Run(0, true)}},
        PauseCase{"LauncherWhileNaviLoads",
                  {Navi(NAVI_LOAD_START, false), Run(1, false), Run(0, false), Navi(NAVI_LOAD_END, true)}},
        PauseCase{"NaviLoadsUnderTheLauncher",
                  {Run(1, false), Navi(NAVI_LOAD_START, false), Run(0, false), Navi(NAVI_LOAD_END, true)}},
        PauseCase{"NaviLoading", {Navi(NAVI_LOAD_START, false), Navi(NAVI_LOAD_END, true)}},
        PauseCase{"Key129Toggles", {Press(129, false), Press(129, true)}},
        PauseCase{"UserResumeTakesOver", {Run(1, false), User(true), Run(0, true), Navi(NAVI_LOAD_END, true)}},
        PauseCase{"UserPauseTakesOver", {Run(1, false), User(true), User(false), Run(0, false)}},
        PauseCase{"RearViewWhileNaviLoads",
                  {Navi(NAVI_LOAD_START, false), Press(OZKEY_BACKVIEW_ON, false), Navi(NAVI_LOAD_END, false),
                   Press(OZKEY_BACKVIEW_OFF, true)}},
        PauseCase{"LauncherUnderRearView",
                  {Press(OZKEY_BACKVIEW_ON, false), Run(0, false), Press(OZKEY_BACKVIEW_OFF, true)}}),
    [](const ::testing::TestParamInfo<PauseCase>& param) { return std::string(param.param.name); });

TEST_F(AudioUnitTest, RearViewStartsTheCameraWithFourAndEndsItWithBack)
{
    Store(LongTrack(2), 5);
    StartAudio();
    ASSERT_TRUE(WaitPlaying());
    Key(OZKEY_BACKVIEW_ON);
    Control().WaitWindow("OzVideoIn");
    Settle();
    EXPECT_EQ(Count("start \"4\"", "OzVideoIn"), 1u);
    Key(OZKEY_BACKVIEW_OFF);
    EXPECT_EQ(Count("msg OZ:MSG:KEYDOWN 128 0", "OzVideoIn"), 1u);
    EXPECT_TRUE(WaitPlaying());
}

// A pause or resume the system asks for acts on the song alone: wherever the list cursor stands
// ("[..]", a folder's row, another song's row), the song pauses and then plays on, and the list
// (its rows, cursor, scroll bar and folder) stays as it was. Each way the system asks, from the
// camera's start and end (the shell's keys 133 and 135), key 129, the launcher's popup and its
// end, and the navigation program's loading.
enum class SystemAsker { kRearView, kKey129, kLauncher, kNavigation };

struct AskerCase {
    const char* name;
    SystemAsker asker;
};

class AudioSystemPauseOnRows : public AudioUnitTest, public ::testing::WithParamInterface<AskerCase> {
protected:
    void Ask(bool pause)
    {
        switch (GetParam().asker) {
        case SystemAsker::kRearView:
            Key(pause ? OZKEY_BACKVIEW_ON : OZKEY_BACKVIEW_OFF);
            Control().WaitWindow("OzVideoIn", !pause);
            Settle();
            break;
        case SystemAsker::kKey129: Key(129); break;
        case SystemAsker::kLauncher: Post(OZMSG_M_RUN_STATE, pause ? 1 : 0); break;
        case SystemAsker::kNavigation:
            PostMessage(Window(), NAVI_MESSAGE, pause ? NAVI_LOAD_START : NAVI_LOAD_END, 0);
            Settle();
            break;
        }
    }
    // The list (2008) with its scroll bar (2013), and the folder's name (2104).
    std::vector<uint16_t> ListArea()
    {
        const auto screen = Control().Screenshot();
        std::vector<uint16_t> area;
        for (int y = 58; y < 58 + 292; ++y)
            for (int x = 20; x < 420; ++x) area.push_back(screen.At(x, y));
        for (int y = 100; y < 100 + 30; ++y)
            for (int x = 446; x < 446 + 332; ++x) area.push_back(screen.At(x, y));
        return area;
    }
};

TEST_P(AudioSystemPauseOnRows, TheSongPausesAndPlaysOnAndTheListStays)
{
    // Rows: "[..]", "[SUB]", then the three songs; "3 long" plays.
    fs::create_directories(Root() / "SDMMC Card" / "LONG" / "SUB");
    Store(LongTrack(2), 5);
    StartAudio();
    ASSERT_TRUE(WaitPlaying());
    const struct {
        const char* row;
        UINT command;  // 2015 up, 2014 down
        int times;
    } rows[] = {{"[..]", 2015, 4}, {"a folder", 2014, 1}, {"another song", 2014, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        for (int i = 0; i < row.times; ++i) Command(row.command);
        const auto list = ListArea();
        Ask(true);
        EXPECT_TRUE(WaitSilent()) << "the song did not pause";
        // The camera's program covers the screen while it shows.
        if (GetParam().asker != SystemAsker::kRearView) {
            EXPECT_TRUE(ListArea() == list) << "the pause moved the list";
        }
        Ask(false);
        EXPECT_TRUE(WaitPlaying()) << "the song did not play on";
        EXPECT_TRUE(ListArea() == list) << "the resume moved the list";
    }
    // The song that played on is the one that played, from where it was.
    Key(OZKEY_BACK);
    Control().WaitWindow("OzAudio", true);
    Settle();
    EXPECT_EQ(DevicePath(StoredPath()), LongTrack(2));
    EXPECT_GE(StoredTime().value_or(0), 5u);
}

INSTANTIATE_TEST_SUITE_P(
    Askers, AudioSystemPauseOnRows,
    ::testing::Values(AskerCase{"RearView", SystemAsker::kRearView}, AskerCase{"Key129", SystemAsker::kKey129},
                      AskerCase{"Launcher", SystemAsker::kLauncher}, AskerCase{"Navigation", SystemAsker::kNavigation}),
    [](const ::testing::TestParamInfo<AskerCase>& param) { return std::string(param.param.name); });

// ---- Title ----

// The artist and title of a file whose line is wider than the title area: it moves 5 px to the
// left at every 200 ms of the unit clock, and only then.
TEST_F(AudioUnitTest, ALongTitleScrollsFivePixelsEvery200Ms)
{
    const fs::path folder = Root() / "SDMMC Card" / "TITLE";
    fs::create_directories(folder);
    fs::copy_file(fs::path(OZ_TEST_MEDIA_DIR) / "tone60s.mp3", folder / "long.mp3");
    ASSERT_TRUE(oz::data::AppendId3v1(
        folder / "long.mp3", {u"아주 긴 제목이 화면을 넘어 흘러간다", u"오즈 유닛 시험 악단", u"", u"", u"", 0, 255}));
    StartAudio(u"\\SDMMC Card\\TITLE\\long.mp3");
    ASSERT_TRUE(WaitPlaying());
    Settle();

    // The title area (2102): 332 × 40 at 446, 58.
    constexpr int kLeft = 446, kTop = 58, kWidth = 332, kHeight = 40;
    const auto shot = [&] {
        const auto screen = Control().Screenshot();
        std::vector<uint16_t> area;
        for (int y = kTop; y < kTop + kHeight; ++y)
            for (int x = kLeft; x < kLeft + kWidth; ++x) area.push_back(screen.At(x, y));
        return area;
    };
    const auto shifted = [&](const std::vector<uint16_t>& before, const std::vector<uint16_t>& after, int by) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x + by < kWidth; ++x)
                if (after[static_cast<size_t>(y * kWidth + x)] != before[static_cast<size_t>(y * kWidth + x + by)])
                    return false;
        return true;
    };
    // Every paint of the label starts its 200 ms again: the steps count from a move. The first
    // move is found in 20 ms strides; the next one is then due 180 to 200 ms later and is found
    // to the millisecond (a screenshot costs much in the sanitizer build: few are taken).
    auto before = shot();
    auto moved = before;
    for (int ms = 0; ms < 400 && moved == before; ms += 20) {
        Advance(20);
        moved = shot();
    }
    ASSERT_NE(moved, before) << "the title never moved";
    Advance(180);
    before = shot();
    ASSERT_EQ(before, moved) << "the next move came early";
    for (int ms = 0; ms < 20 && before == moved; ++ms) {
        Advance(1);
        before = shot();
    }
    ASSERT_NE(before, moved) << "the title stopped";
    const auto start = Control().ClockAdvance(0);
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        AdvanceTo(start + 200 * static_cast<uint64_t>(step) + 199);
        EXPECT_EQ(shot(), before) << "still until its 200 ms have passed";
        Advance(1);
        const auto after = shot();
        EXPECT_NE(after, before);
        EXPECT_TRUE(shifted(before, after, 5)) << "the line moved 5 px to the left";
        before = after;
    }
}

// ---- Spectrum ----

// The spectrum area (2103): 332 × 120 at 446, 172. The bars are painted from the streaming thread
// in real time, so what they show is compared as a region, never against a reference frame.
std::vector<uint16_t> SpectrumArea(oz::unitctl::UnitControl& control)
{
    constexpr int kLeft = 446, kTop = 172, kWidth = 332, kHeight = 120;
    const auto screen = control.Screenshot();
    std::vector<uint16_t> area;
    area.reserve(kWidth * kHeight);
    for (int y = kTop; y < kTop + kHeight; ++y)
        for (int x = kLeft; x < kLeft + kWidth; ++x) area.push_back(screen.At(x, y));
    return area;
}

TEST_F(AudioUnitTest, SpectrumBarsMoveWhileATonePlaysAndAreEmptyAfterPauseAndStop)
{
    StartAudio();
    const auto empty = SpectrumArea(Control());
    Command(2003);
    Key(OZKEY_OK);
    ASSERT_TRUE(WaitPlaying());

    // Lit, and then lit differently: the bars follow the sound as it comes.
    std::vector<uint16_t> lit;
    ASSERT_TRUE(oz::test::WaitUntil([&] { return (lit = SpectrumArea(Control())) != empty; }, Tries(500)))
        << "no bar lit while playing";
    EXPECT_TRUE(oz::test::WaitUntil(
        [&] {
            const auto now = SpectrumArea(Control());
            return now != empty && now != lit;
        },
        Tries(500)))
        << "the bars stood still while playing";

    // Once nothing more is heard, no late buffer of the streaming thread may paint again.
    Key(OZKEY_OK);
    ASSERT_TRUE(WaitSilent());
    EXPECT_EQ(SpectrumArea(Control()), empty) << "bars left after pause";

    Key(OZKEY_OK);
    ASSERT_TRUE(WaitPlaying());
    ASSERT_TRUE(oz::test::WaitUntil([&] { return SpectrumArea(Control()) != empty; }, Tries(500)))
        << "no bar lit after resuming";
    Command(2001);
    ASSERT_TRUE(WaitSilent());
    EXPECT_EQ(SpectrumArea(Control()), empty) << "bars left after stop";
}

// What the streaming thread shares with the dialog (the bars, the graph, the window) while the
// user pauses, stops, changes tracks and closes the player: the sanitizer build reports any
// fault as the program's exit code. One start of the player per case, each first change and
// way of closing with each other.
struct CloseCase {
    const char* name;
    UINT firstChange;         // 2003: the next track, 2016: the previous one
    bool closeWhileBuilding;  // the close comes while the next graph is being built
};

class AudioCloseWhilePlaying : public AudioUnitTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(AudioCloseWhilePlaying, PauseStopTrackChangeAndCloseEndCleanly)
{
    const CloseCase& c = GetParam();
    StartAudio(kDemoTrack);
    ASSERT_TRUE(WaitPlaying());
    Key(OZKEY_OK);
    Key(OZKEY_OK);
    ASSERT_TRUE(WaitPlaying());
    Command(c.firstChange);
    ASSERT_TRUE(WaitPlaying());
    // Changes that come before the new graph has streamed anything.
    Command(2003);
    Command(2016);
    Command(2003);
    ASSERT_TRUE(WaitPlaying());
    Command(2001);
    Command(2002);
    ASSERT_TRUE(WaitPlaying());
    if (c.closeWhileBuilding) PostMessage(Window(), WM_COMMAND, 2003, 0);
    Key(OZKEY_BACK);
    ASSERT_EQ(WaitForSingleObject(AudioProcess(), 60000), WAIT_OBJECT_0);
    DWORD code = ~0u;
    ASSERT_TRUE(GetExitCodeProcess(AudioProcess(), &code));
    EXPECT_EQ(code, 0u);
    Control().WaitWindow("OzAudio", true);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, AudioCloseWhilePlaying,
    ::testing::Values(CloseCase{"Next", 2003, false}, CloseCase{"PreviousClosedWhileBuilding", 2016, true},
                      CloseCase{"NextClosedWhileBuilding", 2003, true}, CloseCase{"Previous", 2016, false}),
    [](const ::testing::TestParamInfo<CloseCase>& param) { return std::string(param.param.name); });

// ---- Storage ----

struct StorageCase {
    const char* name;
    const char16_t* folder;
    WPARAM key;
    bool acts;
    uint32_t reloadMs;
    uint32_t closeMs;
};

class AudioStorage : public AudioUnitTest, public ::testing::WithParamInterface<StorageCase> {};

TEST_P(AudioStorage, AKeyOfTheListedMediumShowsItsBoxAndReloads)
{
    const StorageCase& c = GetParam();
    Store(c.folder, std::nullopt);
    StartAudio();
    const size_t loads = Count("OZ:MSG:M_LOAD_COMPLETE 3 0");
    ASSERT_EQ(loads, 1u);
    Key(c.key);
    const uint64_t pressed = Control().ClockAdvance(0);
    Advance(1);
    EXPECT_EQ(FindWindow(nullptr, u"OzMessage") != nullptr, c.acts);
    if (!c.acts) {
        Advance(10000);
        EXPECT_EQ(Count("OZ:MSG:M_LOAD_COMPLETE 3 0"), loads);
        return;
    }
    AdvanceTo(pressed + c.reloadMs - 1);
    EXPECT_EQ(Count("OZ:MSG:M_LOAD_COMPLETE 3 0"), loads);
    Advance(1);
    EXPECT_EQ(Count("OZ:MSG:M_LOAD_COMPLETE 3 0"), loads + 1);
    AdvanceTo(pressed + c.closeMs - 1);
    EXPECT_NE(FindWindow(nullptr, u"OzMessage"), nullptr);
    Advance(1);
    Control().WaitWindow("OzMessage", true);
}

INSTANTIATE_TEST_SUITE_P(Keys, AudioStorage,
                         ::testing::Values(StorageCase{"CardIn", kDemoFolder, OZKEY_SD_IN, true, 2000, 4000},
                                           StorageCase{"CardOut", kDemoFolder, OZKEY_SD_OUT, true, 4000, 6000},
                                           StorageCase{"DiskInWhileOnCard", kDemoFolder, OZKEY_USB_IN, false, 0, 0},
                                           StorageCase{"DiskOutWhileOnCard", kDemoFolder, OZKEY_USB_OUT, false, 0, 0},
                                           StorageCase{"DiskIn", kDiskFolder, OZKEY_USB_IN, true, 1500, 4000},
                                           StorageCase{"DiskOut", kDiskFolder, OZKEY_USB_OUT, true, 4500, 6000},
                                           StorageCase{"CardInWhileOnDisk", kDiskFolder, OZKEY_SD_IN, false, 0, 0},
                                           StorageCase{"CardOutWhileOnDisk", kDiskFolder, OZKEY_SD_OUT, false, 0, 0}),
                         [](const ::testing::TestParamInfo<StorageCase>& param) {
                             return std::string(param.param.name);
                         });

// The medium of a playing song pulled and put back: the song resumes where it was when the
// medium went, as after a power cut, on the card and on the USB disk, also when the player was
// closed (and stopped first) while the medium was out. The song was dragged on to 80 % just
// before, so only the pull can have stored that point.
struct PullCase {
    const char* name;
    uint32_t medium;  // oz::unit::board::kBoardSdCard or kBoardUsbDisk
    const char* folder;
    WPARAM out, in;
    uint32_t reloadOutMs, reloadInMs;
    bool closedWhileOut;
};

class AudioMediumPulled : public AudioUnitTest, public ::testing::WithParamInterface<PullCase> {};

TEST_P(AudioMediumPulled, ThePutBackMediumResumesTheSongWhereItWas)
{
    const PullCase& c = GetParam();
    const fs::path folder = Root() / c.folder / "HOUR";
    fs::create_directories(folder);
    fs::copy_file(fs::path(OZ_TEST_MEDIA_DIR) / "tone62min.mp3", folder / "62 min.mp3");
    const std::u16string song = u"\\" + oz::ToUtf16(c.folder) + u"\\HOUR\\62 min.mp3";
    Store(song, 10);
    StartAudio();
    ASSERT_TRUE(WaitPlaying());
    Control().Press(16 + 10, 379);
    Control().Move(16 + 768 * 80 / 100, 379);
    Control().Release(16 + 768 * 80 / 100, 379);
    Settle();
    Advance(200);
    ASSERT_EQ(StoredTime(), 10u) << "the point was written before the pull";

    Control().BoardInput(c.medium, false);
    Key(c.out);
    Advance(c.reloadOutMs);
    EXPECT_TRUE(WaitSilent());
    Advance(6000);
    if (c.closedWhileOut) {
        Command(2001);
        Key(OZKEY_BACK);
        Control().WaitWindow("OzAudio", true);
        Settle();
        Control().BoardInput(c.medium, true);
        StartAudio();
    } else {
        Control().BoardInput(c.medium, true);
        Key(c.in);
        Advance(c.reloadInMs);
    }
    ASSERT_TRUE(WaitPlaying()) << "the song did not come back";
    const auto time = PauseAndReadTime();
    ASSERT_TRUE(time);
    EXPECT_GE(*time, 80u) << "resumed before the point";
    EXPECT_LE(*time, 83u);
    EXPECT_EQ(DevicePath(StoredPath()), song);
}

INSTANTIATE_TEST_SUITE_P(Media, AudioMediumPulled,
                         ::testing::Values(PullCase{"Card", oz::unit::board::kBoardSdCard, "SDMMC Card", OZKEY_SD_OUT,
                                                    OZKEY_SD_IN, 4000, 2000, false},
                                           PullCase{"UsbDisk", oz::unit::board::kBoardUsbDisk, "이동식디스크",
                                                    OZKEY_USB_OUT, OZKEY_USB_IN, 4500, 1500, false},
                                           PullCase{"CardClosedWhileOut", oz::unit::board::kBoardSdCard, "SDMMC Card",
                                                    OZKEY_SD_OUT, OZKEY_SD_IN, 4000, 2000, true}),
                         [](const ::testing::TestParamInfo<PullCase>& param) { return std::string(param.param.name); });

// ---- Screens ----

// Until its skin is in, the player shows its start picture, and it tells the shell it is starting
// with every such paint; a template that does not load leaves the start picture up.
TEST_F(AudioUnitTest, ScreensTheStartPictureStandsUntilTheSkinIsIn)
{
    Start(kProgram, u"");
    Control().WaitWindow("OzAudio");
    Settle();
    EXPECT_TRUE(ScreenMatches("start"));
}

TEST_F(AudioUnitTest, ScreensWithoutItsTemplateTheStartPictureStaysAndRepaints)
{
    fs::remove(Root() / "NAND Flash" / "skin" / "OzAudio" / "OzAudio.TPL");
    const HWND window = StartAudio();
    ASSERT_TRUE(window);
    const size_t executes = Count("OZ:MSG:APP_EXECUTE 3 0");
    InvalidateRect(window, nullptr, FALSE);
    Settle();
    EXPECT_TRUE(ScreenMatches("start"));
    EXPECT_EQ(Count("OZ:MSG:APP_EXECUTE 3 0"), executes + 1);
}

// A 62-minute track resumed at 5 %: 0:03:06 of 1:02:00. The current seconds are what the one poll
// saw of the real position, so they are left out.
TEST_F(AudioUnitTest, ScreensAnHourLongTrackShowsItsHours)
{
    fs::create_directories(Root() / "SDMMC Card" / "HOUR");
    fs::copy_file(fs::path(OZ_TEST_MEDIA_DIR) / "tone62min.mp3", Root() / "SDMMC Card" / "HOUR" / "62 min.mp3");
    Store(u"\\SDMMC Card\\HOUR\\62 min.mp3", 5);
    StartAudio();
    ASSERT_TRUE(WaitPlaying());
    Advance(200);
    Key(OZKEY_OK);
    ASSERT_TRUE(WaitSilent());
    Settle();
    // The play time (2100) is 80 x 28 at 690, 134; its current seconds 12 px from x 26.
    EXPECT_TRUE(ScreenMatches("hour-long", RECT{690 + 26, 134, 12, 28}));
}

TEST_F(AudioUnitTest, ScreensStoppedPlayingAndTheEqualiserMatchTheirReferences)
{
    StartAudio();
    EXPECT_TRUE(ScreenMatches("stopped"));

    Command(2003);  // the first file of the folder, playing
    Key(OZKEY_OK);
    ASSERT_TRUE(WaitPlaying());
    Settle();
    // The bars move with the sound, on the streaming thread.
    EXPECT_TRUE(ScreenMatches("playing", RECT{446, 172, 332, 120}));

    Control().Tap(528 + 39, 406 + 32);  // button 2010
    Control().WaitWindow("OzEqualizer");
    Settle();
    // Its background stands until its own skin is in.
    EXPECT_TRUE(ScreenMatches("equaliser-start"));
    for (int i = 0; i < 5; ++i) Advance(10);
    // A fresh store: the factory values the board plays, as RESET shows them.
    EXPECT_TRUE(ScreenMatches("equaliser"));
    // RESET gives the preset its factory values: labels, band pictures and sliders.
    Control().Tap(608 + 84, 220 + 28);
    Settle();
    EXPECT_TRUE(ScreenMatches("equaliser"));
}

}  // namespace
}  // namespace ozaudio_test
