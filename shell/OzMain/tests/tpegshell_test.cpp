// The shell's "TPEGSHELL" with the navigation stand-in Rivor on a headless unit with the demo
// air and a manual clock: the air's TPEG messages reaching Rivor in order, the replies to its
// requests, the channel command's result, the status as the signal changes, the rescan a weak
// signal arms, and the retry of a tuning the tuner refuses. The channel file is made first by
// a scan of the test's own receiver, as OzDMB's scan leaves it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "AppVocabulary.h"
#include "Brodix.h"
#include "TpegRequest.h"
#include "brodix_owner.h"
#include "oz/unit/board_protocol.h"
#include "shell_unit.h"

namespace fs = std::filesystem;

namespace oz::test {
namespace {

constexpr DWORD kTune = 0xB9002014;
constexpr DWORD kScan = 0xB900200C;
// The keys OzDMB is asked for and tuned with.
constexpr uint32_t kDownKey = 0x28, kDmbKey = 0x7D, kOkKey = 0x7E;

std::string FileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The kinds the air's events go out as; the others are only acknowledged.
const std::map<int, int> kKinds = {{6124, 1}, {6125, 21}, {6126, 31}, {6128, 41}, {6129, 11},
                                   {6130, 4}, {6131, 2},  {6132, 3},  {6133, 21}, {6136, 51}};

// What Rivor logs for a block of TPEG data: "tpeg data KIND N bytes HEX" (16 bytes at most).
std::string DataLine(int kind, const std::string& bytes)
{
    std::string hex;
    for (size_t i = 0; i < bytes.size() && i < 16; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(bytes[i]));
        hex += pair;
    }
    return "tpeg data " + std::to_string(kind) + " " + std::to_string(bytes.size()) + " bytes " + hex;
}

// The forwarded messages of one cycle of the air's TPEG stream, as Rivor logs them.
std::vector<std::string> ForwardedCycle()
{
    std::ifstream in(std::string(OZ_DEMO_AIR_DIR) + "/tpeg.messages");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        const auto kind = kKinds.find(std::stoi(line.substr(0, tab)));
        if (kind != kKinds.end()) lines.push_back(DataLine(kind->second, line.substr(tab + 1)));
    }
    return lines;
}

class TpegShellTest : public ::testing::Test {
protected:
    TpegShellTest() : m_shell(kNoPrograms)
    {
        const auto loaded = m_shell.Unit().Unitctl({"air", "load", OZ_DEMO_AIR_DIR});
        EXPECT_EQ(loaded.status, 0) << loaded.err;
        const fs::path root = m_shell.Root();
        fs::create_directories(root / "Windows" / "TPEGDATA");
        fs::create_directories(root / "NAND Flash" / "Rivor");
        std::ofstream(root / "NAND Flash" / "dmb.chi", std::ios::binary) << std::string(65536, '\0');
        std::ofstream(root / "NAND Flash" / "Rivor" / "Rivor.ini") << "[Rivor]\nLoadEndDelay=100\n";
        m_shell.LayAt("\\NAND Flash\\Rivor\\Rivor.exe", OZ_RIVOR);
    }
    void TearDown() override
    {
        // What Rivor heard last tells why a wait failed.
        if (!HasFailure()) return;
        const auto lines = Rivor();
        for (size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i)
            std::fprintf(stderr, "rivor: %s\n", lines[i].c_str());
    }
    ~TpegShellTest() override
    {
        for (HANDLE process : {m_rivor, m_direct}) {
            if (!process) continue;
            ::TerminateProcess(process, 1);
            ::CloseHandle(process);
        }
    }

