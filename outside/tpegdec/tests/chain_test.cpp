// The kit and the decoder through their exports, as the receiver library drives them: the demo
// air's TPEG stream in any split, the events' lives, the stop of a decoder whose handler is
// blocked sending to the stopping thread, the failure switch and the transfer folder.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frame_reader.h"
#include "oztestunit.h"
#include "ozuser.h"
#include "packet_decoder.h"
#include "rorude/rorude.h"
#include "tpegdec/tpegdec.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct Expected {
    int event;
    std::string text;
};

std::vector<Expected> ReadMessages(const char* stream)
{
    std::ifstream in(std::string(stream).replace(std::string(stream).size() - 3, 3, "messages"));
    std::vector<Expected> list;
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        list.push_back({std::stoi(line.substr(0, tab)), line.substr(tab + 1)});
    }
    return list;
}

// What the handler saw, for the test's thread to wait on.
struct Seen {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Expected> events;
    std::vector<TpegEvent*> outstanding;
    int completedTwice = 0;
    bool completeAtOnce = true;

    // A guard against a hang only: the conditions come long before it.
    template <class Predicate>
    bool WaitFor(Predicate predicate)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), predicate);
    }
};
Seen* g_seen = nullptr;

void RecordEvent(HWND, int code, TpegEvent* event)
{
    std::lock_guard lock(g_seen->mutex);
    g_seen->events.push_back({code, std::string(reinterpret_cast<const char*>(event->data), event->length)});
    if (g_seen->completeAtOnce) {
        EXPECT_EQ(TTBEventComplete(event, code), 0);
        if (TTBEventComplete(event, code) == 0) ++g_seen->completedTwice;
    } else {
        g_seen->outstanding.push_back(event);
    }
    g_seen->changed.notify_all();
}

class TpegChain : public ::testing::Test {
protected:
    // A unit of its own, so the chain's debug log lands in its board folder.
    void SetUp() override
    {
        m_unit.UseInThisProcess();
        g_seen = &m_seen;
        unsetenv("OZ_TPEG_FAIL");
    }
    void TearDown() override
    {
        UninitTpegLibrary();
        UninitTDC();
        g_seen = nullptr;
    }
    // The chain as the receiver library sets it up, with HANDLER for events.
    void SetUpChain(HWND window, TpegEventHandler handler)
    {
        const uint32_t setup[3] = {0x20000, 0x4000, 1};
        ASSERT_NE(InitTDC(setup), 0);
        ASSERT_EQ(InitTpegLibrary(window), 0);
        ASSERT_EQ(RegisterEventHandler(handler), 0);
        ASSERT_EQ(SetSelectParser(0x7FFF), 0);
        ASSERT_EQ(SetPoiOpsFlag(1), 0);
        ASSERT_EQ(SetTDCQueue(GetTpegQueue()), 0);
        ASSERT_EQ(StartTpegDecoder(), 0);
        ASSERT_EQ(GetTDCState(), kTdcReady);
        ASSERT_GT(StartRORUdeode(), 0);
        ASSERT_EQ(GetTDCState(), kTdcDecoding);
    }

    std::string DebugLog() const
    {
        std::ifstream in(m_unit.BoardFolder() / "debug.log", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    oz::test::TestUnit m_unit;
    Seen m_seen;
};

TEST_F(TpegChain, TheDemoStreamInAnySplitGivesEveryMessageInOrderWithItsEvent)
{
    const Bytes stream = ReadFile(OZ_TPEG_STREAM);
    const std::vector<Expected> loop = ReadMessages(OZ_TPEG_STREAM);
    ASSERT_EQ(stream.size(), 64000u / 8 * 30);
    ASSERT_GE(loop.size(), 20u);
    // Twice round the loop: where it wraps, the continuity indices jump and nothing is lost.
    std::vector<Expected> expected = loop;
    expected.insert(expected.end(), loop.begin(), loop.end());
    for (const size_t split : {size_t{1}, size_t{95}, size_t{32768}}) {
        SCOPED_TRACE(split);
        m_seen.events.clear();
        SetUpChain(reinterpret_cast<HWND>(0x1234), RecordEvent);
        for (int round = 0; round < 2; ++round)
            for (size_t at = 0; at < stream.size(); at += split)
                ASSERT_EQ(FillMSCData(stream.data() + at, static_cast<uint32_t>(std::min(split, stream.size() - at))),
                          1);
        ASSERT_TRUE(m_seen.WaitFor([&] { return m_seen.events.size() >= expected.size(); }));
        ASSERT_EQ(StopTpegDecoder(), 0);
        ASSERT_GT(StopRORUdeode(), 0);
        ASSERT_EQ(m_seen.events.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(m_seen.events[i].event, expected[i].event) << i;
            EXPECT_EQ(m_seen.events[i].text, expected[i].text) << i;
        }
        EXPECT_EQ(m_seen.completedTwice, 0);
        UninitTpegLibrary();
        UninitTDC();
    }
    // The loop's wrap breaks the data groups' continuity: counted in the log in each run,
    // nothing lost.
    const std::string log = DebugLog();
    const std::string line = "Rorude: data-group continuity breaks 1\r\n";
    size_t runs = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++runs;
    EXPECT_EQ(runs, 3u) << log;
}

TEST(TpegDemoAir, TheOtherPacketServiceIsForeignToTheTpegAddressAndReadsAtItsOwn)
{
    const Bytes stream = ReadFile(OZ_OTHER_STREAM);
    ASSERT_EQ(stream.size(), 32000u / 8 * 30);
    for (const uint16_t address : {1, 2}) {
        SCOPED_TRACE(address);
        oz::tpegdec::FrameReader reader;
        std::vector<oz::tpegdec::Message> messages;
        oz::rorude::PacketDecoder decoder(address, 0x4000,
                                          [&](std::span<const uint8_t> group) { reader.Read(group, messages); });
        decoder.Feed(stream);
        EXPECT_EQ(decoder.Counts().badPackets, 0u);
        std::vector<Expected> got;
        for (const auto& m : messages) got.push_back({m.event, std::string(m.bytes.begin(), m.bytes.end())});
        const std::vector<Expected> expected = address == 2 ? ReadMessages(OZ_OTHER_STREAM) : std::vector<Expected>{};
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].event, expected[i].event);
            EXPECT_EQ(got[i].text, expected[i].text);
        }
        EXPECT_EQ(decoder.Counts().foreign > 0, address == 1);
    }
}

