// The board's DMB sources on the unit clock: the television and radio graphs built as the DMB
// library builds them, playing what a stand-in tuner has selected (the tests' own media), into
// outputs that record what they get. The unit runs a manual clock, so every timed behaviour
// (labels, slides, weak-signal events) is driven by hand.
#include <gst/gst.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string_view>
#include <thread>

#include "live_graphs.h"
#include "media_fixture.h"

namespace oz::media::test {
namespace {

class LiveMediaFiles {
public:
    static LiveMediaFiles& Get()
    {
        static LiveMediaFiles files;
        return files;
    }
    std::filesystem::path folder;
    std::filesystem::path large;      // 320 × 240
    std::filesystem::path small;      // 176 × 144
    std::filesystem::path broadcast;  // 240 × 176 in the broadcasts' profile
    std::filesystem::path slideA;     // two large JPEGs of different content
    std::filesystem::path slideB;

private:
    LiveMediaFiles()
    {
        gst_init(nullptr, nullptr);
        std::string pattern = (std::filesystem::temp_directory_path() / "ozlive-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        folder = pattern;
        large = folder / "large.ts";
        small = folder / "small.ts";
        slideA = folder / "a.jpg";
        slideB = folder / "b.jpg";
        MakeWithGstreamer(TransportStream(320, 240), large);
        MakeWithGstreamer(TransportStream(176, 144), small);
        broadcast = folder / "broadcast.ts";
        MakeWithGstreamer(TransportStream(240, 176, 30, "constrained-baseline"), broadcast);
        const std::string slide =
            " num-buffers=1 ! video/x-raw,width=1600,height=1200 ! jpegenc quality=100 ! "
            "filesink location=OUT";
        MakeWithGstreamer("videotestsrc pattern=snow" + slide, slideA);
        MakeWithGstreamer("videotestsrc pattern=smpte" + slide, slideB);
    }
};

// The tuner the sources see: what the test selects.
class StandInTuner {
public:
    void Select(std::optional<air::Service> service, int level = 55)
    {
        std::lock_guard guard(m_lock);
        m_tune.tuned = true;
        ++m_tune.generation;
        m_tune.level = level;
        m_tune.service = level >= air::kLevelReceived ? std::move(service) : std::nullopt;
    }
    void SetLevel(int level)
    {
        std::lock_guard guard(m_lock);
        Select(m_selected, level);
    }
    void Keep(air::Service service) { m_selected = std::move(service); }
    LiveTune Now()
    {
        std::lock_guard guard(m_lock);
        return m_tune;
    }

private:
    std::recursive_mutex m_lock;
    LiveTune m_tune;
    std::optional<air::Service> m_selected;
};

air::Service TvService(const std::filesystem::path& media, uint32_t id, bool loops = true)
{
    air::Service service;
    service.kind = air::ServiceKind::Tv;
    service.id = id;
    service.subchannel = static_cast<uint8_t>(id);
    service.media = media;
    service.loops = loops;
    return service;
}

class OzLiveSources : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(LiveMediaFiles::Get().folder.empty());
        m_unit = std::make_unique<oz::test::TestUnit>(oz::test::TestUnitOptions{true, 0});
        m_unit->UseInThisProcess();
        m_outputs = std::make_shared<CaptureOutputProvider>();
        SetOutputProvider(m_outputs);
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        SetLiveTuneSource([this] { return m_tuner.Now(); });
    }
    void TearDown() override
    {
        m_graph.reset();
        SetLiveTuneSource(nullptr);
        CoUninitialize();
        SetOutputProvider(nullptr);
        m_unit.reset();
    }

