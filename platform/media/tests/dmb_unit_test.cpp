// The DMB graphs on a headless unit with the demo air, as the DMB program has them: tuned through
// "DMB1:", built by class id, placed in a video window, drained of their events. The pictures are
// checked on screenshots (each station's colour band), the sound at the mixer's recording sink;
// the unit's clock is driven by hand for the weak-signal events, labels and slides.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "live_graphs.h"
#include "media_fixture.h"
#include "oz/air/air.h"
#include "oz/air/tuner_view.h"
#include "oz/base/codepage.h"
#include "oz/base/utf.h"
#include "ozkernel.h"
#include "ozuser.h"

namespace oz::media::test {
namespace {

constexpr DWORD kTunerInit = 0xB9002004;
constexpr DWORD kTunerTune = 0xB9002014;
constexpr DWORD kTunerSelect = 0xB900201C;
constexpr DWORD kKindTv = 0x101;
constexpr DWORD kKindRadio = 0x102;

constexpr Rgb kBlack{0, 0, 0};

std::string ReadWhole(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Ucs2(std::u16string_view text)
{
    std::string bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c >> 8));
        bytes.push_back(static_cast<char>(c & 0xFF));
    }
    return bytes;
}

class OzDmbOnTheUnit : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_unit = std::make_unique<oz::test::TestUnit>(oz::test::TestUnitOptions{true, 0});
        m_unit->UseInThisProcess();
        SetOutputProvider(nullptr);
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        LoadAir(OZ_DEMO_AIR_DIR);
        m_owner = MakeVideoOwner(u"OzDMB");
        ASSERT_NE(m_owner, nullptr);
        m_tuner = CreateFileW(u"DMB1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(m_tuner, INVALID_HANDLE_VALUE);
        DWORD status = 0;
        ASSERT_TRUE(Ask(kTunerInit, {}, &status));
    }
    void TearDown() override
    {
        m_graph.reset();
        if (m_tuner != INVALID_HANDLE_VALUE) CloseHandle(m_tuner);
        if (m_owner != nullptr) DestroyWindow(m_owner);
        CoUninitialize();
        m_unit.reset();
    }

    void LoadAir(const std::filesystem::path& folder)
    {
        const auto loaded = m_unit->Unitctl({"air", "load", folder.string()});
        ASSERT_EQ(loaded.status, 0) << loaded.err;
    }
    bool Ask(DWORD code, std::vector<DWORD> input, DWORD* output = nullptr)
    {
        DWORD returned = 0;
        return DeviceIoControl(m_tuner, code, input.empty() ? nullptr : input.data(),
                               static_cast<DWORD>(input.size() * sizeof(DWORD)), output, output ? 4 : 0, &returned,
                               nullptr) != FALSE;
    }
    // Tunes the block and selects the service, as the DMB program does.
    void Tune(const char* block, DWORD kind, DWORD subchannel)
    {
        const auto index = air::BlockIndexOfName(block);
        ASSERT_TRUE(index.has_value());
        ASSERT_TRUE(Ask(kTunerTune, {air::BlockFrequency(*index)}));
        ASSERT_TRUE(Ask(kTunerSelect, {kind, subchannel, 0, 0}));
    }
    void Signal(int level)
    {
        const auto result = m_unit->Unitctl({"signal", std::to_string(level)});
        ASSERT_EQ(result.status, 0) << result.err;
    }
    LiveGraph& Build(LiveGraph::Kind kind)
    {
        m_graph = std::make_unique<LiveGraph>(kind);
        if (kind == LiveGraph::Kind::Television) {
            IVideoWindow* window = m_graph->Window();
            EXPECT_EQ(window->put_Owner(reinterpret_cast<OAHWND>(m_owner)), S_OK);
            EXPECT_EQ(window->put_WindowStyle(0x46000000), S_OK);
            EXPECT_EQ(window->SetWindowPosition(0, 0, kOwnerWidth, kOwnerHeight), S_OK);
        }
        return *m_graph;
    }
    void Pump()
    {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    }
    // Handles messages and drains the graph's events until `code` comes; the others are kept.
    bool WaitFor(LONG code, std::vector<LONG>* others = nullptr)
    {
        return oz::test::WaitUntil(
            [&] {
                Pump();
                return WaitForEvent(m_graph->Events(), code, std::chrono::milliseconds(20), others);
            },
            {.limit = kLongWait, .pause = {}});
    }
    // The middle of the station card's band, at the top of the video window.
    uint16_t BandPixel()
    {
        Pump();
        FindWindow(nullptr, u"OzDMB");
        return m_unit->Control().Screenshot().At(kOwnerWidth / 2, kOwnerTop + kOwnerHeight / 6);
    }
    bool WaitForBand(Rgb colour)
    {
        return oz::test::WaitUntil([&] { return Near(BandPixel(), colour); }, {.limit = kLongWait, .pause = {}});
    }
    uint32_t LoudestHeard()
    {
        uint32_t peak = 0;
        for (const unit::SoundHeard& sound : m_unit->Control().SoundsHeard(true)) peak = std::max(peak, sound.peak);
        return peak;
    }
    // The sound already handed to the mixer still plays out after reception ends (the graph's
    // lead and what the source had read ahead): silence is what holds for a second after that.
    bool WaitForSilence()
    {
        auto quietSince = std::chrono::steady_clock::now();
        return oz::test::WaitUntil(
            [&] {
                if (LoudestHeard() != 0) quietSince = std::chrono::steady_clock::now();
                return std::chrono::steady_clock::now() - quietSince >= std::chrono::seconds(1);
            },
            {.limit = kLongWait, .pause = std::chrono::milliseconds(100)});
    }

    std::unique_ptr<oz::test::TestUnit> m_unit;
    HWND m_owner = nullptr;
    HANDLE m_tuner = INVALID_HANDLE_VALUE;
    std::unique_ptr<LiveGraph> m_graph;
};