    // Scans the air with a receiver of the test and saves the channel file, as OzDMB would.
    void ScanAndSave()
    {
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = DefWindowProc;
        windowClass.lpszClassName = u"TpegShellTestOwner";
        ::RegisterClass(&windowClass);
        const HWND owner = ::CreateWindowEx(0, u"TpegShellTestOwner", u"scanner", WS_POPUP, 0, 0, 1, 1, nullptr,
                                            nullptr, nullptr, nullptr);
        CBrodix scanner;
        scanner.InitTpegModule(owner, nullptr);
        scanner.ScanChannel(30);
        ASSERT_TRUE(m_shell.WaitUntil([&] { return scanner.IsScanEnd() && scanner.GetScanIndex() >= 21; }, 50));
        ASSERT_EQ(scanner.ParseChannelInfo(), 1);
        ASSERT_EQ(scanner.SaveChannelList(), 1);
        for (int i = 0; i < scanner.GetCount(); ++i) m_labels.push_back(std::u16string(scanner.GetLabel(i)));
        scanner.UninitTpegModule();
        ::DestroyWindow(owner);
    }
    int IndexOf(std::u16string_view label) const
    {
        for (size_t i = 0; i < m_labels.size(); ++i)
            if (m_labels[i] == label) return static_cast<int>(i);
        ADD_FAILURE() << "no such channel";
        return -1;
    }

    void StartRivor()
    {
        LaunchRivor();
        ASSERT_TRUE(m_shell.WaitUntil([&] { return Has("tpeg request OPEN"); }, 50));
    }
    void LaunchRivor() { m_rivor = Launch(u"\\NAND Flash\\Rivor\\Rivor.exe"); }
    static HANDLE Launch(const char16_t* program)
    {
        PROCESS_INFORMATION process{};
        if (!::CreateProcess(program, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &process)) {
            ADD_FAILURE() << "cannot start " << oz::ToUtf8(program);
            return nullptr;
        }
        ::CloseHandle(process.hThread);
        return process.hProcess;
    }

    LRESULT Command(int command, LPARAM lParam = 0)
    {
        return ::SendMessage(::FindWindow(nullptr, kTpegShellName), ::RegisterWindowMessage(OZMSG_M_TPEG_COMMAND),
                             static_cast<WPARAM>(command), lParam);
    }

    std::vector<std::string> Rivor(size_t from = 0) const { return m_shell.RivorLog(from); }
    size_t Count(std::string_view prefix, size_t from = 0) const { return m_shell.RivorCount(prefix, from); }
    bool Has(std::string_view prefix, size_t from = 0) const { return Count(prefix, from) > 0; }
    // The status Rivor got last, from line `from` on; -1 before any.
    int LastStatus(size_t from = 0) const
    {
        int status = -1;
        for (const std::string& line : Rivor(from))
            if (line.rfind("tpeg status ", 0) == 0) status = std::stoi(line.substr(12));
        return status;
    }
    // Sets the signal level and waits for the status Rivor hears next to be `status`.
    void SignalUntilStatus(const char* level, int status)
    {
        m_shell.Unit().Unitctl({"signal", level});
        const size_t from = Rivor().size();
        ASSERT_TRUE(m_shell.WaitUntil([&] { return LastStatus(from) == status; }, 500)) << level;
    }
    void Advance(uint32_t ms)
    {
        for (uint32_t done = 0; done < ms; done += 60000) m_shell.Control().ClockAdvance(std::min(ms - done, 60000u));
        ASSERT_TRUE(m_shell.Control().Idle());
    }
    size_t Requests(uint32_t code, uint64_t after)
    {
        size_t n = 0;
        for (const auto& entry : m_shell.Control().Log("DMB1:", after)) n += entry.code == code;
        return n;
    }

    // Whether the test owner program logged this line ("[OWNER] <tick> what").
    bool OwnerSaid(std::string_view what) const
    {
        std::ifstream log(m_shell.Root() / ".board" / "debug.log");
        std::string line;
        while (std::getline(log, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind("[OWNER] ", 0) != 0) continue;
            const size_t space = line.find(' ', 8);
            if (space != std::string::npos && std::string_view(line).substr(space + 1) == what) return true;
        }
        return false;
    }

    ShellUnit m_shell;
    HANDLE m_rivor = nullptr;
    HANDLE m_direct = nullptr;
    std::vector<std::u16string> m_labels;
};

