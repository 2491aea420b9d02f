#include "audio_unit_fixture.h"

#include <linux/futex.h>
#include <sys/syscall.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "AppVocabulary.h"
#include "ozkernel.h"
#include "reference_screen.h"
#include "standin_support.h"

namespace fs = std::filesystem;

namespace ozaudio_test {

std::u16string LongTrack(int index)
{
    // Builds the name from one character, so index 0 gives "\SDMMC Card\LONG\1 long.mp3", matching
    // the "i + 1" names laid in SetUp.
    return std::u16string(kLongFolder) + static_cast<char16_t>(u'1' + index) + u" long.mp3";
}

void AudioUnitTest::SetUp()
{
    oz::test::TestUnitOptions options;
    options.prepare = [](const fs::path& root) {
        const fs::path flash = root / "NAND Flash";
        fs::create_directories(flash);
        fs::copy(OZ_SKINS_DIR, flash / "skin", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        oz::test::LayProgram(root, "\\NAND Flash\\OzAudio.exe", OZ_AUDIO_PROGRAM);
        oz::test::Lay(root, "OzMain");
        oz::test::Lay(root, "OzVideoIn");
        const fs::path media = OZ_TEST_MEDIA_DIR;
        // Card and disk get the same demo set, so storage tests can list either medium.
        for (const char* folder : {"SDMMC Card/AUDIO", "이동식디스크/AUDIO"}) {
            fs::create_directories(root / folder);
            fs::copy(media / "AUDIO", root / folder, fs::copy_options::recursive);
        }
        fs::create_directories(root / "SDMMC Card/LONG");
        for (int i = 0; i < kLongTracks; ++i)
            fs::copy_file(media / "tone60s.mp3", root / "SDMMC Card/LONG" / (std::to_string(i + 1) + " long.mp3"));
    };
    m_unit = std::make_unique<oz::test::TestUnit>(options);
    m_unit->UseInThisProcess();
    StartBoard();
}

void AudioUnitTest::StartBoard()
{
    // The codec comes up before the shell so that the sink hears each graph at its own level.
    ASSERT_TRUE(OpenCodec());
    Start(u"\\NAND Flash\\OzMain.exe", u"");
    Control().WaitWindow("OzMain");
}

void AudioUnitTest::PowerCut()
{
    // Each process is waited on before its handle closes, so none still runs when the unit itself
    // is killed and restarted.
    for (HANDLE process : m_processes) {
        TerminateProcess(process, 9);
        WaitForSingleObject(process, INFINITE);
        CloseHandle(process);
    }
    m_processes.clear();
    m_pids.clear();
    m_audio = nullptr;
    // The new unit keeps the root, and with it the stored path and time the next start resumes
    // from.
    m_unit->Kill();
    m_unit->Start();
    StartBoard();
}

void AudioUnitTest::TearDown()
{
    for (HANDLE process : m_processes) {
        TerminateProcess(process, 1);
        CloseHandle(process);
    }
}

HANDLE AudioUnitTest::Start(const std::u16string& program, std::u16string argument)
{
    PROCESS_INFORMATION info{};
    // An empty argument passes no command line; the argument is taken by value so that data()
    // gives the writable buffer CreateProcess may modify.
    EXPECT_TRUE(CreateProcess(program.c_str(), argument.empty() ? nullptr : argument.data(), nullptr, nullptr, FALSE, 0,
                              nullptr, nullptr, nullptr, &info));
    // Only the process handle is kept, for waits, exit codes and termination.
    CloseHandle(info.hThread);
    m_processes.push_back(info.hProcess);
    m_pids.push_back(info.dwProcessId);
    return info.hProcess;
}

HWND AudioUnitTest::StartAudio(const std::u16string& argument)
{
    m_audio = Start(kProgram, argument);
    Control().WaitWindow("OzAudio");
    RunStartUp();
    return Window();
}

void AudioUnitTest::RunStartUp()
{
    Settle();
    // Fifteen 10 ms steps cover the chain's 100 ms settings timer, each step settling so every
    // timer fires in its own step.
    for (int i = 0; i < 15; ++i) Advance(10);
}

namespace {

// Whether a thread of process `pid` waits on the manual unit clock. The kernel's Sleep waits on
// the clock page's word with a shared (not process-private) futex; a lock or a condition waits
// with a private one, and a message loop in poll.
bool SleepsOnTheUnitClock(DWORD pid)
{
    std::error_code error;
    // Each task's syscall file holds the call number, then its arguments; a running task writes
    // "running", the read fails and that task is skipped. A vanished process yields no tasks and
    // so false.
    for (const auto& task : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task", error)) {
        std::ifstream in(task.path() / "syscall");
        long number = -1;
        std::string address, operation;
        if (!(in >> number >> address >> operation) || number != SYS_futex) continue;
        // A private wait carries FUTEX_PRIVATE_FLAG, so only a shared wait equals FUTEX_WAIT
        // exactly.
        if (std::strtoul(operation.c_str(), nullptr, 16) == FUTEX_WAIT) return true;
    }
    return false;
}

}  // namespace

bool AudioUnitTest::ProgramSleeps() const { return std::any_of(m_pids.begin(), m_pids.end(), SleepsOnTheUnitClock); }

void AudioUnitTest::Settle()
{
    // The clock moves only for a program asleep on it: one that is merely slow (a sanitizer run
    // on a loaded machine) would otherwise see its timers come early.
    const auto moveForASleeper = [&] {
        if (ProgramSleeps()) Control().ClockAdvance(50);
    };
    // Looks for 200 ms of idle for up to 120 s, moving the clock 50 ms between looks only when a
    // sleeper is found.
    if (!oz::test::WaitUntil([&] { return Control().Idle(200); },
                             {.limit = std::chrono::seconds(120), .pause = {}, .between = moveForASleeper}))
        FAIL() << "the unit never became idle";
}

void AudioUnitTest::Advance(uint32_t ms)
{
    Control().ClockAdvance(ms);
    Settle();
}

void AudioUnitTest::AdvanceTo(uint64_t time)
{
    // ClockAdvance(0) reads the time without moving it. The difference is taken only while now <
    // time, and the loop ends once a sleeper's Settle has carried the clock to or past the target.
    for (uint64_t now = Control().ClockAdvance(0); now < time; now = Control().ClockAdvance(0))
        Advance(static_cast<uint32_t>(time - now));
}

void AudioUnitTest::Key(WPARAM key) { Post(OZMSG_KEYDOWN, key); }

void AudioUnitTest::Command(UINT id)
{
    PostMessage(Window(), WM_COMMAND, id, 0);
    Settle();
}

void AudioUnitTest::Post(const char16_t* registeredName, WPARAM wParam, LPARAM lParam)
{
    PostMessage(Window(), RegisterWindowMessage(registeredName), wParam, lParam);
    Settle();
}

size_t AudioUnitTest::Count(const std::string& what, const std::string& window)
{
    const auto log = oz::test::ReadLog(Root(), window);
    // Matching is by substring, so "OZ:MSG:APP_EXIT 3" counts that message with any trailing
    // parameter.
    return static_cast<size_t>(
        std::count_if(log.begin(), log.end(), [&](const auto& e) { return e.what.find(what) != std::string::npos; }));
}

std::optional<size_t> AudioUnitTest::Find(const std::string& what, size_t from)
{
    const auto log = oz::test::ReadLog(Root(), "OzMain");
    for (size_t i = from; i < log.size(); ++i)
        if (log[i].what.find(what) != std::string::npos) return i;
    return std::nullopt;
}

uint64_t AudioUnitTest::FramesHeard()
{
    uint64_t frames = 0;
    for (const auto& sound : Control().SoundsHeard())
        if (sound.source.starts_with("media ")) frames += sound.frames;
    return frames;
}

bool AudioUnitTest::WaitPlaying()
{
    const uint64_t before = FramesHeard();
    // A tenth of a second of new sound, however slowly the machine lets it come.
    return oz::test::WaitUntil([&] { return FramesHeard() > before + 4410; }, Tries(3000));
}

bool AudioUnitTest::WaitSilent()
{
    uint64_t heard = 0;
    return oz::test::WaitSteady([&] { return FramesHeard(); }, heard,
                                {.limit = {}, .pause = std::chrono::milliseconds(400), .looks = 51});
}

bool AudioUnitTest::PlayOut()
{
    std::optional<uint64_t> heard;
    int quiet = 0;
    return oz::test::WaitUntil(
        [&] {
            const uint64_t now = FramesHeard();
            // The first look only records the total, so five unchanged looks in a row are needed,
            // each after a 200 ms clock step and 100 ms of real time.
            quiet = heard == now ? quiet + 1 : 0;
            heard = now;
            return quiet == 5;
        },
        {.limit = {}, .pause = std::chrono::milliseconds(100), .looks = 401, .step = [&] { Advance(200); }});
}

oz::test::Patience AudioUnitTest::Tries(int tries)
{
    // One look more than tries, so Tries(0) still looks once.
    return {.limit = {}, .pause = std::chrono::milliseconds(10), .looks = tries + 1};
}

void AudioUnitTest::Store(const std::u16string& path, std::optional<uint32_t> percent)
{
    ASSERT_TRUE(Control().SetString(u"OZAUDIO", u"PLAYED PATH", path));
    // Without a percent the stored time is left as it was.
    if (percent) {
        ASSERT_TRUE(Control().SetNumber(u"OZAUDIO", u"PLAYED TIME", *percent));
    }
}

std::optional<std::u16string> AudioUnitTest::StoredPath() { return Control().GetString(u"OZAUDIO", u"PLAYED PATH"); }
std::optional<uint32_t> AudioUnitTest::StoredTime() { return Control().GetNumber(u"OZAUDIO", u"PLAYED TIME"); }

std::optional<uint32_t> AudioUnitTest::PauseAndReadTime()
{
    // Lets one position poll store the current point before OK pauses the player.
    Advance(200);
    Key(OZKEY_OK);
    return StoredTime();
}

::testing::AssertionResult AudioUnitTest::ScreenMatches(const std::string& name, const RECT& mask)
{
    // The mask's right and bottom are its width and height.
    const oz::test::PictureArea masked{static_cast<int>(mask.left), static_cast<int>(mask.top),
                                       static_cast<int>(mask.left + mask.right),
                                       static_cast<int>(mask.top + mask.bottom)};
    const auto shown = Control().Screenshot();
    return oz::test::MatchesReference(shown.pixels, shown.width, fs::path(OZAUDIO_GOLDEN_DIR) / (name + ".png"),
                                      OZAUDIO_FAILURE_DIR, {.masked = {masked}});
}

namespace {

bool Send(LPCWSTR device, DWORD code, std::initializer_list<DWORD> words)
{
    // Opened without sharing and closed after the one request.
    HANDLE handle = CreateFileW(device, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    std::vector<DWORD> input(words);
    const BOOL ok = DeviceIoControl(handle, code, input.data(), static_cast<DWORD>(input.size() * sizeof(DWORD)),
                                    nullptr, 0, nullptr, nullptr);
    CloseHandle(handle);
    return ok != FALSE;
}

}  // namespace

bool OpenCodec()
{
    constexpr DWORD kCodecRegisterHigh = 0xF0002010;
    constexpr DWORD kCodecMute = 0xF0002018;
    constexpr DWORD kOutputEnable = 0xE2002438;
    constexpr DWORD kOutputEnable2 = 0xE2002448;
    constexpr DWORD kRemoteEnable = 0xE3002404;
    // The calls short-circuit: the first failing device stops the rest and the result is false.
    return Send(u"I2S1:", kCodecRegisterHigh, {7, 0}) && Send(u"I2S1:", kCodecMute, {0}) &&
           Send(u"RMC0:", kRemoteEnable, {1}) && Send(u"TBT0:", kOutputEnable, {1}) &&
           Send(u"TBT0:", kOutputEnable2, {1});
}

}  // namespace ozaudio_test