struct TvCase {
    const char* block;
    DWORD subchannel;
    Rgb band;
    int newSizeEvents;  // 0xA201 on this tune, with the program acknowledging each
};

TEST_F(OzDmbOnTheUnit, EachTelevisionServiceShowsItsBandAndSoundAndEachNewSizeIsAnnounced)
{
    // Re-tuned while the graph runs; the program answers each new size with its walk.
    const TvCase cases[] = {
        {"8A", 1, {0xE0, 0x20, 0x20}, 1},  // 320 × 240, parameter 3 not yet set
        {"8A", 2, {0xE0, 0xC0, 0x00}, 1},  // 352 × 288
        {"8C", 1, {0x20, 0xB0, 0x40}, 1},  // 320 × 240 again
        {"12B", 1, {0x20, 0x60, 0xE0}, 0},
    };
    Tune(cases[0].block, kKindTv, cases[0].subchannel);
    LiveGraph& graph = Build(LiveGraph::Kind::Television);
    ASSERT_EQ(graph.Control()->Run(), S_OK);
    std::vector<LONG> seen;
    ASSERT_TRUE(WaitFor(EC_MES_STARTED, &seen));
    for (const TvCase& c : cases) {
        SCOPED_TRACE(std::string(c.block) + " " + std::to_string(c.subchannel));
        if (&c != &cases[0]) {
            seen.clear();
            Tune(c.block, kKindTv, c.subchannel);
        }
        m_unit->Control().SoundsHeard(true);
        EXPECT_TRUE(WaitForBand(c.band));
        if (c.newSizeEvents > 0) {
            // Announced before the service's first picture.
            const std::vector<LONG> pending = PendingEvents(graph.Events());
            seen.insert(seen.end(), pending.begin(), pending.end());
            EXPECT_EQ(std::count(seen.begin(), seen.end(), EC_MES_FORMAT_CHANGED), c.newSizeEvents);
            ASSERT_TRUE(graph.Reconfigure());
            EXPECT_EQ(graph.Parameter(3), graph.Parameter(19));
            ASSERT_TRUE(WaitFor(EC_MES_STARTED));
            EXPECT_TRUE(WaitForBand(c.band));
        }
        seen = PendingEvents(graph.Events());
        EXPECT_EQ(std::count(seen.begin(), seen.end(), EC_MES_FORMAT_CHANGED), 0);
        EXPECT_GT(LoudestHeard(), 1000u);
    }
    EXPECT_EQ(graph.Control()->Stop(), S_OK);
}

