/*
 * Shows the composed RGB565 frame in a resizable SDL window, and turns SDL's mouse, keyboard and
 * window events into the unit's touch, key and quit events. The constructor builds, in this order
 * and inside one State, the video subsystem, the window, the renderer and a streaming texture the
 * size of the screen, then clears the texture to black. Present copies only the changed rectangles
 * of a full frame into the texture and redraws the window. PollInput drains SDL's queue until one
 * event maps. State also remembers whether the simulated finger is down and where it last was, so
 * touches stay paired and inside the screen.
 */
#include "oz/display/sdl_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "oz/display/key_map.h"

namespace oz::display {

namespace {

[[noreturn]] void Fail(const char* what)
{
    // SDL_GetError is read here, right after the failing call, so the message carries SDL's reason
    // for that failure.
    throw std::runtime_error(std::string("SDL presentation: ") + what + ": " + SDL_GetError());
}

// Holds SDL's video subsystem for as long as the presenter lives; SDL counts the holders, so the
// sound side of unitd may hold SDL too.
class VideoSubsystem {
public:
    // SDL_InitSubSystem and SDL_QuitSubSystem are paired one to one, so each holder must quit
    // exactly once.
    VideoSubsystem()
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) Fail("cannot start video");
    }
    ~VideoSubsystem() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
    // Copying would make two objects quit the subsystem for one init, so copies are forbidden.
    VideoSubsystem(const VideoSubsystem&) = delete;
    VideoSubsystem& operator=(const VideoSubsystem&) = delete;
};

struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct TextureDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};

// The cast makes the product size_t before multiplying; for the 800 × 480 screen this is 384000
// pixels.
constexpr std::size_t kFramePixels = static_cast<std::size_t>(kScreenWidth) * kScreenHeight;

}  // namespace

struct SdlPresenter::State {
    // Declared in the order of creation, so they are destroyed in reverse.
    VideoSubsystem video;
    // Each handle is destroyed by its SDL destroy function, so a constructor that throws halfway
    // still frees what it has made.
    std::unique_ptr<SDL_Window, WindowDeleter> window;
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer;
    std::unique_ptr<SDL_Texture, TextureDeleter> texture;
    // True between a left-button Down and its Up. It keeps a second Down or a stray Move or Up
    // from being reported.
    bool fingerDown = false;
    // The last reported touch position, always inside the screen. It is reused to lift the finger
    // on focus loss and to drop motion that does not move it.
    int lastX = 0;
    int lastY = 0;

    void Redraw()
    {
        // Clearing to black first paints the bars around a picture that is scaled into a window of
        // another shape. The nullptr rectangles then stretch the whole texture over the logical
        // picture.
        SDL_SetRenderDrawColor(renderer.get(), 0, 0, 0, 255);
        SDL_RenderClear(renderer.get());
        SDL_RenderCopy(renderer.get(), texture.get(), nullptr, nullptr);
        SDL_RenderPresent(renderer.get());
    }

    std::optional<InputEvent> Touch(TouchPhase phase, int x, int y)
    {
        // A release or drag outside the picture is pulled onto its nearest edge, e.g. (850, 500)
        // becomes (799, 479).
        lastX = std::clamp(x, 0, kScreenWidth - 1);
        lastY = std::clamp(y, 0, kScreenHeight - 1);
        return TouchEvent{phase, lastX, lastY};
    }