TEST_F(TpegChain, TheParserMaskAndThePoiOpsFlagChooseTheEvents)
{
    const Bytes stream = ReadFile(OZ_TPEG_STREAM);
    const std::vector<Expected> loop = ReadMessages(OZ_TPEG_STREAM);
    SetUpChain(reinterpret_cast<HWND>(0x1234), RecordEvent);
    StopTpegDecoder();
    // Only travel times (6124) and road messages (6129), and 6136 needs its flag besides.
    ASSERT_EQ(SetSelectParser(1u << 0 | 1u << 5 | 1u << 12), 0);
    ASSERT_EQ(SetPoiOpsFlag(0), 0);
    ASSERT_EQ(StartTpegDecoder(), 0);
    ASSERT_EQ(FillMSCData(stream.data(), static_cast<uint32_t>(stream.size())), 1);
    std::vector<Expected> expected;
    for (const Expected& e : loop)
        if (e.event == 6124 || e.event == 6129) expected.push_back(e);
    // The last message of the loop is a travel time: once it is in, the rest has been judged.
    ASSERT_EQ(loop.back().event, 6124);
    ASSERT_TRUE(m_seen.WaitFor([&] { return m_seen.events.size() >= expected.size(); }));
    StopTpegDecoder();
    ASSERT_EQ(m_seen.events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(m_seen.events[i].event, expected[i].event);
}

TEST_F(TpegChain, AnEventLivesUntilItIsCompletedOnceAndUninitFreesTheRest)
{
    const Bytes stream = ReadFile(OZ_TPEG_STREAM);
    m_seen.completeAtOnce = false;
    SetUpChain(reinterpret_cast<HWND>(0x1234), RecordEvent);
    ASSERT_EQ(FillMSCData(stream.data(), static_cast<uint32_t>(stream.size())), 1);
    ASSERT_TRUE(m_seen.WaitFor([&] { return m_seen.events.size() >= 3; }));
    ASSERT_EQ(StopTpegDecoder(), 0);
    std::vector<TpegEvent*> outstanding;
    {
        std::lock_guard lock(m_seen.mutex);
        outstanding = m_seen.outstanding;
    }
    // Still readable after the decoder stopped: the data belongs to the event until completed.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(outstanding[0]->data), outstanding[0]->length),
              m_seen.events[0].text);
    const int first = static_cast<int>(outstanding[0]->code);
    EXPECT_EQ(TTBEventComplete(outstanding[0], first + 1), -1);  // not its code
    EXPECT_EQ(TTBEventComplete(outstanding[0], first), 0);
    EXPECT_EQ(TTBEventComplete(outstanding[0], first), -1);  // the record is gone: never read again
    const int code = static_cast<int>(outstanding[1]->code);
    ASSERT_EQ(UninitTpegLibrary(), 0);
    EXPECT_EQ(TTBEventComplete(outstanding[1], code), -1);
}

// ---- A handler that sends to the UI thread that stops the decoder ---------------------------

constexpr UINT kTpegEventMessage = WM_USER + 5301;
std::atomic<int> g_sending{0};
std::atomic<int> g_handled{0};

LRESULT EventWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kTpegEventMessage) return DefWindowProc(window, message, wParam, lParam);
    auto* event = reinterpret_cast<TpegEvent*>(lParam);
    EXPECT_EQ(TTBEventComplete(event, static_cast<int>(wParam)), 0);
    ++g_handled;
    return 1;
}

