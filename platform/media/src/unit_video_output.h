// The picture of one video renderer on the unit: its video window (renderer_window.h) and its
// pictures in unitd's video plane. Each picture is written into a buffer unitd shares with the
// renderer and shown with one request, answered once the plane holds it. The renderer keeps a
// connection of its own, so that the plane lets go of its picture when it ends or its process dies.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>

#include "oz/media/outputs.h"
#include "oz/unit/client.h"
#include "renderer_window.h"

namespace oz::media {

// Where a picture of the source's size goes inside `area`: all of it, or with aspect mode 1 the
// largest centred rectangle of the source's shape (black bars fill the rest).
RECT FitPicture(const RECT& area, int sourceWidth, int sourceHeight, INT aspectMode);

class UnitVideoOutput final : public VideoOutput {
public:
    UnitVideoOutput();
    ~UnitVideoOutput() override;
    UnitVideoOutput(const UnitVideoOutput&) = delete;
    UnitVideoOutput& operator=(const UnitVideoOutput&) = delete;

    // Returns once the plane holds the picture (or the unit could not take it).
    void ShowFrame(const VideoFrame& frame) override;
    void Place(const VideoPlacement& placement) override;
    // The picture leaves the plane until the next one.
    void Stopped() override;
    // Returns once the board has logged the call.
    void Report(uint32_t code, std::span<const int32_t> args) override;

private:
    struct Buffer {
        unit::UniqueFd fd;
        std::byte* pixels = nullptr;
        size_t size = 0;
        int width = 0;
        int height = 0;
        int stride = 0;  // bytes
    };

    // Everything below runs under m_lock.
    bool Connected();
    // A unit that failed a request is asked again only after a pause.
    void Lost();
    bool FitBuffer(int width, int height);
    void ReleaseBuffer();
    // Shows the buffer's picture where the placement says, or hides it when it is not to be seen.
    void Present();
    void Hide();

    RendererWindow m_window;  // used only by the thread that places the picture
    std::mutex m_lock;
    unit::UnitConnection m_connection;
    std::chrono::steady_clock::time_point m_retryAt{};
    Buffer m_buffer;
    int m_refusedWidth = 0;  // a size the unit took no buffer for
    int m_refusedHeight = 0;
    std::chrono::steady_clock::time_point m_refusedUntil{};  // when it is asked for again
    PictureArea m_area;
    bool m_destinationSet = false;
    RECT m_destination{0, 0, 0, 0};
    INT m_aspectMode = 0;
    bool m_live = false;   // a picture came since the graph last stopped
    bool m_shown = false;  // the plane holds one of ours
};

}  // namespace oz::media
