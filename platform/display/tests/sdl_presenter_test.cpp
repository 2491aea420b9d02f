/*
 * Runs SdlPresenter on SDL's dummy video driver and checks both directions. Present must copy only
 * the listed rectangles of a frame into the window, and PollInput must turn queued SDL events into
 * the unit's input events. The fixture creates the presenter, finds its window and drains the
 * events SDL queues on its own, so each test sees only the events it pushes. The left mouse button
 * acts as one touching finger, mapped back through the window's scaling. Keys go through the key
 * map, and closing the window becomes a QuitEvent.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <stdlib.h>

#include <vector>

#include "ozdisplay.h"
#include "scene_fixture.h"

namespace oz::display {
namespace {

// The presenter's window: the only one SDL has.
SDL_Window* TheWindow()
{
    // Window ids are probed from 1 upwards, and the first that exists is taken as the presenter's.
    for (Uint32 id = 1; id < 1000; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    return nullptr;
}

class DisplaySdlPresenter : public testing::Test {
protected:
    void SetUp() override
    {
        // Headless, wherever the test runs.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // The environment variable is set before the presenter is created.
        m_presenter = std::make_unique<SdlPresenter>();
        m_window = TheWindow();
        ASSERT_NE(m_window, nullptr);
        // Drops the window events SDL queued while the window was made.
        Drain();
    }

    // Everything SDL has queued so far (window events of its own), mapped.
    std::vector<InputEvent> Drain()
    {
        std::vector<InputEvent> events;
        while (auto e = m_presenter->PollInput()) events.push_back(*e);
        return events;
    }

    void PushButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT)
    {
        // The event is built by hand and pushed onto SDL's queue, so PollInput sees it as if it
        // came from the mouse; the window id ties it to the presenter's window.
        SDL_Event e{};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(m_window);
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    void PushMotion(int x, int y)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(m_window);
        e.motion.x = x;
        e.motion.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    void PushKey(Uint32 type, SDL_Keycode key, bool repeat = false)
    {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(m_window);
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    // What the window shows now, read back from SDL's software renderer.
    std::vector<uint16_t> Shown()
    {
        // Reads the renderer's output back as RGB565, kScreenWidth * 2 bytes per row, giving one
        // value per screen pixel.
        std::vector<uint16_t> shown(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0);
        EXPECT_EQ(SDL_RenderReadPixels(SDL_GetRenderer(m_window), nullptr, SDL_PIXELFORMAT_RGB565, shown.data(),
                                       kScreenWidth * 2),
                  0)
            << SDL_GetError();
        return shown;
    }

    std::unique_ptr<SdlPresenter> m_presenter;
    SDL_Window* m_window = nullptr;
};

TEST_F(DisplaySdlPresenter, PresentsTheChangedRectangles)
{
    std::vector<uint16_t> frame(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0xF800);
    const Rect all[] = {kScreenRect};
    m_presenter->Present(frame, all);
    EXPECT_EQ(Shown(), frame);

    // Both areas change in the frame, but only the first is said to have changed; the second
    // reaches past the screen.
    const Rect changed[] = {{100, 50, 30, 20}, {780, 470, 40, 40}};
    // Column x == 400 changes too but lies in no listed rectangle, so it must keep the old red.
    // The second rectangle spans 780 to 820 and 470 to 510, and only its on-screen part is
    // compared.
    std::vector<uint16_t> next = frame;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            if (changed[0].Contains(x, y) || changed[1].Contains(x, y) || x == 400)
                next[static_cast<std::size_t>(y) * kScreenWidth + x] = testing_support::Marker(x, y, 1);
    m_presenter->Present(next, changed);
    const std::vector<uint16_t> shown = Shown();
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * kScreenWidth + x;
            const bool inChanged = changed[0].Contains(x, y) || changed[1].Contains(x, y);
            ASSERT_EQ(shown[i], inChanged ? next[i] : frame[i]) << x << ", " << y;
        }

    // A frame shorter than the screen's pixel count is refused.
    EXPECT_THROW(m_presenter->Present(std::span(next).first(100), all), std::invalid_argument);
}

TEST_F(DisplaySdlPresenter, MouseIsTheFinger)
{
    PushMotion(10, 10);                                         // no finger yet
    PushButton(SDL_MOUSEBUTTONDOWN, 30, 40, SDL_BUTTON_RIGHT);  // not the finger
    PushButton(SDL_MOUSEBUTTONDOWN, 100, 50);
    PushMotion(120, 60);
    PushMotion(120, 60);
    PushMotion(900, -5);  // dragged off the window: held at the edge
    PushButton(SDL_MOUSEBUTTONUP, 900, -5);
    PushMotion(130, 70);
    // The motion before the press, the right button, the repeated motion to (120, 60) and the
    // motion after release give nothing; (900, -5) is held at (799, 0).
    const std::vector<InputEvent> expected{TouchEvent{TouchPhase::Down, 100, 50}, TouchEvent{TouchPhase::Move, 120, 60},
                                           TouchEvent{TouchPhase::Move, 799, 0}, TouchEvent{TouchPhase::Up, 799, 0}};
    EXPECT_EQ(Drain(), expected);
}

TEST_F(DisplaySdlPresenter, TouchesMapBackThroughTheScaling)
{
    struct Case {
        const char* name;
        int windowWidth, windowHeight;
        int x, y;  // in the window
        std::vector<InputEvent> expected;
    };
    // 1600 × 960 is twice 800 × 480, so window (200, 100) maps to (100, 50) and (1599, 959) halves
    // to (799.5, 479.5), which must land on (799, 479).
    const Case cases[] = {
        {"twice the size", 1600, 960, 200, 100, {TouchEvent{TouchPhase::Down, 100, 50}}},
        {"twice, far corner", 1600, 960, 1599, 959, {TouchEvent{TouchPhase::Down, 799, 479}}},
        // 1000 × 480 shows the picture unscaled between two bars 100 pixels wide.
        {"beside bars", 1000, 480, 500, 240, {TouchEvent{TouchPhase::Down, 400, 240}}},
        {"on a bar", 1000, 480, 50, 240, {}},
    };
    for (const Case& c : cases) {
        // Each case resizes, drops the resize events and releases the button afterwards, so the
        // next case starts with no finger down.
        SDL_SetWindowSize(m_window, c.windowWidth, c.windowHeight);
        Drain();
        PushButton(SDL_MOUSEBUTTONDOWN, c.x, c.y);
        EXPECT_EQ(Drain(), c.expected) << c.name;
        PushButton(SDL_MOUSEBUTTONUP, c.x, c.y);
        Drain();
    }
}

TEST_F(DisplaySdlPresenter, FingerLiftsWhenTheWindowLosesFocus)
{
    PushButton(SDL_MOUSEBUTTONDOWN, 10, 20);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(m_window);
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    PushButton(SDL_MOUSEBUTTONUP, 10, 20);
    // The focus loss comes between press and release, yet exactly one Up must appear, at the
    // finger's last place.
    const std::vector<InputEvent> expected{TouchEvent{TouchPhase::Down, 10, 20}, TouchEvent{TouchPhase::Up, 10, 20}};
    EXPECT_EQ(Drain(), expected);
}

TEST_F(DisplaySdlPresenter, KeysGoThroughTheKeyMap)
{
    PushKey(SDL_KEYDOWN, SDLK_m);
    PushKey(SDL_KEYDOWN, SDLK_m, true);  // the PC's auto-repeat
    PushKey(SDL_KEYUP, SDLK_m);
    PushKey(SDL_KEYDOWN, SDLK_F3);
    PushKey(SDL_KEYUP, SDLK_F3);
    PushKey(SDL_KEYDOWN, SDLK_r);
    PushKey(SDL_KEYUP, SDLK_r);
    PushKey(SDL_KEYDOWN, SDLK_LEFT);  // not a key of the unit
    PushKey(SDL_KEYUP, SDLK_LEFT);
    // The repeated M gives nothing. R's press sets reverse gear and its release gives no event,
    // and Left is unbound.
    const std::vector<InputEvent> expected{UnitEvent{0x2000, 0x790000}, UnitEvent{0x2000, 0x791000},
                                           KeyEvent{0x72, true}, KeyEvent{0x72, false},
                                           BoardEvent{BoardInput::ReverseGear, true}};
    EXPECT_EQ(Drain(), expected);
}

TEST_F(DisplaySdlPresenter, ClosingTheWindowIsAnEvent)
{
    SDL_Event e{};
    e.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    const std::vector<InputEvent> expected{QuitEvent{}};
    EXPECT_EQ(Drain(), expected);
}

TEST(DisplayHeadlessPresenter, ShowsNothingAndHearsNothing)
{
    HeadlessPresenter headless;
    Presenter& p = headless;
    const std::vector<uint16_t> frame(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0);
    const Rect all[] = {kScreenRect};
    p.Present(frame, all);
    EXPECT_EQ(p.PollInput(), std::nullopt);
}

}  // namespace
}  // namespace oz::display
