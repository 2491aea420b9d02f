// A private headless unit with a manual clock; for the display tests also an 800 x 480 host window
// painted one colour and the player's pictures laid as small fixtures whose colours tell their
// cells apart.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "ozafx.h"
#include "ozcom.h"
#include "oztestunit.h"

namespace oz::audio::test {

inline constexpr COLORREF kHostColour = RGB(0, 0, 128);
inline constexpr COLORREF kKey = RGB(255, 0, 255);

// A 24-bit picture; `pixel(x, y)` gives each colour, y from the top.
inline void WriteBmp(const std::filesystem::path& path, int width, int height,
                     const std::function<COLORREF(int, int)>& pixel)
{
    const int stride = (width * 3 + 3) & ~3;
    const uint32_t imageSize = static_cast<uint32_t>(stride * height);
    std::vector<uint8_t> file(54 + imageSize, 0);
    const auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    file[26] = 1;
    file[28] = 24;
    put32(34, imageSize);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const COLORREF c = pixel(x, y);
            const size_t at = 54 + static_cast<size_t>((height - 1 - y) * stride + x * 3);
            file[at] = GetBValue(c);
            file[at + 1] = GetGValue(c);
            file[at + 2] = GetRValue(c);
        }
    }
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

// The bar picture's rows: segment s (0 at the top) in a colour of its own.
inline COLORREF BarColour(int y) { return RGB(0, 40 + 12 * (y / 6), 0); }
// The digit strip's cells: digit d in a colour of its own, a magenta border around each glyph.
inline COLORREF DigitColour(int d) { return RGB(200, 10 * d, 0); }

inline uint16_t To565(COLORREF c)
{
    return static_cast<uint16_t>(((GetRValue(c) >> 3) << 11) | ((GetGValue(c) >> 2) << 5) | (GetBValue(c) >> 3));
}

class CSolidHost : public CWnd {
public:
    CSolidHost() = default;
    ~CSolidHost() override = default;
    COLORREF m_colour = kHostColour;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PAINT) {
            CPaintDC dc(this);
            dc.FillSolidRect(0, 0, 800, 480, m_colour);
            return 0;
        }
        if (message == WM_ERASEBKGND) return 1;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// A private unit with a manual clock that this process's windows and files use.
class UnitFixture : public ::testing::Test {
protected:
    UnitFixture() : m_unit(oz::test::TestUnitOptions{})
    {
        m_unit.UseInThisProcess();
        EXPECT_GE(CoInitializeEx(nullptr, COINIT_MULTITHREADED), 0);
    }
    ~UnitFixture() override
    {
        AfxDeleteTempObjects();
        CoUninitialize();
    }

    static void Drain()
    {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    }
    // Advances the unit clock and handles what falls due.
    void Advance(uint32_t ms)
    {
        m_unit.Control().ClockAdvance(ms);
        Drain();
    }

    oz::test::TestUnit m_unit;
};

class DisplayFixture : public UnitFixture {
protected:
    DisplayFixture()
    {
        const auto img = m_unit.Root() / "NAND Flash" / "skin" / "OzAudio" / "img";
        WriteBmp(img / "EQ_bar.bmp", 20, 90, [](int, int y) { return BarColour(y); });
        WriteBmp(img / "EQ_num.bmp", 80, 11,
                 [](int x, int y) { return (x % 8 == 0 || y == 0) ? kKey : DigitColour(x / 8); });
        WriteBmp(img / "EQ_colon.bmp", 2, 11, [](int, int) { return RGB(255, 255, 0); });
        WriteBmp(img / "EQ_slash.bmp", 4, 11, [](int, int) { return RGB(0, 255, 255); });
        EXPECT_TRUE(
            m_host.CreateEx(0, nullptr, _T("OzAudio"), WS_POPUP | WS_VISIBLE, 0, 0, 800, 480, nullptr, nullptr));
        Drain();
    }
    ~DisplayFixture() override
    {
        if (m_host.m_hWnd) m_host.DestroyWindow();
    }

    // `draw` with a CDC on the host window's client area.
    template <typename Draw>
    void WithHostDC(Draw draw)
    {
        const HDC hdc = ::GetDC(m_host.m_hWnd);
        CDC dc;
        dc.Attach(hdc);
        draw(&dc);
        dc.Detach();
        ::ReleaseDC(m_host.m_hWnd, hdc);
    }
    COLORREF HostPixel(int x, int y)
    {
        const HDC dc = ::GetDC(m_host.m_hWnd);
        const COLORREF c = GetPixel(dc, x, y);
        ::ReleaseDC(m_host.m_hWnd, dc);
        return c;
    }

    CSolidHost m_host;
};

}  // namespace oz::audio::test
