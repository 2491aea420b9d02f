// Window surfaces as their owners map and paint them, and the screen once the unit is idle: the
// shared set-up of the tests of surfaces and of the planes under and over them.
#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <initializer_list>
#include <memory>

#include "raw_window_fixture.h"

namespace oz::test {

constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kGreen = 0x07E0;
constexpr uint16_t kBlue = 0x001F;
constexpr uint16_t kWhite = 0xFFFF;
constexpr uint16_t kKey = 0xF81F;  // the colour key: a hole to the video plane
constexpr uint16_t kBlack = 0x0000;

// A window's surface as its owner maps it.
class Painter {
public:
    Painter(unit::UniqueFd fd, const unit::WindowState& state) : m_fd(std::move(fd)), m_state(state)
    {
        EXPECT_TRUE(m_fd) << "a surface comes with its window";
        m_size = static_cast<size_t>(state.surfaceStride) * static_cast<size_t>(state.surfaceHeight);
        void* map = m_fd ? ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd.Get(), 0) : MAP_FAILED;
        EXPECT_NE(map, MAP_FAILED);
        m_pixels = map == MAP_FAILED ? nullptr : static_cast<uint8_t*>(map);
    }
    ~Painter()
    {
        if (m_pixels) ::munmap(m_pixels, m_size);
    }
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    void Fill(uint16_t colour)
    {
        for (int y = 0; m_pixels && y < m_state.surfaceHeight; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(m_pixels + static_cast<size_t>(y) *
                                                                   static_cast<size_t>(m_state.surfaceStride));
            std::fill(row, row + m_state.surfaceWidth, colour);
        }
    }
    void FillAndFlush(RawClient& client, uint16_t colour)
    {
        Fill(colour);
        client.Send(unit::SurfaceFlush{m_state.hwnd, {{0, 0, m_state.surfaceWidth, m_state.surfaceHeight}}});
    }

private:
    unit::UniqueFd m_fd;
    unit::WindowState m_state;
    size_t m_size = 0;
    uint8_t* m_pixels = nullptr;
};

class SurfaceTest : public RawWindowTest {
protected:
    // A window with its surface mapped, filled with one colour and flushed.
    std::unique_ptr<Painter> Painted(RawClient& client, const unit::WindowCreate& request, uint16_t colour,
                                     uint32_t* hwnd = nullptr)
    {
        unit::UniqueFd fd;
        const auto reply = client.Call<unit::WindowCreateReply>(request, &fd);
        EXPECT_EQ(reply.error, 0u);
        if (hwnd) *hwnd = reply.state.hwnd;
        auto painter = std::make_unique<Painter>(std::move(fd), reply.state);
        painter->FillAndFlush(client, colour);
        return painter;
    }
    // The screen once the unit is idle: every client with windows reads what it was sent and
    // says it waits, as a real thread does before it blocks.
    unitctl::ScreenPixels Screen(std::initializer_list<RawClient*> clients)
    {
        for (RawClient* c : clients) c->Rest();
        EXPECT_TRUE(m_unit.Control().Idle());
        return m_unit.Control().Screenshot();
    }
};

}  // namespace oz::test