    void Tune(const air::Service& service)
    {
        m_tuner.Keep(service);
        m_tuner.Select(service);
    }
    LiveGraph& Build(LiveGraph::Kind kind)
    {
        m_graph = std::make_unique<LiveGraph>(kind);
        return *m_graph;
    }
    void Advance(uint32_t ms) { m_unit->Control().ClockAdvance(ms); }
    bool WaitFor(LONG code, std::vector<LONG>* others = nullptr)
    {
        return WaitForEvent(m_graph->Events(), code, kLongWait, others);
    }
    // Frame by frame until one of that size is shown.
    bool WaitForPicture(int width, int height)
    {
        for (int frames = Video()->FrameCount(); Video()->WaitFrames(++frames, kLongWait);) {
            const CaptureVideoOutput::Frame last = Video()->LastFrame();
            if (last.width == width && last.height == height) return true;
        }
        return false;
    }
    std::shared_ptr<CaptureVideoOutput> Video() { return m_outputs->Videos().at(0); }
    std::shared_ptr<CaptureAudioOutput> Audio() { return m_outputs->Audios().at(0); }

    std::unique_ptr<oz::test::TestUnit> m_unit;
    std::shared_ptr<CaptureOutputProvider> m_outputs;
    StandInTuner m_tuner;
    std::unique_ptr<LiveGraph> m_graph;
};

TEST_F(OzLiveSources, TelevisionPlaysTheTunedServiceFollowsARetuneAndAnnouncesEachNewSize)
{
    const LiveMediaFiles& files = LiveMediaFiles::Get();
    Tune(TvService(files.large, 1));
    LiveGraph& graph = Build(LiveGraph::Kind::Television);
    ASSERT_EQ(graph.Control()->Run(), S_OK);
    std::vector<LONG> seen;
    ASSERT_TRUE(WaitFor(EC_MES_STARTED, &seen));
    // The size is announced before the first picture, once for the tune.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), EC_MES_FORMAT_CHANGED), 1);
    EXPECT_EQ(graph.Parameter(19), (std::pair<LONG, LONG>{320, 240}));
    ASSERT_TRUE(Video()->WaitFrames(20, kLongWait));
    EXPECT_EQ(Video()->LastFrame().width, 320);
    EXPECT_TRUE(Audio()->WaitBytes(44100 * 4 / 2, kLongWait));
    EXPECT_EQ(Audio()->Format(), (PcmFormat{44100, 2, 16}));

    // The other size, tuned while running: played, and announced again.
    Tune(TvService(files.small, 2));
    ASSERT_TRUE(WaitFor(EC_MES_FORMAT_CHANGED));
    EXPECT_EQ(graph.Parameter(19), (std::pair<LONG, LONG>{176, 144}));
    EXPECT_TRUE(WaitForPicture(176, 144));

    // The library's walk acknowledges the size: the graph plays again and says nothing more.
    ASSERT_TRUE(graph.Reconfigure());
    EXPECT_EQ(graph.Parameter(3), (std::pair<LONG, LONG>{176, 144}));
    seen.clear();
    ASSERT_TRUE(WaitFor(EC_MES_STARTED, &seen));
    const int after = Video()->FrameCount();
    ASSERT_TRUE(Video()->WaitFrames(after + 5, kLongWait));
    const std::vector<LONG> pending = PendingEvents(graph.Events());
    seen.insert(seen.end(), pending.begin(), pending.end());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), EC_MES_FORMAT_CHANGED), 0);
    EXPECT_EQ(graph.Control()->Stop(), S_OK);
}

// Whether a shared object whose name contains `name` is mapped into this process.
bool Loaded(std::string_view name)
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(name) != std::string::npos) return true;
    return false;
}

TEST_F(OzLiveSources, BroadcastProfilePlaysWithoutTheGeneralDecodersAndAnotherProfileStillPlaysAfterIt)
{
    const LiveMediaFiles& files = LiveMediaFiles::Get();
    Tune(TvService(files.broadcast, 1));
    LiveGraph& graph = Build(LiveGraph::Kind::Television);
    ASSERT_EQ(graph.Control()->Run(), S_OK);
    ASSERT_TRUE(WaitForPicture(240, 176));
    EXPECT_TRUE(Audio()->WaitBytes(44100 * 4 / 2, kLongWait));
    // The general decoders' library pulls in a large tree of others at its first use, which
    // the start of a program showing television would wait for.
    EXPECT_FALSE(Loaded("libgstlibav"));

    // A stream the light decoder refuses, tuned while running, plays all the same.
    Tune(TvService(files.small, 2));
    EXPECT_TRUE(WaitForPicture(176, 144));
    EXPECT_EQ(graph.Control()->Stop(), S_OK);
}

