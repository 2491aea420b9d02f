// The video window of a renderer whose program named an owner: a child of the owner at the video
// window's place, painted in the colour key so that the video plane shows through it, which
// posts the taps and keys it gets on to the message drain. It belongs to the thread that first
// placed it there, as the program's thread that owns the owner.
#pragma once

#include "oz/base/types.h"
#include "oz/media/outputs.h"

namespace oz::media {

// Where the picture's rectangles are measured: a window's client area (the renderer's window),
// or the screen when `window` is null.
struct PictureArea {
    HWND window = nullptr;
    RECT bounds{0, 0, 0, 0};  // the area itself, in its own coordinates
    bool visible = false;
};

class RendererWindow {
public:
    RendererWindow() = default;
    // Ends the window: at once on its own thread, else by asking that thread.
    ~RendererWindow();
    RendererWindow(const RendererWindow&) = delete;
    RendererWindow& operator=(const RendererWindow&) = delete;

    // Makes, moves, shows, hides or ends the window as the placement says, and tells where the
    // picture goes now.
    PictureArea Follow(const VideoPlacement& placement);

    HWND Handle() const { return m_window; }

private:
    void End();

    HWND m_window = nullptr;
    HWND m_owner = nullptr;
    DWORD m_thread = 0;
    RECT m_rect{0, 0, 0, 0};
    bool m_visible = false;
    LONG m_style = 0;
};

}  // namespace oz::media