TEST_F(OzDmbOnTheUnit, WeakSignalEachSecondItsReturnOnceAndNoReceptionIsBlackAndSilent)
{
    Tune("8A", kKindTv, 1);
    LiveGraph& graph = Build(LiveGraph::Kind::Television);
    ASSERT_EQ(graph.Control()->Run(), S_OK);
    ASSERT_TRUE(WaitFor(EC_MES_STARTED));
    ASSERT_TRUE(WaitForBand({0xE0, 0x20, 0x20}));
    Signal(25);
    for (int second = 0; second < 2; ++second) {
        m_unit->Control().ClockAdvance(1000);
        std::vector<LONG> others;
        ASSERT_TRUE(WaitFor(EC_MES_SIGNAL_WEAK, &others));
        EXPECT_EQ(std::count(others.begin(), others.end(), EC_MES_SIGNAL_WEAK), 0);
    }
    Signal(40);
    ASSERT_TRUE(WaitFor(EC_MES_SIGNAL_BACK));
    m_unit->Control().ClockAdvance(2000);

    Signal(5);
    EXPECT_TRUE(WaitForBand(kBlack));
    EXPECT_TRUE(WaitForSilence());
    m_unit->Control().ClockAdvance(1000);
    std::vector<LONG> others;
    ASSERT_TRUE(WaitFor(EC_MES_SIGNAL_WEAK, &others));
    EXPECT_EQ(std::count(others.begin(), others.end(), EC_MES_SIGNAL_BACK), 0);
    EXPECT_TRUE(Near(BandPixel(), kBlack));
    EXPECT_EQ(LoudestHeard(), 0u);
    EXPECT_EQ(graph.Control()->Stop(), S_OK);
}

// A playing source keeps looking at the tuner, each second of weak signal says so, but it asks
// unitd for the tuner's view only when the view has changed since it last asked.
TEST_F(OzDmbOnTheUnit, APlayingSourceAsksForTheTunersViewOnlyWhenItChanged)
{
    Tune("8A", kKindTv, 1);
    LiveGraph& graph = Build(LiveGraph::Kind::Television);
    ASSERT_EQ(graph.Control()->Run(), S_OK);
    ASSERT_TRUE(WaitFor(EC_MES_STARTED));
    Signal(25);
    m_unit->Control().ClockAdvance(1000);
    ASSERT_TRUE(WaitFor(EC_MES_SIGNAL_WEAK));
    const auto seen = m_unit->Control().Log("DMB1:");
    ASSERT_FALSE(seen.empty());
    // Each weak second is raised by a new look at the tuner, whose view stays the same.
    for (int second = 0; second < 3; ++second) {
        m_unit->Control().ClockAdvance(1000);
        ASSERT_TRUE(WaitFor(EC_MES_SIGNAL_WEAK));
    }
    const auto asked = m_unit->Control().Log("DMB1:", seen.back().sequence);
    EXPECT_EQ(
        std::count_if(asked.begin(), asked.end(), [](const auto& entry) { return entry.code == air::kIoctlTunerView; }),
        0);
    // A change is seen at once.
    Signal(40);
    ASSERT_TRUE(WaitFor(EC_MES_SIGNAL_BACK));
    EXPECT_EQ(graph.Control()->Stop(), S_OK);
}