TEST_F(OzLiveSources, AServiceThatDoesNotLoopCompletesAndPlaysAgainAfterStopAndRun)
{
    Tune(TvService(LiveMediaFiles::Get().small, 3, false));
    LiveGraph& graph = Build(LiveGraph::Kind::Television);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const int before = Video()->FrameCount();
        ASSERT_EQ(graph.Control()->Run(), S_OK);
        ASSERT_TRUE(WaitFor(EC_MES_STARTED));
        ASSERT_TRUE(WaitFor(EC_COMPLETE));
        // The whole service was shown, from its start.
        EXPECT_GE(Video()->FrameCount() - before, 25);
        ASSERT_EQ(graph.Control()->Stop(), S_OK);
    }
}

TEST_F(OzLiveSources, WeakSignalIsReportedEachSecondAndItsReturnOnce)
{
    Tune(TvService(LiveMediaFiles::Get().small, 4));
    LiveGraph& graph = Build(LiveGraph::Kind::Television);
    ASSERT_EQ(graph.Control()->Run(), S_OK);
    ASSERT_TRUE(WaitFor(EC_MES_STARTED));
    m_tuner.SetLevel(25);
    for (int second = 0; second < 3; ++second) {
        Advance(1000);
        std::vector<LONG> others;
        ASSERT_TRUE(WaitFor(EC_MES_SIGNAL_WEAK, &others)) << second;
        EXPECT_EQ(std::count(others.begin(), others.end(), EC_MES_SIGNAL_WEAK), 0);
    }
    m_tuner.SetLevel(40);
    ASSERT_TRUE(WaitFor(EC_MES_SIGNAL_BACK));
    Advance(3000);
    m_tuner.SetLevel(20);
    Advance(1000);
    // The next event after the return is the next weakness, not a second return.
    std::vector<LONG> others;
    ASSERT_TRUE(WaitFor(EC_MES_SIGNAL_WEAK, &others));
    EXPECT_EQ(std::count(others.begin(), others.end(), EC_MES_SIGNAL_BACK), 0);
    EXPECT_EQ(std::count(others.begin(), others.end(), EC_MES_SIGNAL_WEAK), 0);
}

TEST_F(OzLiveSources, NothingReceivedIsBlackAndSilent)
{
    Tune(TvService(LiveMediaFiles::Get().small, 5));
    LiveGraph& graph = Build(LiveGraph::Kind::Television);
    ASSERT_EQ(graph.Control()->Run(), S_OK);
    ASSERT_TRUE(WaitFor(EC_MES_STARTED));
    ASSERT_TRUE(Audio()->WaitBytes(4096, kLongWait));
    const int stops = Video()->StopCount();
    m_tuner.SetLevel(5);
    ASSERT_TRUE(Video()->WaitStopped(stops + 1, kLongWait));
    const size_t heard = Audio()->ByteCount();
    const int shown = Video()->FrameCount();
    // A second of the unit passes (the weak signal says the source has looked): nothing more.
    Advance(1000);
    ASSERT_TRUE(WaitFor(EC_MES_SIGNAL_WEAK));
    EXPECT_EQ(Audio()->ByteCount(), heard);
    EXPECT_EQ(Video()->FrameCount(), shown);
    // Reception comes back: the service plays again.
    m_tuner.SetLevel(55);
    EXPECT_TRUE(Video()->WaitFrames(shown + 3, kLongWait));
}

air::Service RadioService(std::vector<air::DynamicLabel> labels, std::vector<air::Slide> slides)
{
    air::Service service;
    service.kind = air::ServiceKind::Radio;
    service.id = 0x4001;
    service.media = MediaSource("tone10s.mp3");
    service.labels = std::move(labels);
    service.slides = std::move(slides);
    return service;
}

