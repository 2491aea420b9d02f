// A window's surface: the memfd that unitd allocates, seals and hands to the window's owner,
// and unitd's own front copy of it, which only flushed rectangles reach. Composing reads the
// front copy, so a client drawing meanwhile never tears the picture.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "oz/display/compositor.h"
#include "oz/unit/unique_fd.h"

namespace oz::unitd {

class Surface {
public:
    // Sides beyond this are not backed: the window may be larger, the surface covers its top-left.
    static constexpr int kMaxSide = 4096;

    // RGB565, stride a multiple of 4 bytes; nothing with `error` set when the memory cannot be
    // had. Width and height must be 1..kMaxSide.
    static std::unique_ptr<Surface> Create(int width, int height, std::string& error);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Stride() const { return m_stride; }  // bytes
    size_t Bytes() const { return m_size; }
    // A descriptor of the memfd for the owner (sealed: it can draw, not resize).
    unit::UniqueFd Share() const;

    // Copies what the owner drew in `rect` (surface coordinates, clipped) into the front copy.
    void Take(const display::Rect& rect);
    // Keeps what an earlier surface showed where the two overlap, until the owner repaints.
    void Inherit(const Surface& earlier);
    display::Image565 Front() const;
    // The owner's pixels as they are now, not the front copy: for a picture that is read while
    // its owner waits for the answer.
    display::Image565 Shared() const;

private:
    Surface() = default;

    unit::UniqueFd m_fd;
    const uint8_t* m_pixels = nullptr;
    size_t m_size = 0;
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
    std::vector<uint16_t> m_front;
};

}  // namespace oz::unitd
