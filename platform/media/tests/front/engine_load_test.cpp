// A program that links the media layer's front: GStreamer stays out of the process until the
// first object is made, and the engine then loaded works on the process's own platform.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "ozmedia.h"
#include "oztestunit.h"
#include "ozuser.h"
#include "wait_until.h"

namespace {

using oz::com::ComPtr;

bool Mapped(const std::string& library)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(library) != std::string::npos) return true;
    return false;
}

class MediaFront : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_unit.UseInThisProcess();
        const std::filesystem::path folder = m_unit.Root() / "SDMMC Card";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(std::filesystem::path(OZ_TEST_MEDIA_DIR) / "bars.avi", folder / "bars.avi");
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    }
    void TearDown() override { CoUninitialize(); }

    oz::test::TestUnit m_unit;
};

TEST_F(MediaFront, TheFirstGraphLoadsTheEngineWhichWorksOnTheProcesssOwnPlatform)
{
    EXPECT_FALSE(Mapped("libgstreamer-1.0"));
    EXPECT_FALSE(Mapped("libOzMediaEngine"));

    ComPtr<IGraphBuilder> graph;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.PutVoid()),
              S_OK);
    EXPECT_TRUE(Mapped("libOzMediaEngine"));
    EXPECT_TRUE(Mapped("libgstreamer-1.0"));
    ComPtr<IMediaControl> control;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.PutVoid()), S_OK);
    // An opening still going when RenderFile returns (S_FALSE) ends by the time the state settles.
    OAFilterState state = State_Stopped;
    const HRESULT rendered = graph->RenderFile(u"\\SDMMC Card\\bars.avi", nullptr);
    ASSERT_TRUE(rendered == S_OK || (rendered == S_FALSE && control->GetState(30000, &state) == S_OK)) << rendered;

    // The video window the engine makes in the program's window is one of this process's own:
    // its class is in the process's table and the process's calls reach its procedure.
    WNDCLASS ownerClass{};
    ownerClass.lpfnWndProc = &DefWindowProc;
    ownerClass.lpszClassName = u"FrontTestOwner";
    ASSERT_NE(RegisterClass(&ownerClass), 0);
    HWND owner = CreateWindowEx(0, u"FrontTestOwner", u"front test", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    ComPtr<IVideoWindow> video;
    ASSERT_EQ(graph->QueryInterface(IID_IVideoWindow, video.PutVoid()), S_OK);
    ASSERT_EQ(video->put_Owner(reinterpret_cast<OAHWND>(owner)), S_OK);
    HWND picture = GetWindow(owner, GW_CHILD);
    ASSERT_NE(picture, nullptr);
    WNDCLASS pictureClass{};
    EXPECT_TRUE(GetClassInfo(nullptr, u"OzVideoRenderer", &pictureClass));
    SendMessage(picture, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(picture));

    ASSERT_TRUE(SUCCEEDED(control->Run()));
    EXPECT_EQ(control->GetState(30000, &state), S_OK);
    EXPECT_EQ(state, State_Running);
    EXPECT_EQ(control->Stop(), S_OK);
    DestroyWindow(owner);
}

TEST_F(MediaFront, AnEarlyStartLoadsTheEngineBesideTheCallerAndTheFirstObjectUsesIt)
{
    EXPECT_FALSE(Mapped("libOzMediaEngine"));
    oz::media::StartLoadingMediaEngine();
    oz::media::StartLoadingMediaEngine();  // once is enough; a second call changes nothing

    // Nothing is made here: the engine comes in on its own.
    oz::test::WaitUntil([] { return Mapped("libgstreamer-1.0"); },
                        {.limit = std::chrono::seconds(60), .pause = std::chrono::milliseconds(2)});
    EXPECT_TRUE(Mapped("libOzMediaEngine"));
    EXPECT_TRUE(Mapped("libgstreamer-1.0"));

    ComPtr<IGraphBuilder> graph;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.PutVoid()),
              S_OK);
    ComPtr<IMediaControl> control;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.PutVoid()), S_OK);
    OAFilterState state = State_Stopped;
    const HRESULT rendered = graph->RenderFile(u"\\SDMMC Card\\bars.avi", nullptr);
    ASSERT_TRUE(rendered == S_OK || (rendered == S_FALSE && control->GetState(30000, &state) == S_OK)) << rendered;
}

}  // namespace
