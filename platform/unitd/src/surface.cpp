/*
 * Makes a sealed memfd of RGB565 pixels for the owner to draw into, maps it read-only in unitd,
 * and keeps a separate front copy of width times height pixels with no padding. Take() copies
 * flushed rows from the shared mapping into the front copy, and Inherit() seeds the front copy
 * from an earlier surface.
 */
#include "surface.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace oz::unitd {

std::unique_ptr<Surface> Surface::Create(int width, int height, std::string& error)
{
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        error = "no surface of " + std::to_string(width) + " x " + std::to_string(height);
        return nullptr;
    }
    std::unique_ptr<Surface> s(new Surface());
    s->m_width = width;
    s->m_height = height;
    // Two bytes a pixel, rounded up to a multiple of 4: width 3 gives 6 bytes, rounded to 8, while
    // width 4096 gives 8192.
    s->m_stride = (width * 2 + 3) / 4 * 4;
    s->m_size = static_cast<size_t>(s->m_stride) * static_cast<size_t>(height);
    s->m_fd.Reset(::memfd_create("oz-surface", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!s->m_fd) {
        error = std::string("memfd_create: ") + std::strerror(errno);
        return nullptr;
    }
    // Sealed before anyone else has it: the owner can neither shrink it under unitd's mapping
    // nor grow it past what unitd knows.
    if (::ftruncate(s->m_fd.Get(), static_cast<off_t>(s->m_size)) != 0 ||
        ::fcntl(s->m_fd.Get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        error = std::string("cannot size and seal a surface: ") + std::strerror(errno);
        return nullptr;
    }
    // Mapped read-only, since unitd only copies out of the owner's pixels.
    void* map = ::mmap(nullptr, s->m_size, PROT_READ, MAP_SHARED, s->m_fd.Get(), 0);
    if (map == MAP_FAILED) {
        error = std::string("cannot map a surface: ") + std::strerror(errno);
        return nullptr;
    }
    s->m_pixels = static_cast<const uint8_t*>(map);
    try {
        // Starts all zero until Take() or Inherit() fills it.
        s->m_front.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    } catch (const std::bad_alloc&) {
        error = "no memory for a surface's front copy";
        return nullptr;
    }
    return s;
}

Surface::~Surface()
{
    if (m_pixels) ::munmap(const_cast<uint8_t*>(m_pixels), m_size);
}

unit::UniqueFd Surface::Share() const { return unit::UniqueFd(::fcntl(m_fd.Get(), F_DUPFD_CLOEXEC, 0)); }

void Surface::Take(const display::Rect& rect)
{
    // Clipped first, so a rectangle partly outside copies only its inside part, and one wholly
    // outside copies nothing.
    const display::Rect r = display::Intersect(rect, {0, 0, m_width, m_height});
    if (r.Empty()) return;
    const size_t rowBytes = static_cast<size_t>(r.width) * 2;
    for (int y = r.y; y < r.y + r.height; ++y) {
        const uint8_t* from =
            m_pixels + static_cast<size_t>(y) * static_cast<size_t>(m_stride) + static_cast<size_t>(r.x) * 2;
        // The source steps by the stride in bytes, the front copy by the width in pixels, since it
        // has no padding.
        std::memcpy(&m_front[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(r.x)], from,
                    rowBytes);
    }
}

void Surface::Inherit(const Surface& earlier)
{
    // Only the top-left overlap is copied; the rest keeps what it had.
    const int w = std::min(m_width, earlier.m_width);
    const int h = std::min(m_height, earlier.m_height);
    for (int y = 0; y < h; ++y) {
        std::copy_n(&earlier.m_front[static_cast<size_t>(y) * static_cast<size_t>(earlier.m_width)], w,
                    &m_front[static_cast<size_t>(y) * static_cast<size_t>(m_width)]);
    }
}

display::Image565 Surface::Front() const { return {m_front.data(), m_width, m_height, m_width}; }

display::Image565 Surface::Shared() const
{
    // The stride in pixels: it is a multiple of 4 bytes, so halving it is exact.
    return {reinterpret_cast<const uint16_t*>(m_pixels), m_width, m_height, m_stride / 2};
}

}  // namespace oz::unitd
