// The media tests' common ground: a private unit root holding copies of the generated test
// media, the capture outputs installed, COM initialised, and helpers that wait for graph events
// and measure PCM.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ozmedia.h"
#include "oztestunit.h"
#include "wait_until.h"

namespace oz::media::test {

using com::ComPtr;

// Real-time limits of the waits below; a wait that passes its limit fails the test.
inline constexpr std::chrono::milliseconds kLongWait{30000};

// Where the build put the generated media.
std::filesystem::path MediaSource(const std::string& name);

// Copies the generated media into "<root>\SDMMC Card\MEDIA\" and returns their device paths'
// folder, u"\\SDMMC Card\\MEDIA\\".
std::u16string PlaceMedia(const std::filesystem::path& root);

class MediaTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A private unit root (OZ_UNIT_ROOT) with the media in place.
    const std::filesystem::path& Root() const { return m_root; }
    std::u16string DevicePath(const std::string& name) const;
    CaptureOutputProvider& Outputs() { return *m_outputs; }

    ComPtr<IGraphBuilder> NewGraph();
    template <typename T>
    static ComPtr<T> Query(IUnknown* object)
    {
        ComPtr<T> result;
        EXPECT_EQ(object->QueryInterface(T::kIid, result.PutVoid()), S_OK);
        return result;
    }

private:
    std::filesystem::path m_root;
    std::u16string m_mediaFolder;
    std::shared_ptr<CaptureOutputProvider> m_outputs;
};

// A headless unit that this process uses (its root holds the media) and no outputs installed,
// so that the graphs play into the unit itself: sound into its mixer, pictures into its video
// plane.
class UnitMediaTest : public ::testing::Test {
protected:
    UnitMediaTest() = default;
    // The cases in realtime/ keep pace with the output's real clock.
    explicit UnitMediaTest(oz::test::TestUnitOptions options) : m_unit(std::move(options)) {}
    void SetUp() override;
    void TearDown() override;

    oz::test::TestUnit m_unit;
    std::u16string m_media;  // the media's folder, as a device path
};

// The board as the unit's programs drive it: the codec "I2S1:" (volume register 7, mute, an
// equaliser preset), the output enables of "TBT0:" and "RMC0:", and the display driver's layer
// switch. False when the device refused or could not be reached.
namespace board {
bool SetVolume(DWORD reg7);
bool SetMute(bool mute);
bool SetEqualizer(DWORD preset);
bool SetOutputs(bool on);
bool SetDisplayLayer(DWORD layer, bool on);
}  // namespace board

// Drains events until `code` arrives (true) or the limit passes; every other code is kept in
// `others` when given.
bool WaitForEvent(IMediaEventEx* events, LONG code, std::chrono::milliseconds limit,
                  std::vector<LONG>* others = nullptr);
// The codes queued now, without waiting.
std::vector<LONG> PendingEvents(IMediaEventEx* events);

// RenderFile, its opening waited for when it goes on by itself (a loaded machine): S_OK, or
// why the file could not be opened.
HRESULT Opened(IGraphBuilder* graph, LPCWSTR file);
// Waits until the graph got to the state (or position) asked last.
bool Settled(IUnknown* graph);
// Pause, waited for: S_OK once the graph holds data.
HRESULT Paused(IMediaControl* control);

// 16-bit stereo PCM: the RMS of each channel over the frames [first, first + count).
struct ChannelLevels {
    double left = 0;
    double right = 0;
};
ChannelLevels MeasureStereo(std::span<const std::byte> pcm, size_t firstFrame, size_t frameCount);

LONGLONG Seconds(double seconds);

// Where the video programs put their window in normal mode.
inline constexpr int kOwnerTop = 45;
inline constexpr int kOwnerWidth = 800;
inline constexpr int kOwnerHeight = 344;
// A video window's owner there, titled `title`, painted black as the video programs paint it
// (only the renderer's window makes a hole to the video plane), with the video layer switched on
// as the shell does for them. Null when the window or the layer failed.
HWND MakeVideoOwner(const WCHAR* title);

struct Rgb {
    int r, g, b;
};
// A screen pixel (RGB565) near the colour: lossy codecs, smoothing and the 5-6-5 steps leave a
// little error.
::testing::AssertionResult Near(uint16_t pixel, Rgb expected);

// A test's name for a media file: "bars.avi" gives "bars_avi".
std::string FileTestName(std::string file);

}  // namespace oz::media::test
