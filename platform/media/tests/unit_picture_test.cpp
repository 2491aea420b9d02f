// The graphs' pictures on a headless unit: with no outputs installed, the video renderer makes
// its window inside the owner, painted in the colour key, and shows every picture in unitd's
// video plane at that window's place, so that screenshots show the file's frames. The first
// picture's event comes once the plane holds it; taps on the picture reach the message drain;
// the plane lets go when the graph stops, hides its window or ends.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "media_fixture.h"
#include "oz/unit/board_protocol.h"
#include "oz/unit/window_protocol.h"
#include "oztestunit.h"
#include "ozuser.h"
#include "unit_video_output.h"

namespace oz::media::test {
namespace {

constexpr UINT kGraphNotify = 0x8001;
constexpr UINT_PTR kWatchdog = 1;
constexpr const char* kRendererClass = "OzVideoRenderer";  // as unitd lists it
constexpr uint16_t kBlack = 0;

// The test pictures' colour bars, left to right: white, yellow, cyan, green, magenta, red, blue.
constexpr Rgb kBars[] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                         {255, 0, 255},   {255, 0, 0},   {0, 0, 255}};

class OzMediaUnitPicture : public UnitMediaTest {
protected:
    void SetUp() override
    {
        UnitMediaTest::SetUp();
        m_owner = MakeVideoOwner(u"VUDARU");
        ASSERT_NE(m_owner, nullptr);
    }
    void TearDown() override
    {
        ReleaseGraph();
        if (m_owner != nullptr) DestroyWindow(m_owner);
        UnitMediaTest::TearDown();
    }

    // The graph of a file, placed as the video window program places it before the first picture.
    void Render(const char* file)
    {
        ASSERT_EQ(
            CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, m_graph.PutVoid()),
            S_OK);
        ASSERT_EQ(Opened(m_graph.Get(), (m_media + std::u16string(file, file + std::strlen(file))).c_str()), S_OK);
        ASSERT_EQ(m_graph->QueryInterface(IMediaControl::kIid, m_control.PutVoid()), S_OK);
        ASSERT_EQ(m_graph->QueryInterface(IMediaEventEx::kIid, m_events.PutVoid()), S_OK);
        ASSERT_EQ(m_graph->QueryInterface(IVideoWindow::kIid, m_window.PutVoid()), S_OK);
        ASSERT_EQ(m_events->SetNotifyWindow(reinterpret_cast<OAHWND>(m_owner), kGraphNotify, 0), S_OK);
        ASSERT_EQ(m_window->put_Owner(reinterpret_cast<OAHWND>(m_owner)), S_OK);
        ASSERT_EQ(m_window->put_WindowStyle(0x46000000), S_OK);
        ASSERT_EQ(m_window->put_MessageDrain(reinterpret_cast<OAHWND>(m_owner)), S_OK);
    }
    void ReleaseGraph()
    {
        m_window.Reset();
        m_events.Reset();
        m_control.Reset();
        m_graph.Reset();
    }

    // Handles this thread's messages until `stop` accepts one, which is left undispatched (true),
    // or the watchdog fires.
    bool PumpUntilMessage(const std::function<bool(const MSG&)>& stop)
    {
        SetTimer(m_owner, kWatchdog, static_cast<UINT>(kLongWait.count()), nullptr);
        MSG msg;
        for (;;) {
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (stop(msg)) {
                    KillTimer(m_owner, kWatchdog);
                    return true;
                }
                if (msg.message == WM_TIMER && msg.hwnd == m_owner && msg.wParam == kWatchdog) return false;
                DispatchMessage(&msg);
            }
            if (!WaitMessage()) return false;
        }
    }
    // Runs the graph and handles messages until the first picture's event arrives, as the video
    // window program drains its graph's events.
    bool RunToFirstPicture()
    {
        if (m_control->Run() != S_OK) return false;
        return PumpUntilMessage([&](const MSG& msg) {
            if (msg.message != kGraphNotify) return false;
            bool started = false;
            for (LONG code : PendingEvents(m_events.Get())) started |= code == EC_MES_STARTED;
            return started;
        });
    }
    // Paints what waits to be painted, then makes sure unitd has taken it.
    void Settle()
    {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
        // A request on this thread's own connection: what it flushed before is in unitd.
        FindWindow(nullptr, u"VUDARU");
    }
    unitctl::ScreenPixels Screen() { return m_unit.Control().Screenshot(); }
    // Checks the colour bars of a picture shown left to right over [left, left + width) at row y.
    void ExpectBars(const unitctl::ScreenPixels& screen, int left, int width, int y)
    {
        for (int i = 0; i < 7; ++i) {
            const int x = left + width * (2 * i + 1) / 14;
            EXPECT_TRUE(Near(screen.At(x, y), kBars[i])) << "bar " << i << " at (" << x << ", " << y << ")";
        }
    }
    uint32_t RendererWindows()
    {
        uint32_t count = 0;
        for (const auto& w : m_unit.Control().Windows()) count += w.className == kRendererClass ? 1 : 0;
        return count;
    }

    HWND m_owner = nullptr;
    ComPtr<IGraphBuilder> m_graph;
    ComPtr<IMediaControl> m_control;
    ComPtr<IMediaEventEx> m_events;
    ComPtr<IVideoWindow> m_window;
};