TEST_F(TpegShellTest, TheAirsMessagesReachRivorInOrderAndItsRequestsAreAnswered)
{
    ScanAndSave();
    m_shell.StartShell();
    StartRivor();
    ASSERT_TRUE(m_shell.WaitUntil([&] { return Count("tpeg data") >= 24; }, 200)) << "data reached Rivor";
    ASSERT_TRUE(m_shell.WaitUntil([&] { return Has("tpeg info"); }, 1000));
    EXPECT_TRUE(Has("tpeg info 100 130 1 1"));
    ASSERT_TRUE(m_shell.WaitUntil([&] { return LastStatus() == 1; }, 1000));

    // Every forwarded message, in the air's order from wherever the tuning met the stream; the
    // acknowledged-only events never arrive.
    const std::vector<std::string> cycle = ForwardedCycle();
    std::vector<std::string> data;
    for (const std::string& line : Rivor())
        if (line.rfind("tpeg data", 0) == 0) data.push_back(line);
    const auto start = std::find(cycle.begin(), cycle.end(), data.front());
    ASSERT_NE(start, cycle.end()) << data.front();
    size_t at = static_cast<size_t>(start - cycle.begin());
    for (const std::string& line : data) {
        EXPECT_EQ(line, cycle[at % cycle.size()]);
        ++at;
    }
}

TEST_F(TpegShellTest, TheChannelCommandTunesAndTheStatusFollowsTheChannelAndTheSignal)
{
    ScanAndSave();
    m_shell.StartShell();
    StartRivor();
    ASSERT_TRUE(m_shell.WaitUntil([&] { return LastStatus() == 1; }, 500));

    EXPECT_EQ(Command(TPEG_COMMAND_SETCH, 50), 0) << "past the list";
    EXPECT_EQ(Command(TPEG_COMMAND_SETCH, IndexOf(u"가람 TV")), 1);
    size_t from = Rivor().size();
    ASSERT_TRUE(m_shell.WaitUntil([&] { return LastStatus(from) == 2; }, 500)) << "off the TPEG ensemble";

    // A radio service of the TPEG ensemble brings the data back.
    EXPECT_EQ(Command(TPEG_COMMAND_SETCH, IndexOf(u"누리 FM")), 1);
    from = Rivor().size();
    ASSERT_TRUE(m_shell.WaitUntil([&] { return Has("tpeg data", from) && LastStatus(from) == 1; }, 500));

    SignalUntilStatus("5", 0);
    SignalUntilStatus("55", 1);
}

TEST_F(TpegShellTest, TheModuleStartsAndStopsAHundredTimesWhileTheMonitorWaitsInARead)
{
    ScanAndSave();
    m_shell.StartShell();
    StartRivor();
    ASSERT_TRUE(m_shell.WaitUntil([&] { return Has("tpeg data"); }, 200));
    // The clock stands still: each stop finds the monitor waiting for packet data and must wake
    // it, or the command never returns.
    for (int round = 0; round < 100; ++round) {
        ASSERT_EQ(Command(TPEG_COMMAND_SETCH, IndexOf(u"가람 TV")), 1) << round;
        ASSERT_EQ(Command(TPEG_COMMAND_SETCH, IndexOf(u"누리 FM")), 1) << round;
    }
    const size_t from = Rivor().size();
    ASSERT_TRUE(m_shell.WaitUntil([&] { return Count("tpeg data", from) >= 3; }, 200)) << "the data flows again";
}

TEST_F(TpegShellTest, AWeakSignalArmsOneRescanAfterTenMinutesEvenWithAutoScanZero)
{
    ScanAndSave();
    m_shell.Control().SetNumber(u"OZDMB", u"DMBAutoScan", 0);
    m_shell.StartShell();
    StartRivor();
    ASSERT_TRUE(m_shell.WaitUntil([&] { return LastStatus() == 1; }, 500));

    // Weak, then good again before the ten minutes: no scan.
    SignalUntilStatus("5", 0);
    uint64_t after = m_shell.Control().LastLogSequence();
    Advance(60000);
    EXPECT_EQ(Requests(kScan, after), 0u) << "a weak signal rescans only after ten minutes";
    SignalUntilStatus("55", 1);
    after = m_shell.Control().LastLogSequence();
    Advance(11 * 60000);
    EXPECT_EQ(Requests(kScan, after), 0u) << "the good status disarmed the rescan";

    // Weak for good: the scan follows ten minutes after the first weak status.
    SignalUntilStatus("5", 0);
    after = m_shell.Control().LastLogSequence();
    Advance(9 * 60000);
    EXPECT_EQ(Requests(kScan, after), 0u);
    ASSERT_TRUE(m_shell.WaitUntil([&] { return Requests(kScan, after) > 0; }, 5000));
}

