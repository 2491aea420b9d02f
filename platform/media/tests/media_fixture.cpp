/*
 * Shared support for the media tests. A global environment starts tracking media objects before
 * any test and, once all tests are over, fails if any are still alive. MediaTest makes a temporary
 * root, points OZ_UNIT_ROOT at it, copies the test media into it and installs capturing outputs
 * before initialising COM; TearDown undoes these in reverse. UnitMediaTest does the same over a
 * test unit's root. The board helpers send control words to device drivers and a display escape.
 * The remaining functions wait for or drain graph events, settle graph states, measure PCM levels,
 * make a black video owner window, compare RGB565 pixels and convert times.
 */
#include "media_fixture.h"

#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "oz/media/live_objects.h"
#include "ozgdi.h"
#include "ozkernel.h"
#include "ozuser.h"

namespace oz::media::test {

namespace {
// Every element, pad, bus and buffer the tests' graphs made is given back once the tests are
// over (each test runs in a process of its own, so this is per test); a fixture's members live
// until after its TearDown, so the check runs when the last test object is gone.
class NoLiveMediaObjects : public ::testing::Environment {
public:
    NoLiveMediaObjects() { TrackLiveMediaObjects(); }  // before any test initialises GStreamer
    void TearDown() override
    {
        std::string alive;
        // Each entry is one object still alive; an empty list means the check passes.
        for (const std::string& line : LiveMediaObjects()) alive += "\n  " + line;
        EXPECT_TRUE(alive.empty()) << "media objects still alive:" << alive;
    }
};
::testing::Environment* const g_noLiveMediaObjects = ::testing::AddGlobalTestEnvironment(new NoLiveMediaObjects);
}  // namespace

std::filesystem::path MediaSource(const std::string& name) { return std::filesystem::path(OZ_TEST_MEDIA_DIR) / name; }

// Copies six fixture files into root/SDMMC Card/MEDIA, overwriting older copies, and returns that
// folder as a device path, so DevicePath("tone.mp3") gives "\SDMMC Card\MEDIA\tone.mp3".
std::u16string PlaceMedia(const std::filesystem::path& root)
{
    const std::filesystem::path folder = root / "SDMMC Card" / "MEDIA";
    std::filesystem::create_directories(folder);
    for (const char* name : {"tone.mp3", "tone10s.mp3", "tone.wma", "bars.avi", "clip.wmv", "clip.mpg"})
        std::filesystem::copy_file(MediaSource(name), folder / name, std::filesystem::copy_options::overwrite_existing);
    return u"\\SDMMC Card\\MEDIA\\";
}

void MediaTest::SetUp()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "ozmedia-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    // The value is overwritten, so each test points at its own fresh root.
    setenv("OZ_UNIT_ROOT", m_root.c_str(), 1);
    m_mediaFolder = PlaceMedia(m_root);
    m_outputs = std::make_shared<CaptureOutputProvider>();
    SetOutputProvider(m_outputs);
    // COM is initialised last here, and TearDown uninitialises it first.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
}

void MediaTest::TearDown()
{
    CoUninitialize();
    SetOutputProvider(nullptr);
    // The live tune source is cleared as well, so a source a test installed does not outlast that
    // test.
    SetLiveTuneSource(nullptr);
    std::error_code error;
    // The error_code overload reports a failed removal through error instead of throwing during
    // TearDown.
    std::filesystem::remove_all(m_root, error);
}

std::u16string MediaTest::DevicePath(const std::string& name) const
{
    // Each byte is widened to one char16_t, so only ASCII names come through unchanged.
    return m_mediaFolder + std::u16string(name.begin(), name.end());
}

void UnitMediaTest::SetUp()
{
    m_unit.UseInThisProcess();
    m_media = PlaceMedia(m_unit.Root());
    SetOutputProvider(nullptr);
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
}

void UnitMediaTest::TearDown()
{
    CoUninitialize();
    SetOutputProvider(nullptr);
}

ComPtr<IGraphBuilder> MediaTest::NewGraph()
{
    ComPtr<IGraphBuilder> graph;
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.PutVoid()),
              S_OK);
    return graph;
}