class OzMediaUnitPictureFormats : public OzMediaUnitPicture, public ::testing::WithParamInterface<const char*> {};

TEST_P(OzMediaUnitPictureFormats, TheFramesAreInTheVideoPlaneWhenTheFirstPicturesEventArrives)
{
    Render(GetParam());
    Settle();
    // The renderer's window fills its owner until placed, a hole onto a plane that is black.
    const std::vector<unit::WindowSummary> windows = m_unit.Control().Windows();
    const auto renderer = std::find_if(windows.begin(), windows.end(),
                                       [](const unit::WindowSummary& w) { return w.className == kRendererClass; });
    ASSERT_NE(renderer, windows.end());
    EXPECT_EQ(renderer->parent, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_owner)));
    EXPECT_EQ(renderer->y, kOwnerTop);
    EXPECT_EQ(renderer->cx, kOwnerWidth);
    EXPECT_EQ(Screen().At(400, 200), kBlack);

    ASSERT_TRUE(RunToFirstPicture());
    // No painting, no waiting: the event itself says the plane has the picture.
    const auto screen = Screen();
    ExpectBars(screen, 0, kOwnerWidth, kOwnerTop + kOwnerHeight / 4);
    EXPECT_EQ(screen.At(400, kOwnerTop - 1), kBlack) << "nothing of it above the window";
}

INSTANTIATE_TEST_SUITE_P(EveryVideoFormat, OzMediaUnitPictureFormats,
                         ::testing::Values("bars.avi", "clip.wmv", "clip.mpg"),
                         [](const ::testing::TestParamInfo<const char*>& param) { return FileTestName(param.param); });

// A program that places its video window at nothing before the first picture (the DMB
// receiver does, until the graph runs) gets an empty window: one filling the owner would hide
// everything the owner paints.
TEST_F(OzMediaUnitPicture, AVideoWindowPlacedAtNothingStaysEmpty)
{
    Render("bars.avi");
    ASSERT_EQ(m_window->SetWindowPosition(0, 0, 0, 0), S_OK);
    Settle();
    const std::vector<unit::WindowSummary> windows = m_unit.Control().Windows();
    const auto renderer = std::find_if(windows.begin(), windows.end(),
                                       [](const unit::WindowSummary& w) { return w.className == kRendererClass; });
    ASSERT_NE(renderer, windows.end());
    EXPECT_EQ(renderer->cx, 0);
    EXPECT_EQ(renderer->cy, 0);
}

TEST_F(OzMediaUnitPicture, ThePictureFollowsTheVideoWindowAndTheAspectMode)
{
    Render("bars.avi");
    ASSERT_TRUE(RunToFirstPicture());
    // The video window program's picture rectangle after its first picture, made smaller here.
    ASSERT_EQ(m_window->SetWindowPosition(0, 0, 400, 172), S_OK);
    Settle();
    auto screen = Screen();
    ExpectBars(screen, 0, 400, kOwnerTop + 43);
    EXPECT_EQ(screen.At(600, kOwnerTop + 43), kBlack) << "the owner's own black";

    // Aspect mode 1 keeps the 4:3 picture's shape, centred between black bars.
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(m_graph->FindFilterByName(u"MES VIDRenderer Filter", filter.Put()), S_OK);
    ComPtr<IMesVidRenderer> renderer;
    ASSERT_EQ(filter->QueryInterface(IID_IMES_VID_RENDERER, renderer.PutVoid()), S_OK);
    ASSERT_EQ(renderer->SetAspectMode(1), S_OK);
    ASSERT_EQ(m_window->SetWindowPosition(0, 0, kOwnerWidth, kOwnerHeight), S_OK);
    Settle();
    screen = Screen();
    const RECT fit = FitPicture(RECT{0, 0, kOwnerWidth, kOwnerHeight}, 320, 240, 1);
    EXPECT_EQ(fit.right - fit.left, 459);
    ExpectBars(screen, fit.left, fit.right - fit.left, kOwnerTop + kOwnerHeight / 4);
    EXPECT_EQ(screen.At(fit.left - 20, kOwnerTop + 100), kBlack);
    EXPECT_EQ(screen.At(fit.right + 20, kOwnerTop + 100), kBlack);
}