TEST_F(OzLiveSources, RadioLabelsArriveAtTheirTimesWholeAndStayValid)
{
    const std::string ucs2("\xD5\x5C\xAD\x6D\x00\x20\x00\x41", 8);  // "한국 A", UCS-2 big-endian
    const std::string cp949 = "\xC7\xD1\xB1\xB9";                   // "한국"
    const std::string longest(192, 'x');
    const std::string tooLong(300, 'y');
    Tune(RadioService({{0, ucs2, 4}, {1000, cp949, 0}, {2000, longest, 0}, {3000, tooLong, 0}}, {}));
    LiveGraph& graph = Build(LiveGraph::Kind::Radio);
    ASSERT_EQ(graph.Control()->Run(), S_OK);

    struct Expected {
        uint32_t atMs;
        std::string text;
        int32_t charset;
    };
    const Expected expected[] = {{0, ucs2, 4}, {1000, cp949, 0}, {2000, longest, 0}, {3000, tooLong.substr(0, 192), 0}};
    BYTE* previous = nullptr;
    LiveGraph::Label previousLabel;
    for (const Expected& label : expected) {
        SCOPED_TRACE(label.atMs);
        if (label.atMs > 0) Advance(1000);
        ASSERT_TRUE(WaitFor(EC_MES_DLS_CHANGED));
        BYTE* block = nullptr;
        const LiveGraph::Label got = graph.CurrentLabel(&block);
        EXPECT_EQ(got.text, label.text);
        EXPECT_EQ(got.length, static_cast<int32_t>(label.text.size()));
        EXPECT_EQ(got.charset, label.charset);
        // A block handed out before stays as it was while the next label is published.
        if (previous != nullptr) {
            int32_t length = 0;
            std::memcpy(&length, previous + kDlsLengthOffset, sizeof length);
            EXPECT_EQ(length, previousLabel.length);
            EXPECT_EQ(
                std::string(reinterpret_cast<const char*>(previous + kDlsTextOffset), static_cast<size_t>(length)),
                previousLabel.text);
        }
        previous = block;
        previousLabel = got;
    }
    EXPECT_EQ(graph.Control()->Stop(), S_OK);
}

// In one go through the stream's buffer: the poller below reads slides of megabytes as fast as
// it can, and a character at a time in this unoptimised code took a core for most of the test.
std::string ReadWhole(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

TEST_F(OzLiveSources, SlidesReplaceTheMotBodyWholeForAPollingReader)
{
    const LiveMediaFiles& files = LiveMediaFiles::Get();
    const std::string a = ReadWhole(files.slideA);
    const std::string b = ReadWhole(files.slideB);
    std::vector<air::Slide> slides;
    constexpr int kSlides = 40;
    for (int i = 0; i < kSlides; ++i)
        slides.push_back({static_cast<uint32_t>(i * 100), i % 2 == 0 ? files.slideA : files.slideB});
    Tune(RadioService({}, slides));
    const std::filesystem::path body = m_unit->Root() / "MotBody.dat";

    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> torn{0};
    std::thread poller([&] {
        while (!done) {
            std::error_code error;
            if (!std::filesystem::exists(body, error)) continue;
            const std::string got = ReadWhole(body);
            if (got.empty()) continue;
            ++reads;
            if (got != a && got != b) ++torn;
        }
    });
    LiveGraph& graph = Build(LiveGraph::Kind::Radio);
    ASSERT_EQ(graph.Control()->Run(), S_OK);
    for (int i = 0; i < kSlides; ++i) {
        if (i > 0) Advance(100);
        ASSERT_TRUE(WaitFor(EC_MES_SLIDE_READY)) << i;
        EXPECT_EQ(ReadWhole(body), i % 2 == 0 ? a : b) << i;
    }
    done = true;
    poller.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(graph.Control()->Stop(), S_OK);
}

}  // namespace
}  // namespace oz::media::test
