/*
 * Builds skin files in memory and writes them under the unit root, pumps this thread's message
 * queue while logging every dispatched message, and drives the unit's finger and clock so that
 * each step returns only after its messages were handled. SetUp starts the unit, COM, the skin
 * folder and the host window, and TearDown undoes them in reverse order. Press, Move and Release
 * share AwaitInput, which compares counts of logged messages taken before and after the input.
 */
#include "controls_fixture.h"

#include <algorithm>

#include "SkinTestFiles.h"
#include "oz/display/png.h"
#include "wait_until.h"

namespace velvix::test {

// Notification codes 0 to 5 from any control ID reach OnNotify and are recorded in reached; other
// codes only appear in sent.
BEGIN_MESSAGE_MAP(CTestHost, CWnd)
    ON_CONTROL_RANGE(0, 0, 0xFFFF, OnNotify)
    ON_CONTROL_RANGE(1, 0, 0xFFFF, OnNotify)
    ON_CONTROL_RANGE(2, 0, 0xFFFF, OnNotify)
    ON_CONTROL_RANGE(3, 0, 0xFFFF, OnNotify)
    ON_CONTROL_RANGE(4, 0, 0xFFFF, OnNotify)
    ON_CONTROL_RANGE(5, 0, 0xFFFF, OnNotify)
END_MESSAGE_MAP()

std::vector<uint8_t> MakeBmp(int width, int height, const std::vector<COLORREF>& pixels)
{
    const std::string bytes = oz::test::BmpBytes(width, height, [&](int x, int y) {
        // Pixels are row-major with the top row first: in a 4-wide image, (2,1) is index 1*4+2 =
        // 6, so the vector needs width*height entries.
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    });
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::vector<uint8_t> MakePng(int width, int height, COLORREF colour)
{
    // The display's own encoder: one colour that 16 bits hold exactly comes back unchanged.
    const auto pixel =
        static_cast<uint16_t>((GetRValue(colour) >> 3) << 11 | (GetGValue(colour) >> 2) << 5 | GetBValue(colour) >> 3);
    // For example, RGB(255,255,255) packs to 31<<11 | 63<<5 | 31 = 0xFFFF.
    const std::vector<uint16_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), pixel);
    // The stride equals the width, so the rows are packed with no padding.
    return oz::display::EncodePng(oz::display::Image565{pixels.data(), width, height, width});
}

std::vector<uint8_t> MakeTemplate(const std::u16string& text)
{
    std::vector<uint8_t> bytes;
    // Each unit is stored low byte first with no byte-order mark, so u"A" becomes 0x41, 0x00.
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

void ControlTest::SetUp()
{
    m_unit = std::make_unique<oz::test::TestUnit>(oz::test::TestUnitOptions{});
    m_unit->UseInThisProcess();
    // Comparing with 0 accepts both S_OK and S_FALSE.
    ASSERT_GE(CoInitializeEx(nullptr, COINIT_MULTITHREADED), 0);
    std::filesystem::create_directories(m_unit->Root() / "NAND Flash" / "skin" / "test");
    ASSERT_TRUE(m_host.CreateEx(0, nullptr, u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 480, nullptr, nullptr));
    // Handles the messages queued by creating the window, so a test starts with an empty queue.
    Drain();
}

void ControlTest::TearDown()
{
    m_host.DestroyWindow();
    AfxDeleteTempObjects();
    CoUninitialize();
    m_unit.reset();
}

std::filesystem::path ControlTest::HostSkinFile(const std::string& name) const
{
    return m_unit->Root() / "NAND Flash" / "skin" / "test" / name;
}

CString ControlTest::PutSkinFile(const std::string& name, const std::vector<uint8_t>& bytes) const
{
    std::ofstream(HostSkinFile(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Each char widens to one UTF-16 unit, and the device path is SkinFolder() followed by the
    // name.
    return SkinFolder() + CString(std::u16string(name.begin(), name.end()).c_str());
}

bool ControlTest::DispatchUntil(const std::function<bool()>& done)
{
    // Each message handled is a new chance for `done`; the pause comes only with the queue empty.
    return oz::test::WaitUntil(
        [&] {
            MSG msg;
            while (!done()) {
                // An empty queue returns false, so WaitUntil pauses 1 ms and calls this lambda
                // again until `done` holds or 10 s pass.
                if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
                m_dispatched.push_back(msg);
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            return true;
        },
        {.limit = std::chrono::seconds(10), .pause = std::chrono::milliseconds(1)});
}

void ControlTest::Drain()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        m_dispatched.push_back(msg);
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

size_t ControlTest::Dispatched(HWND window, UINT message) const
{
    // This counts over the whole test, including messages handled by Drain and by DispatchUntil.
    return static_cast<size_t>(std::count_if(m_dispatched.begin(), m_dispatched.end(),
                                             [&](const MSG& m) { return m.hwnd == window && m.message == message; }));
}

void ControlTest::AwaitInput(const std::function<void()>& input, std::initializer_list<UINT> messages)
{
    const auto matching = [&] {
        return std::count_if(m_dispatched.begin(), m_dispatched.end(), [&](const MSG& m) {
            return std::find(messages.begin(), messages.end(), m.message) != messages.end();
        });
    };
    // Messages from earlier input are counted first: with 2 button-downs already logged, the wait
    // lasts until a third one appears.
    const auto before = matching();
    input();
    ASSERT_TRUE(DispatchUntil([&] { return matching() > before; })) << "the touch never arrived";
    // Handles whatever the input's own handling queued, such as paints.
    Drain();
}

void ControlTest::Press(int x, int y)
{
    // A double-click message also counts as the press arriving.
    AwaitInput([&] { Control().Press(x, y); }, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
}

void ControlTest::Move(int x, int y)
{
    AwaitInput([&] { Control().Move(x, y); }, {WM_MOUSEMOVE});
}

void ControlTest::Release(int x, int y)
{
    AwaitInput([&] { Control().Release(x, y); }, {WM_LBUTTONUP});
}

void ControlTest::Tap(int x, int y)
{
    Press(x, y);
    Release(x, y);
}

void ControlTest::Advance(uint32_t ms)
{
    // There is no wait here, so only messages already queued after the clock moves are handled.
    Control().ClockAdvance(ms);
    Drain();
}

std::vector<COLORREF> ControlTest::Row(const CWnd& window, int y, int left, int right)
{
    std::vector<COLORREF> row;
    HDC dc = GetDC(window.GetSafeHwnd());
    // Coordinates are relative to the window's client area, and `right` is exclusive.
    for (int x = left; x < right; ++x) row.push_back(GetPixel(dc, x, y));
    ReleaseDC(window.GetSafeHwnd(), dc);
    return row;
}

COLORREF ControlTest::Pixel(const CWnd& window, int x, int y) { return Row(window, y, x, x + 1).front(); }

COLORREF ControlTest::Displayed(COLORREF colour)
{
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // A one-pixel bitmap in the screen's format, so writing and reading back the pixel shows how
    // the display rounds the colour.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 1, 1);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    SetPixel(memory, 0, 0, colour);
    const COLORREF shown = GetPixel(memory, 0, 0);
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return shown;
}

}  // namespace velvix::test
