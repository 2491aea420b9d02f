// OzAudio on a headless unit with a manual clock, a recording "OzMain" stand-in and an "OzVideoIn"
// stand-in: the demo folder on the card and on the disk, three long tracks for the resume point,
// and what the mixer's recording sink heard of the player's graphs.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "oztestunit.h"
#include "ozuser.h"
#include "wait_until.h"

namespace ozaudio_test {

inline constexpr char16_t kProgram[] = u"\\NAND Flash\\OzAudio.exe";
inline constexpr char16_t kDemoFolder[] = u"\\SDMMC Card\\AUDIO\\";
inline constexpr char16_t kDiskFolder[] = u"\\이동식디스크\\AUDIO\\";
// Three copies of a 60 s tone: a resume point lies far from either end.
inline constexpr char16_t kLongFolder[] = u"\\SDMMC Card\\LONG\\";
inline constexpr int kLongTracks = 3;
std::u16string LongTrack(int index);

class AudioUnitTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    oz::unitctl::UnitControl& Control() { return m_unit->Control(); }
    const std::filesystem::path& Root() const { return m_unit->Root(); }
    oz::test::TestUnit& Unit() { return *m_unit; }

    HANDLE Start(const std::u16string& program, std::u16string argument);
    // Starts OzAudio and steps the unit clock through its start-up chain (skin, controls, then
    // the settings 100 ms on); the player's window.
    HWND StartAudio(const std::u16string& argument = u"");
    // Steps the clock until OzAudio's start-up chain has run in a window that exists already.
    void RunStartUp();
    HWND Window() const { return FindWindow(nullptr, u"OzAudio"); }
    // A power cut: SIGKILL to every program the test started and to unitd, then a new unit on
    // the same root with the shell's stand-in, as the car's next start would find it.
    void PowerCut();
    HANDLE AudioProcess() const { return m_audio; }

    // Waits until the unit is idle. The player sleeps on the unit clock between tearing a graph
    // down and building the next (50 ms): while it sleeps, the clock is moved on.
    void Settle();
    // A program the test started sleeps on the unit clock now.
    bool ProgramSleeps() const;
    void Advance(uint32_t ms);
    // To a unit time, however far a sleeping player made Settle move the clock on the way.
    void AdvanceTo(uint64_t time);
    void Key(WPARAM key);
    void Command(UINT id);
    void Post(const char16_t* registeredName, WPARAM wParam, LPARAM lParam = 0);

    // Stand-in log lines of `window` holding `what`.
    size_t Count(const std::string& what, const std::string& window = "OzMain");
    // The position in the stand-in's log of the first line holding `what` at or after `from`.
    std::optional<size_t> Find(const std::string& what, size_t from = 0);

    // Every frame the sink heard of media graphs so far.
    uint64_t FramesHeard();
    // Playing: what the sink hears grows. Paused or stopped: it stays the same over a pause of
    // the stream's buffering (the renderer hands sound over ahead of its time).
    bool WaitPlaying();
    bool WaitSilent();
    // The position poll runs on the unit clock, a file plays out in real time: the clock moves on
    // beside it until nothing more is heard for a while. False when the sound never ended.
    bool PlayOut();

    void Store(const std::u16string& path, std::optional<uint32_t> percent);
    std::optional<std::u16string> StoredPath();
    std::optional<uint32_t> StoredTime();
    // The position as the player reads it back: one poll of the position, then a pause, which
    // stores it as "PLAYED TIME".
    std::optional<uint32_t> PauseAndReadTime();

    // The screen against tests/golden/<name>.png at zero tolerance, outside `mask` (x, y, width,
    // height; empty: nothing masked). OZ_UPDATE_GOLDEN=1 writes the reference; a difference
    // writes the actual screen to the test output.
    ::testing::AssertionResult ScreenMatches(const std::string& name, const RECT& mask = {});

    // The fixture's patience for a wait: so many looks, 10 ms apart, however long they take.
    static oz::test::Patience Tries(int tries);

private:
    // The codec opened and the shell's stand-in started on a unit that has just come up.
    void StartBoard();

    std::unique_ptr<oz::test::TestUnit> m_unit;
    std::vector<HANDLE> m_processes;
    std::vector<DWORD> m_pids;
    HANDLE m_audio = nullptr;
};

// The unit's codec at full volume, unmuted, outputs on: what the sink hears is the graph's own
// level.
bool OpenCodec();

}  // namespace ozaudio_test