TEST_F(TpegShellTest, TheRescanOfAWeakSignalSavesTheChannelFileAndTunesAgain)
{
    ScanAndSave();
    const fs::path file = m_shell.Root() / "NAND Flash" / "dmb.chi";
    const std::string scanned = FileBytes(file);
    m_shell.StartShell();
    EXPECT_EQ(::GetWindow(::FindWindow(nullptr, kTpegShellName), GW_OWNER), m_shell.Shell());
    StartRivor();
    ASSERT_TRUE(m_shell.WaitUntil([&] { return LastStatus() == 1; }, 500));
    // The shell holds its table: only the rescan's save can bring the file back.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(65536, '\0');

    SignalUntilStatus("5", 0);
    const uint64_t before = m_shell.Control().LastLogSequence();
    Advance(10 * 60000);
    ASSERT_TRUE(m_shell.WaitUntil([&] { return Requests(kScan, before) > 0; }, 1000));
    m_shell.Unit().Unitctl({"signal", "55"});
    // The next status after the scan's end saves the list and tunes the TPEG service.
    const uint64_t scanning = m_shell.Control().LastLogSequence();
    ASSERT_TRUE(m_shell.WaitUntil([&] { return Requests(kTune, scanning) > 0; }, 3000));
    EXPECT_TRUE(FileBytes(file) == scanned) << "the saved list is the scanned one";
    const size_t from = Rivor().size();
    ASSERT_TRUE(m_shell.WaitUntil([&] { return Has("tpeg data", from) && LastStatus(from) == 1; }, 500));
}

TEST_F(TpegShellTest, WhileTheDmbProgramRunsItIsAskedToScanAndNothingIsTuned)
{
    ScanAndSave();
    m_shell.Lay("OzDMB");
    m_shell.StartShell();
    StartRivor();
    ASSERT_TRUE(m_shell.WaitUntil([&] { return LastStatus() == 1; }, 500));
    SignalUntilStatus("5", 0);  // the rescan is armed before the DMB program comes

    ASSERT_TRUE(m_shell.StartDirect("OzDMB"));
    const uint64_t after = m_shell.Control().LastLogSequence();
    const size_t mark = m_shell.LogSize();
    Advance(10 * 60000);
    ASSERT_TRUE(m_shell.WaitLogged("VOVI", "msg OZ:MSG:KEYDOWN 127 0", mark, 1000)) << "the scan key went to it";
    // TPEG_SETCH from the DMB program tunes, but an OPEN while it runs does not.
    ::TerminateProcess(m_rivor, 1);
    ::CloseHandle(m_rivor);
    m_rivor = nullptr;
    ASSERT_TRUE(m_shell.WaitWindow(u"Rivor", true));
    const size_t from = Rivor().size();
    StartRivor();
    ASSERT_TRUE(m_shell.WaitUntil([&] { return LastStatus(from) >= 0; }, 1000)) << "the new OPEN was served";
    EXPECT_EQ(Requests(kScan, after), 0u);
    EXPECT_EQ(Requests(kTune, after), 0u);
}