TEST_F(OzMediaUnitPicture, TapsOnThePictureReachTheMessageDrainInItsCoordinates)
{
    Render("bars.avi");
    ASSERT_EQ(m_window->SetWindowPosition(100, 20, 600, 300), S_OK);
    ASSERT_TRUE(RunToFirstPicture());
    Settle();
    m_unit.Control().Tap(450, 250);
    MSG up{};
    ASSERT_TRUE(PumpUntilMessage([&](const MSG& msg) {
        if (msg.hwnd != m_owner || msg.message != WM_LBUTTONUP) return false;
        up = msg;
        return true;
    }));
    EXPECT_EQ(static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(up.lParam))), 450);
    EXPECT_EQ(static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(up.lParam))), 250 - kOwnerTop);
}

TEST_F(OzMediaUnitPicture, ThePlaneLetsGoWhenTheGraphStopsHidesTheWindowOrEnds)
{
    Render("bars.avi");
    ASSERT_TRUE(RunToFirstPicture());
    // The event may come before the renderer's window got round to painting its key.
    Settle();
    const int y = kOwnerTop + kOwnerHeight / 4;
    ASSERT_TRUE(Near(Screen().At(57, y), kBars[0]));

    ASSERT_EQ(m_control->Stop(), S_OK);
    EXPECT_EQ(Screen().At(57, y), kBlack) << "stopped";
    ASSERT_TRUE(RunToFirstPicture()) << "a new start is announced again";
    EXPECT_TRUE(Near(Screen().At(57, y), kBars[0]));

    ASSERT_EQ(m_window->put_Visible(OAFALSE), S_OK);
    Settle();
    EXPECT_EQ(Screen().At(57, y), kBlack) << "hidden";
    ASSERT_EQ(m_window->put_Visible(OATRUE), S_OK);
    Settle();
    EXPECT_TRUE(Near(Screen().At(57, y), kBars[0])) << "shown again, the standing picture with it";

    ReleaseGraph();
    Settle();
    EXPECT_EQ(RendererWindows(), 0u);
    EXPECT_EQ(Screen().At(57, y), kBlack) << "released";
}

// Other programs hold the plane's whole memory: the picture is refused, and tried again, so that
// it shows once they have gone.
TEST_F(OzMediaUnitPicture, APictureRefusedForWantOfMemoryIsHadOnceThereIsRoomAgain)
{
    std::vector<oz::test::RawClient> hogs;
    for (uint32_t tid = 1; tid <= 2; ++tid) {
        hogs.push_back(oz::test::RawClient::OfAnotherProcess(m_unit.Socket(), tid));
        const auto reply = hogs.back().Call<unit::VideoPictureOpenReply>(
            unit::VideoPictureOpen{unit::board::kMaxVideoPictureSide, unit::board::kMaxVideoPictureSide});
        ASSERT_EQ(reply.error, 0u);
    }
    const auto ours = [&] {
        const auto stamps = m_unit.Control().PlaneStamps();
        return std::any_of(stamps.begin(), stamps.end(), [](const unit::PlaneStamp& p) {
            return p.showing && p.pid == static_cast<uint32_t>(::getpid());
        });
    };
    UnitVideoOutput output;
    std::vector<std::byte> pixels(size_t{64} * 48 * 2, std::byte{0xFF});
    const VideoFrame frame{64, 48, 128, pixels, 0};
    output.ShowFrame(frame);
    EXPECT_FALSE(ours()) << "no room for it";

    hogs.clear();
    EXPECT_TRUE(oz::test::WaitUntil([&] {
        output.ShowFrame(frame);
        return ours();
    }));
}

// The placement the picture takes inside its area.
TEST(OzMediaFitPicture, KeepsTheShapeOnlyInAspectModeOne)
{
    struct Case {
        RECT area;
        int width, height;
        INT aspect;
        RECT expected;
    };
    const Case cases[] = {
        {{0, 0, 800, 344}, 320, 240, 0, {0, 0, 800, 344}},    // stretched to fill
        {{0, 0, 800, 344}, 320, 240, 1, {170, 0, 629, 344}},  // bars left and right
        {{10, 0, 810, 600}, 320, 240, 1, {10, 0, 810, 600}},  // 800 x 600 is 4:3 already
        {{0, 0, 800, 800}, 320, 240, 1, {0, 100, 800, 700}},  // bars above and below
        {{-3, -4, 803, 484}, 0, 0, 1, {-3, -4, 803, 484}},    // no picture yet: the area
        {{0, 0, 0, 0}, 320, 240, 1, {0, 0, 0, 0}},            // nowhere to go
    };
    for (const Case& c : cases) {
        const RECT got = FitPicture(c.area, c.width, c.height, c.aspect);
        EXPECT_TRUE(EqualRect(&got, &c.expected)) << got.left << "," << got.top << "-" << got.right << "," << got.bottom
                                                  << " for " << c.width << " x " << c.height << " aspect " << c.aspect;
    }
}

}  // namespace
}  // namespace oz::media::test