namespace board {

namespace {

constexpr DWORD kCodecRegisterHigh = 0xF0002010;
constexpr DWORD kCodecMute = 0xF0002018;
constexpr DWORD kCodecEqualizer = 0xF0002050;
constexpr DWORD kOutputEnable = 0xE2002438;
constexpr DWORD kOutputEnable2 = 0xE2002448;
constexpr DWORD kRemoteEnable = 0xE3002404;
constexpr int kEscapeLayerEnable = static_cast<int>(0xE0042934);

// Opens the device without sharing, sends the words as one DWORD array with no output buffer, and
// closes it again; returns false if the open or the control call fails.
bool Send(LPCWSTR device, DWORD code, std::initializer_list<DWORD> words)
{
    HANDLE handle = CreateFileW(device, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    std::vector<DWORD> input(words);
    const BOOL ok = DeviceIoControl(handle, code, input.data(), static_cast<DWORD>(input.size() * sizeof(DWORD)),
                                    nullptr, 0, nullptr, nullptr);
    CloseHandle(handle);
    return ok != FALSE;
}

}  // namespace

// The two words sent are 7 and the given value.
bool SetVolume(DWORD reg7) { return Send(u"I2S1:", kCodecRegisterHigh, {7, reg7}); }

bool SetMute(bool mute) { return Send(u"I2S1:", kCodecMute, {mute ? 1u : 0u}); }

bool SetEqualizer(DWORD preset) { return Send(u"I2S1:", kCodecEqualizer, {0, preset}); }

bool SetOutputs(bool on)
{
    const DWORD word = on ? 1 : 0;
    // && stops at the first failure, so the outputs after a failed one are not switched.
    return Send(u"RMC0:", kRemoteEnable, {word}) && Send(u"TBT0:", kOutputEnable, {word}) &&
           Send(u"TBT0:", kOutputEnable2, {word});
}

bool SetDisplayLayer(DWORD layer, bool on)
{
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return false;
    const DWORD input[3] = {layer, on ? 1u : 0u, 1};
    const int result = ExtEscape(screen, kEscapeLayerEnable, sizeof input, reinterpret_cast<LPCSTR>(input), 0, nullptr);
    ReleaseDC(nullptr, screen);
    // ExtEscape reports success with a positive result; zero or less gives false.
    return result > 0;
}

}  // namespace board

bool WaitForEvent(IMediaEventEx* events, LONG code, std::chrono::milliseconds limit, std::vector<LONG>* others)
{
    // The deadline is fixed once, and each GetEvent waits only for the time left, so the whole
    // call keeps within limit however many other events arrive first.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        LONG got = 0;
        LONG_PTR p1 = 0;
        LONG_PTR p2 = 0;
        if (events->GetEvent(&got, &p1, &p2, static_cast<LONG>(left.count())) != S_OK) return false;
        // Every event's parameters are freed, the matched one included.
        events->FreeEventParams(got, p1, p2);
        if (got == code) return true;
        // Codes other than the wanted one are collected in arrival order; the wanted code itself
        // is not added.
        if (others != nullptr) others->push_back(got);
    }
}

HRESULT Opened(IGraphBuilder* graph, LPCWSTR file)
{
    // Any result other than S_FALSE is returned as it is; after S_FALSE the function waits up to
    // kLongWait for the graph's state and returns GetState's result.
    const HRESULT hr = graph->RenderFile(file, nullptr);
    if (hr != S_FALSE) return hr;
    ComPtr<IMediaControl> control;
    if (graph->QueryInterface(IMediaControl::kIid, control.PutVoid()) != S_OK) return E_NOINTERFACE;
    OAFilterState state = State_Stopped;
    return control->GetState(static_cast<LONG>(kLongWait.count()), &state);
}

bool Settled(IUnknown* graph)
{
    ComPtr<IMediaControl> control;
    OAFilterState state = State_Stopped;
    return graph->QueryInterface(IMediaControl::kIid, control.PutVoid()) == S_OK &&
           control->GetState(static_cast<LONG>(kLongWait.count()), &state) == S_OK;
}

HRESULT Paused(IMediaControl* control)
{
    const HRESULT hr = control->Pause();
    if (hr != S_FALSE) return hr;
    // When the state has not settled within kLongWait, the result is VFW_S_STATE_INTERMEDIATE.
    return Settled(control) ? S_OK : VFW_S_STATE_INTERMEDIATE;
}