TEST_F(TpegShellTest, TheDmbProgramScansAndTunesThroughTheShellsWindow)
{
    // A root whose channel file holds nothing yet: only the scan TPEGSHELL runs for the DMB
    // program's side (the test owner program, "VOVI") gives it a list.
    m_shell.LayAt("\\NAND Flash\\BrodixOwner.exe", BRODIX_OWNER);
    m_shell.StartShell();
    m_direct = Launch(u"\\NAND Flash\\BrodixOwner.exe");
    ASSERT_TRUE(m_shell.WaitUntil([&] { return OwnerSaid("ready"); }));

    const uint64_t before = m_shell.Control().LastLogSequence();
    ::PostMessage(::FindWindow(nullptr, u"VOVI"), kOwnerShellScan, 0, 0);
    ASSERT_TRUE(m_shell.WaitUntil([&] { return OwnerSaid("shell scan 0"); }));
    CBrodix reader;
    ASSERT_TRUE(m_shell.WaitUntil([&] { return reader.IsScanEnd() && reader.GetScanIndex() >= 21; }, 50));
    EXPECT_GT(Requests(kScan, before), 0u) << "the shell's receiver scanned";
    ASSERT_EQ(reader.ParseChannelInfo(), 1);
    for (int i = 0; i < reader.GetCount(); ++i) m_labels.push_back(std::u16string(reader.GetLabel(i)));

    const uint64_t scanned = m_shell.Control().LastLogSequence();
    ::PostMessage(::FindWindow(nullptr, u"VOVI"), kOwnerShellTune, static_cast<WPARAM>(IndexOf(u"누리 TV")), 0);
    ASSERT_TRUE(m_shell.WaitUntil([&] { return OwnerSaid("shell tune 1 1 start 1"); }));
    EXPECT_GT(Requests(kTune, scanned), 0u);
    EXPECT_TRUE(m_shell.WaitUntil([&] { return OwnerSaid("DMBRUN"); }, 100)) << "the live picture started";
}

TEST_F(TpegShellTest, NothingIsForwardedBeforeTheNavigationProgramOpens)
{
    ScanAndSave();
    // Rivor's window is there long before its OPEN.
    fs::create_directories(m_shell.Root() / "SDMMC Card" / "Rivor");
    std::ofstream(m_shell.Root() / "SDMMC Card" / "Rivor" / "Rivor.ini") << "[Rivor]\nLoadEndDelay=600000\n";
    m_shell.StartShell();
    ASSERT_EQ(Command(TPEG_COMMAND_SETCH, IndexOf(u"누리 FM")), 1) << "the module runs on the TPEG service";
    LaunchRivor();
    ASSERT_TRUE(m_shell.WaitUntil([&] { return Has("loading 600000 ms"); }));
    // A whole cycle of the air's TPEG stream (64 kbit/s) decoded with no navigation window known.
    for (int second = 0; second < 40; ++second) {
        m_shell.Control().ClockAdvance(1000);
        ASSERT_TRUE(m_shell.Control().Idle());
    }
    EXPECT_FALSE(Has("tpeg data"));
    EXPECT_FALSE(Has("tpeg request OPEN"));
    Advance(600000);
    ASSERT_TRUE(m_shell.WaitUntil([&] { return Has("tpeg data"); }, 500)) << "after the OPEN the data arrives";
}

TEST_F(TpegShellTest, ATuningTheTunerRefusesIsRetriedEveryFiveSeconds)
{
    ScanAndSave();
    m_shell.StartShell();
    m_shell.Control().SetFailure("DMB1:", kTune, true);
    const uint64_t after = m_shell.Control().LastLogSequence();
    StartRivor();
    ASSERT_TRUE(m_shell.WaitUntil([&] { return Requests(kTune, after) >= 1; })) << "OPEN tunes";
    ASSERT_TRUE(m_shell.WaitUntil([&] { return Requests(kTune, after) >= 3; }, 500));
    EXPECT_FALSE(Has("tpeg data"));
    m_shell.Control().SetFailure("DMB1:", kTune, false);
    ASSERT_TRUE(m_shell.WaitUntil([&] { return Has("tpeg data"); }, 500)) << "the retry tunes once the tuner works";
}