void SendToWindow(HWND window, int code, TpegEvent* event)
{
    ++g_sending;
    SendMessage(window, kTpegEventMessage, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(event));
}

class TpegChainOnAUnit : public TpegChain, public ::testing::WithParamInterface<bool> {};

TEST_P(TpegChainOnAUnit, StopOnTheThreadAHandlerIsBlockedSendingToReturns)
{
    const bool uninit = GetParam();
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = EventWindow;
    windowClass.lpszClassName = u"TpegEventTest";
    RegisterClass(&windowClass);
    HWND window = CreateWindowEx(0, u"TpegEventTest", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    g_sending = 0;
    g_handled = 0;

    SetUpChain(window, SendToWindow);
    const Bytes stream = ReadFile(OZ_TPEG_STREAM);
    ASSERT_EQ(FillMSCData(stream.data(), static_cast<uint32_t>(stream.size())), 1);
    // This thread handles nothing yet: the decoder's thread is now stuck in its first send.
    while (g_sending.load() == 0) std::this_thread::yield();

    ASSERT_EQ(uninit ? UninitTpegLibrary() : StopTpegDecoder(), 0);
    // Every event raised was handled and completed (once: EventWindow checks), and none comes
    // after the stop: the thread is gone and nothing more is queued for this thread.
    EXPECT_GE(g_handled.load(), 1);
    EXPECT_EQ(g_handled.load(), g_sending.load());
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
    EXPECT_EQ(g_handled.load(), g_sending.load());
    DestroyWindow(window);
}

INSTANTIATE_TEST_SUITE_P(StopAndUninit, TpegChainOnAUnit, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Uninit" : "Stop"; });

// ---- Set-up calls ---------------------------------------------------------------------------

TEST_F(TpegChain, EveryCallCanBeMadeToFailByTheSwitch)
{
    const uint32_t setup[3] = {0x20000, 0x4000, 1};
    setenv("OZ_TPEG_FAIL", "GetTDCState,InitTDC,StartTpegDecoder", 1);
    EXPECT_EQ(InitTDC(setup), 0);
    EXPECT_EQ(GetTpegQueue(), nullptr);
    EXPECT_EQ(InitTpegLibrary(reinterpret_cast<HWND>(0x1234)), 0);  // not named: works
    setenv("OZ_TPEG_FAIL", "InitTpegLibrary", 1);
    EXPECT_NE(InitTDC(setup), 0);  // read at each call
    EXPECT_EQ(GetTDCState(), kTdcReady);
    EXPECT_EQ(InitTpegLibrary(reinterpret_cast<HWND>(0x1234)), -1);
    unsetenv("OZ_TPEG_FAIL");
    // Bad set-up blocks are refused.
    for (const auto& bad : {std::array<uint32_t, 3>{0x20000, 0x4000, 0}, {0x20000, 0x4000, 0x400}, {0x100, 0x4000, 1}})
        EXPECT_EQ(InitTDC(bad.data()), 0);
    EXPECT_EQ(InitTDC(nullptr), 0);
}

TEST_F(TpegChain, SettingsReadBackAndTheVersionBlockIsNineWords)
{
    ASSERT_EQ(InitTpegLibrary(reinterpret_cast<HWND>(0x1234)), 0);
    EXPECT_EQ(GetTSP(), 1);
    EXPECT_EQ(SetTSP(0), 0);
    EXPECT_EQ(GetTSP(), 0);
    uint32_t block[10] = {};
    block[9] = 0xDEADBEEF;
    ASSERT_EQ(GetModuleVersion(block), 0);
    EXPECT_EQ(block[0], 1u);
    EXPECT_EQ(block[6], 0x1FFFu);  // the thirteen applications
    EXPECT_EQ(block[9], 0xDEADBEEFu);
    // Nothing starts without a queue.
    ASSERT_EQ(RegisterEventHandler(RecordEvent), 0);
    EXPECT_EQ(StartTpegDecoder(), -1);
}

TEST_F(TpegChain, TheTransferPathMustBeAnExistingFolderOfTheUnit)
{
    std::filesystem::create_directories(m_unit.Root() / "Windows" / "TPEGDATA");
    ASSERT_EQ(InitTpegLibrary(reinterpret_cast<HWND>(0x1234)), 0);
    EXPECT_EQ(SetTransferDataPath(u"\\Windows\\TPEGDATA"), 0);
    EXPECT_EQ(SetTransferDataPath(u"\\windows\\tpegdata"), 0);
    EXPECT_EQ(SetTransferDataPath(u"\\Windows\\TPEGDATA2"), -1);
    std::ofstream(m_unit.Root() / "Windows" / "file") << "x";
    EXPECT_EQ(SetTransferDataPath(u"\\Windows\\file"), -1);
    EXPECT_EQ(SetTransferDataPath(nullptr), -1);
}

}  // namespace
