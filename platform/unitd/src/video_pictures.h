// The video plane (the display driver's layer 3) and the pictures of the video renderers in it.
// A connection that shows video gets a picture buffer of its own, which unitd allocates and
// seals, writes each picture there and says where it goes; unitd scales it into the plane while
// the connection waits, so the buffer needs no copy of its own. A later picture covers an
// earlier one where they overlap; what a connection hides, or leaves behind when it goes, turns
// black.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "oz/display/geometry.h"
#include "oz/unit/unique_fd.h"
#include "surface.h"

namespace oz::unitd {

class VideoPictures {
public:
    // Bytes that all picture buffers together may take (each is held twice, as surfaces are).
    static constexpr size_t kDefaultBudget = size_t{128} << 20;

    explicit VideoPictures(size_t budget = kDefaultBudget);

    // The plane: kScreenWidth × kScreenHeight pixels, rows packed, for as long as the object lives.
    const uint16_t* Plane() const { return m_plane.data(); }

    // Every call below adds the screen rectangles whose pixels it changed to `damage`.

    // A buffer of width × height pixels for the connection, in place of its last one. 0 with
    // the descriptor and the stride (bytes), or the error.
    uint32_t Open(uint64_t connection, int32_t width, int32_t height, unit::UniqueFd& fd, uint32_t& stride);
    // Scales the buffer's picture to `target` (screen coordinates, anywhere) and shows the part
    // that lies within `seen` (on the screen) in place of what the connection showed before;
    // `window` is where it is shown (0: the screen itself). 0, or the error, and then nothing
    // changes.
    uint32_t Show(uint64_t connection, uint32_t window, int64_t x, int64_t y, int32_t width, int32_t height,
                  const display::Rect& seen, std::vector<display::Rect>& damage);
    // The connection's picture leaves the plane; its buffer stays.
    void Hide(uint64_t connection, std::vector<display::Rect>& damage);
    // The connection is gone: its picture and its buffer.
    void Forget(uint64_t connection, std::vector<display::Rect>& damage);
    // The window is gone: the pictures shown in it leave the plane.
    void WindowGone(uint32_t window, std::vector<display::Rect>& damage);

private:
    struct Picture {
        std::unique_ptr<Surface> buffer;
        uint32_t window = 0;
        display::Rect shown;  // on the screen
    };

    void Clear(Picture& picture, std::vector<display::Rect>& damage);

    size_t m_budget;
    size_t m_bytes = 0;
    std::map<uint64_t, Picture> m_pictures;
    std::vector<uint16_t> m_plane;
};

}  // namespace oz::unitd