// A navigation program that stops answering in the middle of a block of TPEG data: the shell's
// thread, which forwards it, gives the block up after the send bound and goes on with its own
// work, here a channel command posted to its TPEG window.
TEST_F(TpegShellTest, ANavigationProgramThatHangsHoldsTheShellNoLongerThanTheSendBound)
{
    ScanAndSave();
    fs::create_directories(m_shell.Root() / "SDMMC Card" / "Rivor");
    std::ofstream(m_shell.Root() / "SDMMC Card" / "Rivor" / "Rivor.ini")
        << "[Rivor]\nLoadEndDelay=100\nHangOnTpegData=yes\n";
    m_shell.StartShell();
    StartRivor();
    ASSERT_TRUE(m_shell.WaitUntil([&] { return Has("hanging"); }, 50));
    const uint64_t after = m_shell.Control().LastLogSequence();
    ::PostMessage(::FindWindow(nullptr, kTpegShellName), ::RegisterWindowMessage(OZMSG_M_TPEG_COMMAND),
                  TPEG_COMMAND_SETCH, IndexOf(u"가람 TV"));
    EXPECT_TRUE(m_shell.WaitUntil([&] { return Requests(kTune, after) > 0; }, 100));
    EXPECT_EQ(Count("tpeg data"), 1u);
}

// The ways OzDMB is asked for while the navigation program is served: the home menu's button
// (the navigation program running beside the menu), the DMB key, the launcher bar's button, the
// restart that brings back the navigation program and then OzDMB, and the navigation program's
// multi mode.
enum class DmbStart { HomeMenu, DmbKey, LauncherBar, NavigationThenDmb, MultiMode };

struct DmbStartCase {
    const char* name;
    DmbStart how;
    const char* mode;  // the screen mode OzDMB starts in there
};

class TpegShellDmbStart : public TpegShellTest, public ::testing::WithParamInterface<DmbStartCase> {
protected:
    // The channels OzDMB tuned, in order, with the shell's answer ("3 1").
    std::vector<std::string> Tunes() const
    {
        std::vector<std::string> tunes;
        for (const std::string& line : m_shell.DmbLog())
            if (line.rfind("tune ", 0) == 0) tunes.push_back(line.substr(5));
        return tunes;
    }
    // Asks for the TPEG status as the navigation program does, on its behalf (the answer goes to
    // it).
    void AskStatusForRivor()
    {
        COPYDATASTRUCT request{static_cast<ULONG_PTR>(TpegRequest::ReqTpegStatus), 0, nullptr};
        ::SendMessage(::FindWindow(nullptr, kTpegShellName), WM_COPYDATA,
                      reinterpret_cast<WPARAM>(::FindWindow(nullptr, u"Rivor")), reinterpret_cast<LPARAM>(&request));
    }
};

