// Graph events delivered as the window message the program chose, on a headless unit, for every
// format the players open: the message arrives in the window's queue and the program drains the
// events it announces.
#include <algorithm>

#include "media_fixture.h"
#include "oztestunit.h"
#include "ozuser.h"

namespace oz::media::test {
namespace {

constexpr UINT kGraphNotify = 0x8001;
constexpr LONG_PTR kInstance = 77;
constexpr UINT_PTR kWatchdog = 1;

class OzMediaNotification : public MediaTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        m_unit = std::make_unique<oz::test::TestUnit>();
        m_unit->UseInThisProcess();  // the unit's root becomes the device's file system
        m_folder = PlaceMedia(m_unit->Root());
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = DefWindowProc;
        windowClass.lpszClassName = u"OzMediaTestWindow";
        RegisterClass(&windowClass);
        m_window = CreateWindowEx(0, u"OzMediaTestWindow", u"VUDARU", WS_POPUP, 0, 45, 800, 344, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override
    {
        if (m_window != nullptr) DestroyWindow(m_window);
        m_unit.reset();
        MediaTest::TearDown();
    }

    // Handles this thread's messages until the graph's message came (true) or the watchdog
    // timer fired.
    bool AwaitNotification(MSG& notification)
    {
        SetTimer(m_window, kWatchdog, static_cast<UINT>(kLongWait.count()), nullptr);
        MSG msg;
        for (;;) {
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == kGraphNotify) {
                    notification = msg;
                    KillTimer(m_window, kWatchdog);
                    return true;
                }
                if (msg.message == WM_TIMER && msg.wParam == kWatchdog) return false;
                DispatchMessage(&msg);
            }
            if (!WaitMessage()) return false;
        }
    }

    std::unique_ptr<oz::test::TestUnit> m_unit;
    std::u16string m_folder;
    HWND m_window = nullptr;
};

TEST_P(OzMediaNotification, EndOfStreamArrivesAsThePostedMessage)
{
    ComPtr<IGraphBuilder> graph = NewGraph();
    const std::string file = GetParam();
    ASSERT_EQ(Opened(graph.Get(), (m_folder + std::u16string(file.begin(), file.end())).c_str()), S_OK);
    auto events = Query<IMediaEventEx>(graph.Get());
    auto seeking = Query<IMediaSeeking>(graph.Get());
    ASSERT_EQ(events->SetNotifyWindow(reinterpret_cast<OAHWND>(m_window), kGraphNotify, kInstance), S_OK);
    LONGLONG duration = 0;
    ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
    LONGLONG nearEnd = duration - Seconds(0.5);
    ASSERT_EQ(seeking->SetPositions(&nearEnd, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    ASSERT_EQ(Query<IMediaControl>(graph.Get())->Run(), S_OK);

    // As the video window does: on each message, drain with time-out 0 until it fails.
    std::vector<LONG> codes;
    while (std::find(codes.begin(), codes.end(), EC_COMPLETE) == codes.end()) {
        MSG msg{};
        ASSERT_TRUE(AwaitNotification(msg)) << "no graph message";
        EXPECT_EQ(msg.hwnd, m_window);
        EXPECT_EQ(msg.lParam, kInstance);
        for (LONG code : PendingEvents(events.Get())) codes.push_back(code);
    }
    EXPECT_EQ(codes.front(), EC_MES_STARTED);
    ASSERT_EQ(events->SetNotifyWindow(0, 0, 0), S_OK);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, OzMediaNotification,
                         ::testing::Values("tone.mp3", "tone.wma", "bars.avi", "clip.wmv", "clip.mpg"),
                         [](const ::testing::TestParamInfo<const char*>& param) { return FileTestName(param.param); });

}  // namespace
}  // namespace oz::media::test