TEST_F(OzDmbOnTheUnit, RadioPlaysWithItsLabelsAtTheirTimes)
{
    struct Label {
        uint32_t atMs;
        std::string bytes;
        int32_t charset;
    };
    struct RadioCase {
        const char* block;
        DWORD subchannel;
        std::vector<Label> labels;
    };
    const RadioCase cases[] = {
        {"8A",
         3,
         {{0, Ucs2(u"누리 FM 아침을 여는 음악"), 4},
          {6000, Ucs2(u"지금 나오는 곡: 봄날의 산책 - 누리 악단"), 4},
          {12000, Ucs2(u"교통 정보는 매시 정각과 30분에 전해 드립니다"), 4}}},
        {"8C",
         2,
         {{0, Utf16ToCp949(u"가람 음악 - 하루 종일 좋은 노래"), 0},
          {8000, Utf16ToCp949(u"신청곡은 문자로 보내 주세요"), 0}}},
    };
    for (const RadioCase& c : cases) {
        SCOPED_TRACE(c.block);
        Tune(c.block, kKindRadio, c.subchannel);
        LiveGraph& graph = Build(LiveGraph::Kind::Radio);
        m_unit->Control().SoundsHeard(true);
        ASSERT_EQ(graph.Control()->Run(), S_OK);
        // The first label comes with the start of streaming, maybe before the sound.
        std::vector<LONG> early;
        ASSERT_TRUE(WaitFor(EC_MES_STARTED, &early));
        bool pending = std::count(early.begin(), early.end(), EC_MES_DLS_CHANGED) > 0;
        uint32_t now = 0;
        for (const Label& label : c.labels) {
            if (label.atMs > now) m_unit->Control().ClockAdvance(label.atMs - now);
            now = label.atMs;
            if (!std::exchange(pending, false)) {
                ASSERT_TRUE(WaitFor(EC_MES_DLS_CHANGED)) << label.atMs;
            }
            const LiveGraph::Label got = graph.CurrentLabel();
            EXPECT_EQ(got.text, label.bytes);
            EXPECT_EQ(got.length, static_cast<int32_t>(label.bytes.size()));
            EXPECT_EQ(got.charset, label.charset);
        }
        EXPECT_EQ(graph.Control()->Stop(), S_OK);
        EXPECT_GT(LoudestHeard(), 1000u);
    }
}

// A reader in another process: reads "\MotBody.dat" whole, over and over, until told to stop
// (its standard input closes); exits 0 when every read was one of the two pictures, 1 when one
// was not, 2 when it never read one. Only system calls after the fork.
[[noreturn]] void PollSlides(const char* file, int stop, const std::string& a, const std::string& b,
                             std::vector<char>& buffer)
{
    int reads = 0;
    for (;;) {
        char probe = 0;
        const int flags = fcntl(stop, F_GETFL);
        fcntl(stop, F_SETFL, flags | O_NONBLOCK);
        if (read(stop, &probe, 1) == 0) _exit(reads > 0 ? 0 : 2);
        const int fd = open(file, O_RDONLY);
        if (fd < 0) continue;
        size_t size = 0;
        for (ssize_t got; (got = read(fd, buffer.data() + size, buffer.size() - size)) > 0;)
            size += static_cast<size_t>(got);
        close(fd);
        if (size == 0) continue;
        ++reads;
        const bool whole = (size == a.size() && std::memcmp(buffer.data(), a.data(), size) == 0) ||
                           (size == b.size() && std::memcmp(buffer.data(), b.data(), size) == 0);
        if (!whole) _exit(1);
    }
}

TEST_F(OzDmbOnTheUnit, LongestLabelAndSlidesThatAPollingProcessReadsWhole)
{
    // An air of one radio service with a label of 192 bytes and a slide every 100 ms.
    const std::filesystem::path demo = OZ_DEMO_AIR_DIR;
    const std::filesystem::path folder = m_unit->Scratch() / "slides-air";
    std::filesystem::create_directories(folder);
    const std::u16string longest(96, u'가');
    std::ofstream description(folder / air::kDescriptionName);
    description << "[air]\nscan-time = 0\ninit-status = 0\n[ensemble 9B]\nlabel = Slides\nlevel = 60\n"
                   "[service]\nlabel = Slides FM\nkind = radio\nid = 0x1234\nsubchannel = 5\nbitrate = 128\n"
                << "media = " << (demo / "nuri_fm.mp3").string() << "\n"
                << "dls = 0 4 " << ToUtf8(longest) << "\n";
    constexpr int kSlides = 30;
    for (int i = 0; i < kSlides; ++i)
        description << "slide = " << i * 100 << " " << (demo / (i % 2 ? "garam_music_1.jpg" : "nuri_fm_1.jpg")).string()
                    << "\n";
    description.close();
    LoadAir(folder);
    const std::string a = ReadWhole(demo / "nuri_fm_1.jpg");
    const std::string b = ReadWhole(demo / "garam_music_1.jpg");
    const auto body = kernel::HostPath(u"\\MotBody.dat");
    ASSERT_TRUE(body.has_value());

    int stop[2];
    ASSERT_EQ(pipe(stop), 0);
    std::vector<char> buffer(std::max(a.size(), b.size()) * 2 + 1);
    const std::string path = body->string();
    const pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        close(stop[1]);
        PollSlides(path.c_str(), stop[0], a, b, buffer);
    }
    close(stop[0]);

    Tune("9B", kKindRadio, 5);
    LiveGraph& graph = Build(LiveGraph::Kind::Radio);
    ASSERT_EQ(graph.Control()->Run(), S_OK);
    ASSERT_TRUE(WaitFor(EC_MES_DLS_CHANGED));
    const LiveGraph::Label label = graph.CurrentLabel();
    EXPECT_EQ(label.text, Ucs2(longest));
    EXPECT_EQ(label.length, 192);
    EXPECT_EQ(label.charset, 4);
    for (int i = 0; i < kSlides; ++i) {
        if (i > 0) m_unit->Control().ClockAdvance(100);
        ASSERT_TRUE(WaitFor(EC_MES_SLIDE_READY)) << i;
        EXPECT_EQ(ReadWhole(*body), i % 2 ? b : a) << i;
    }
    close(stop[1]);
    int status = -1;
    ASSERT_EQ(waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a partial picture was read; 2: none was read";
    EXPECT_EQ(graph.Control()->Stop(), S_OK);
}