    // SDL has already mapped mouse positions from the window into the logical 800 × 480 picture
    // (SDL_RenderSetLogicalSize does that); positions on the bars around a scaled picture fall
    // outside it.
    std::optional<InputEvent> Map(const SDL_Event& e)
    {
        switch (e.type) {
        case SDL_QUIT: return QuitEvent{};
        case SDL_WINDOWEVENT:
            // SDL does not keep the window's contents, so an exposed or resized window is
            // repainted from the texture.
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) Redraw();
            // A finger cannot stay on a screen that is no longer looked at; lift it where it was.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && fingerDown) {
                fingerDown = false;
                return TouchEvent{TouchPhase::Up, lastX, lastY};
            }
            return std::nullopt;
        case SDL_MOUSEBUTTONDOWN:
            // Only a left click inside the picture starts a touch; clicks on the bars and extra
            // presses while the finger is down are ignored.
            if (e.button.button != SDL_BUTTON_LEFT || fingerDown || !kScreenRect.Contains(e.button.x, e.button.y))
                return std::nullopt;
            fingerDown = true;
            return Touch(TouchPhase::Down, e.button.x, e.button.y);
        case SDL_MOUSEMOTION: {
            if (!fingerDown) return std::nullopt;
            const int x = std::clamp(e.motion.x, 0, kScreenWidth - 1);
            const int y = std::clamp(e.motion.y, 0, kScreenHeight - 1);
            // Comparison happens after clamping: with lastX at 790, motion to x 900 reports a Move
            // at 799, and further motion to 950 clamps to 799 again and is dropped.
            if (x == lastX && y == lastY) return std::nullopt;
            return Touch(TouchPhase::Move, x, y);
        }
        case SDL_MOUSEBUTTONUP:
            // An Up needs no position check, so releasing outside the picture still ends the
            // touch, at the clamped point.
            if (e.button.button != SDL_BUTTON_LEFT || !fingerDown) return std::nullopt;
            fingerDown = false;
            return Touch(TouchPhase::Up, e.button.x, e.button.y);
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // The unit's buttons do not repeat by themselves; whoever needs repetition times it.
            if (e.key.repeat) return std::nullopt;
            // Keys without an entry in the key map produce no event.
            const KeyMapAction* action = FindKeyAction(e.key.keysym.sym);
            if (!action) return std::nullopt;
            return Translate(*action, e.type == SDL_KEYDOWN);
        }
        default: return std::nullopt;
        }
    }
};

SdlPresenter::SdlPresenter() : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    // The window opens at the screen's own size but may be resized; the logical size set below
    // keeps the picture at 800 × 480 inside it.
    s.window.reset(SDL_CreateWindow("unit", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kScreenWidth,
                                    kScreenHeight, SDL_WINDOW_RESIZABLE));
    if (!s.window) Fail("cannot open the window");
    s.renderer.reset(SDL_CreateRenderer(s.window.get(), -1, 0));
    if (!s.renderer) Fail("cannot create a renderer");
    if (SDL_RenderSetLogicalSize(s.renderer.get(), kScreenWidth, kScreenHeight) != 0) Fail("cannot scale the picture");
    s.texture.reset(SDL_CreateTexture(s.renderer.get(), SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                      kScreenWidth, kScreenHeight));
    if (!s.texture) Fail("cannot create the screen texture");
    // The pitch is kScreenWidth * 2 bytes, since each RGB565 pixel is two bytes. The first Redraw
    // and any later partial Present therefore start from a known black picture.
    const std::vector<uint16_t> black(kFramePixels, 0);
    if (SDL_UpdateTexture(s.texture.get(), nullptr, black.data(), kScreenWidth * 2) != 0)
        Fail("cannot clear the screen texture");
    s.Redraw();
}

SdlPresenter::~SdlPresenter() = default;

void SdlPresenter::Present(std::span<const uint16_t> frame, std::span<const Rect> changed)
{
    // A frame of any other size would make the row arithmetic below read outside the span, so it
    // is refused before anything is copied.
    if (frame.size() != kFramePixels)
        throw std::invalid_argument("SDL presentation: a frame of " + std::to_string(frame.size()) +
                                    " pixels is not the screen's " + std::to_string(kFramePixels));
    for (const Rect& r : changed) {
        // Changed rectangles may reach past the screen; only their on-screen part is copied, and
        // wholly off-screen ones are skipped.
        const Rect part = Intersect(r, kScreenRect);
        if (part.Empty()) continue;
        const SDL_Rect area{part.x, part.y, part.width, part.height};
        // The source starts at the part's top-left pixel inside the full frame, e.g. part (10, 20)
        // begins 20 * 800 + 10 = 16010 pixels in, with a pitch of one full screen row.
        if (SDL_UpdateTexture(m_state->texture.get(), &area,
                              frame.data() + static_cast<std::size_t>(part.y) * kScreenWidth + part.x,
                              kScreenWidth * 2) != 0)
            Fail("cannot update the screen texture");
    }
    // The whole window is redrawn even when nothing changed, since rendering always presents the
    // complete texture.
    m_state->Redraw();
}

std::optional<InputEvent> SdlPresenter::PollInput()
{
    SDL_Event e;
    // Events that map to nothing are consumed and skipped. At most one event is returned per call,
    // and the rest stay queued for the next call.
    while (SDL_PollEvent(&e))
        if (auto event = m_state->Map(e)) return event;
    return std::nullopt;
}

void SdlPresenter::ShowStatus(std::string_view text)
{
    // Empty text restores the plain title.
    const std::string title = text.empty() ? std::string("unit") : "unit: " + std::string(text);
    SDL_SetWindowTitle(m_state->window.get(), title.c_str());
}

}  // namespace oz::display