std::vector<LONG> PendingEvents(IMediaEventEx* events)
{
    std::vector<LONG> codes;
    LONG code = 0;
    LONG_PTR p1 = 0;
    LONG_PTR p2 = 0;
    // A timeout of 0 only drains events already queued; nothing is waited for.
    while (events->GetEvent(&code, &p1, &p2, 0) == S_OK) {
        events->FreeEventParams(code, p1, p2);
        codes.push_back(code);
    }
    return codes;
}

ChannelLevels MeasureStereo(std::span<const std::byte> pcm, size_t firstFrame, size_t frameCount)
{
    double left = 0;
    double right = 0;
    size_t frames = 0;
    // A frame is two 16-bit samples, 4 bytes; the loop stops at the end of the buffer, so a
    // 10-byte buffer yields frames 0 and 1 and its last 2 bytes are ignored.
    for (size_t f = firstFrame; f < firstFrame + frameCount && (f + 1) * 4 <= pcm.size(); ++f, ++frames) {
        int16_t l = 0;
        int16_t r = 0;
        std::memcpy(&l, pcm.data() + f * 4, 2);
        std::memcpy(&r, pcm.data() + f * 4 + 2, 2);
        left += static_cast<double>(l) * l;
        right += static_cast<double>(r) * r;
    }
    // With no whole frame in range, both levels come back zero-initialised.
    if (frames == 0) return {};
    // Root mean square per channel: samples 3 and -4 give sqrt((9 + 16) / 2) ≈ 3.54.
    return {std::sqrt(left / static_cast<double>(frames)), std::sqrt(right / static_cast<double>(frames))};
}

namespace {

LRESULT BlackOwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only WM_PAINT is handled, by filling the whole client area black; every other message goes
    // to DefWindowProc.
    if (message != WM_PAINT) return DefWindowProc(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT all;
    GetClientRect(window, &all);
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FillRect(dc, &all, black);
    DeleteObject(black);
    EndPaint(window, &paint);
    return 0;
}

}  // namespace

HWND MakeVideoOwner(const WCHAR* title)
{
    constexpr const WCHAR* kOwnerClass = u"OzMediaVideoOwner";
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = &BlackOwnerProc;
    windowClass.lpszClassName = kOwnerClass;
    // The result is not checked, so calls after the first registration still go on to create
    // windows of this class.
    RegisterClass(&windowClass);
    HWND owner = CreateWindowEx(0, kOwnerClass, title, WS_POPUP | WS_VISIBLE, 0, kOwnerTop, kOwnerWidth, kOwnerHeight,
                                nullptr, nullptr, nullptr, nullptr);
    if (owner == nullptr) return nullptr;
    // If layer 3 cannot be enabled, the window is destroyed, so the caller gets either a window
    // with the layer on or null.
    if (!board::SetDisplayLayer(3, true)) {
        DestroyWindow(owner);
        return nullptr;
    }
    return owner;
}

::testing::AssertionResult Near(uint16_t pixel, Rgb expected)
{
    // Expands RGB565 to 0–255 per channel: 5 bits for red and blue scaled by 255/31, 6 bits for
    // green by 255/63; 0xF800 gives (255, 0, 0).
    const Rgb got{((pixel >> 11) & 0x1F) * 255 / 31, ((pixel >> 5) & 0x3F) * 255 / 63, (pixel & 0x1F) * 255 / 31};
    // Each channel may differ from the expected value by at most 40.
    if (std::abs(got.r - expected.r) <= 40 && std::abs(got.g - expected.g) <= 40 && std::abs(got.b - expected.b) <= 40)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << got.r << ", " << got.g << ", " << got.b << ") is not ("
                                         << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

// Converts to 100-nanosecond units, truncating: 1.5 gives 15,000,000.
LONGLONG Seconds(double seconds) { return static_cast<LONGLONG>(seconds * 10'000'000.0); }

std::string FileTestName(std::string file)
{
    // Dots become underscores, so "clip.wmv" gives "clip_wmv".
    for (char& c : file)
        if (c == '.') c = '_';
    return file;
}

}  // namespace oz::media::test