// By hand, on a running unit (./oz run, with OZ_UNIT_ROOT and OZ_UNIT_SOCKET exported as it
// prints them): tunes OZ_DMB_BLOCK (8A) and OZ_DMB_SUBCHANNEL (1) and shows that television
// service in a window for OZ_DMB_SECONDS (60) seconds.
TEST(OzDmbByHand, DISABLED_ShowsATelevisionServiceOnTheRunningUnit)
{
    auto setting = [](const char* name, const char* otherwise) {
        const char* value = std::getenv(name);
        return std::string(value != nullptr && *value != 0 ? value : otherwise);
    };
    ASSERT_NE(std::getenv("OZ_UNIT_SOCKET"), nullptr) << "export the running unit's OZ_UNIT_ROOT and OZ_UNIT_SOCKET";
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    HANDLE tuner = CreateFileW(u"DMB1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(tuner, INVALID_HANDLE_VALUE);
    const auto block = air::BlockIndexOfName(setting("OZ_DMB_BLOCK", "8A"));
    ASSERT_TRUE(block.has_value());
    DWORD status = 0;
    DWORD returned = 0;
    DWORD frequency = air::BlockFrequency(*block);
    DWORD select[4] = {kKindTv, static_cast<DWORD>(std::stoul(setting("OZ_DMB_SUBCHANNEL", "1"))), 0, 0};
    ASSERT_TRUE(DeviceIoControl(tuner, kTunerInit, nullptr, 0, &status, sizeof status, &returned, nullptr));
    ASSERT_TRUE(DeviceIoControl(tuner, kTunerTune, &frequency, sizeof frequency, nullptr, 0, &returned, nullptr));
    ASSERT_TRUE(DeviceIoControl(tuner, kTunerSelect, select, sizeof select, nullptr, 0, &returned, nullptr));
    CloseHandle(tuner);
    HWND owner = MakeVideoOwner(u"OzDMB");
    ASSERT_NE(owner, nullptr);
    {
        LiveGraph graph(LiveGraph::Kind::Television);
        ASSERT_EQ(graph.Window()->put_Owner(reinterpret_cast<OAHWND>(owner)), S_OK);
        ASSERT_EQ(graph.Window()->SetWindowPosition(0, 0, kOwnerWidth, kOwnerHeight), S_OK);
        ASSERT_EQ(graph.Control()->Run(), S_OK);
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::seconds(std::stoul(setting("OZ_DMB_SECONDS", "60")));
        // A timer wakes the loop to look at the time.
        SetTimer(owner, 1, 100, nullptr);
        MSG msg;
        while (std::chrono::steady_clock::now() < until && IsWindow(owner)) {
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
            // The graph's events are the library's to handle; here they are only let go of.
            PendingEvents(graph.Events());
            WaitMessage();
        }
        graph.Control()->Stop();
    }
    if (IsWindow(owner)) DestroyWindow(owner);
    CoUninitialize();
}

}  // namespace
}  // namespace oz::media::test