// The navigation program on a weak TPEG ensemble, which arms the TPEG window's rescan; then OzDMB
// and a television service elsewhere. The shell ends the TPEG service before OzDMB starts, which
// stops the window's timers: long past the rescan period nothing scans behind the picture and
// the channel file keeps the weak ensemble's services.
TEST_P(TpegShellDmbStart, TheTpegServiceEndsBeforeTheDmbProgramStartsAndNothingRescansBehindIt)
{
    ScanAndSave();
    const fs::path file = m_shell.Root() / "NAND Flash" / "dmb.chi";
    const std::string scanned = FileBytes(file);
    m_shell.LayAt("\\NAND Flash\\OzDMB.exe", OZ_DMB_PROGRAM);
    m_shell.Control().BoardInput(oz::unit::board::kBoardSdCard, true);
    const fs::path card = m_shell.Root() / "SDMMC Card" / "Rivor";
    fs::create_directories(card);
    m_shell.LayAt("\\SDMMC Card\\Rivor\\Rivor.exe", OZ_RIVOR);
    std::ofstream(card / "Rivor.ini") << "[Rivor]\nLoadEndDelay=100\n";
    m_shell.Unit().Unitctl({"signal", "8A", "5"});
    const auto weak = [&] { return LastStatus() == 0; };

    switch (GetParam().how) {
    case DmbStart::HomeMenu:
        m_shell.StartShell();
        StartRivor();
        ASSERT_TRUE(m_shell.WaitUntil(weak, 500));
        m_shell.Control().Key(kDownKey);
        m_shell.Control().Key(kOkKey);
        break;
    case DmbStart::DmbKey:
    case DmbStart::LauncherBar:
    case DmbStart::MultiMode:
        m_shell.StartShell();
        ASSERT_EQ(m_shell.Send(OZMSG_M_RUN_EXECUTE, APP_NAVI), 1);
        ASSERT_TRUE(m_shell.WaitUntil([&] { return Has("tpeg request OPEN"); }, 50));
        ASSERT_TRUE(m_shell.WaitUntil(weak, 500));
        if (GetParam().how == DmbStart::DmbKey) {
            m_shell.Control().Key(kDmbKey);
        } else if (GetParam().how == DmbStart::LauncherBar) {
            ASSERT_EQ(m_shell.Send(OZMSG_M_RUN_EXECUTE, APP_DMB), 1);
        } else {
            ::PostMessage(::FindWindow(nullptr, u"Rivor"), NAVI_MULTIMODE_REQ, 1, 0);
            ASSERT_TRUE(m_shell.WaitUntil([&] { return Has("multimode request 1"); }));
            Advance(3000);
        }
        break;
    case DmbStart::NavigationThenDmb:
        m_shell.Control().SetNumber(u"OZSETUP", u"StartMode", 4);
        m_shell.StartShell();
        ASSERT_TRUE(m_shell.WaitUntil([&] { return Has("tpeg request OPEN"); }, 10));
        // Its own first request falls on the tick that starts OzDMB, 5 s after its load end:
        // asked once before, the rescan is armed first, as on a unit that asked earlier.
        AskStatusForRivor();
        ASSERT_TRUE(weak());
        Advance(5000);
        break;
    }

    ASSERT_TRUE(m_shell.WaitUntil([&] { return !Tunes().empty(); }, 100)) << "OzDMB tuned";
    const auto lines = m_shell.DmbLog();
    const auto mode =
        std::find_if(lines.begin(), lines.end(), [](const auto& line) { return line.rfind("mode ", 0) == 0; });
    ASSERT_NE(mode, lines.end());
    EXPECT_EQ(*mode, GetParam().mode) << "started the way asked";
    // A television service on another ensemble, by the channel keys.
    const std::string garam = std::to_string(IndexOf(u"가람 TV")) + " 1";
    while (Tunes().back() != garam) {
        Advance(1000);  // past the buttons' lock
        const size_t tuned = Tunes().size();
        ASSERT_LT(tuned, 10u);
        m_shell.Control().Key(kDownKey);
        ASSERT_TRUE(m_shell.WaitUntil([&] { return Tunes().size() > tuned; }, 10));
    }
    // The picture runs (decoded in real time): no tuning watchdog of OzDMB's own is left.
    ASSERT_TRUE(m_shell.WaitUntil([&] { return m_shell.DmbLog().back() == "running"; }, 100));

    const uint64_t watching = m_shell.Control().LastLogSequence();
    const size_t tunes = Tunes().size();
    for (int minute = 0; minute < 10; ++minute) Advance(60000);
    // Any scan of the rescan would have run its course within the next minute.
    for (int second = 0; second < 60; ++second) Advance(1000);
    EXPECT_EQ(Requests(kScan, watching), 0u) << "a scan behind the picture";
    EXPECT_EQ(Requests(kTune, watching), 0u);
    EXPECT_EQ(Tunes().size(), tunes);
    EXPECT_TRUE(FileBytes(file) == scanned) << "the channel file changed";
}

INSTANTIATE_TEST_SUITE_P(TpegShell, TpegShellDmbStart,
                         ::testing::Values(DmbStartCase{"HomeMenu", DmbStart::HomeMenu, "mode 0"},
                                           DmbStartCase{"DmbKey", DmbStart::DmbKey, "mode 0"},
                                           DmbStartCase{"LauncherBar", DmbStart::LauncherBar, "mode 0"},
                                           DmbStartCase{"NavigationThenDmb", DmbStart::NavigationThenDmb, "mode 2"},
                                           DmbStartCase{"MultiMode", DmbStart::MultiMode, "mode 5"}),
                         [](const ::testing::TestParamInfo<DmbStartCase>& item) {
                             return std::string(item.param.name);
                         });

}  // namespace
}  // namespace oz::test
