/*
 * Shares one sealed memory file between unitd and client processes as the overlay's pixels: Share
 * hands out duplicate descriptors, Refresh copies the window's part into a private still copy only
 * when its bytes differ, and Plane points the compositor at that copy, so the compositor never
 * reads memory clients may be writing.
 */
#include "board_overlay.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "oz/unit/board_protocol.h"

namespace oz::unitd {

OverlayBuffer::OverlayBuffer() : m_size(unit::board::kOverlayBytes), m_still(unit::board::kOverlayBytes / 2, 0)
{
    m_fd.Reset(::memfd_create("oz-overlay", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    // Sealing against shrinking and growing keeps the size fixed, so no process can truncate the
    // file under another's mapping.
    if (!m_fd || ::ftruncate(m_fd.Get(), static_cast<off_t>(m_size)) != 0 ||
        ::fcntl(m_fd.Get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW) != 0) {
        throw std::runtime_error(std::string("overlay buffer: ") + std::strerror(errno));
    }
    void* memory = ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd.Get(), 0);
    if (memory == MAP_FAILED) throw std::runtime_error(std::string("overlay buffer: ") + std::strerror(errno));
    m_memory = static_cast<uint8_t*>(memory);
}

OverlayBuffer::~OverlayBuffer()
{
    if (m_memory) ::munmap(m_memory, m_size);
}

unit::UniqueFd OverlayBuffer::Share() const { return unit::UniqueFd(::fcntl(m_fd.Get(), F_DUPFD_CLOEXEC, 0)); }

bool OverlayBuffer::Refresh(const LayerWindow& window)
{
    if (window.Width() <= 0 || window.Height() <= 0) return false;
    // Two bytes per 16-bit pixel: a 720 by 100 window compares 144000 bytes; a window larger than
    // the memory is refused rather than read past its end.
    const size_t bytes = static_cast<size_t>(window.Width()) * static_cast<size_t>(window.Height()) * 2;
    if (bytes > m_size) return false;
    if (std::memcmp(m_still.data(), m_memory, bytes) == 0) return false;
    std::memcpy(m_still.data(), m_memory, bytes);
    return true;
}

display::OverlayPlane OverlayBuffer::Plane(const LayerWindow& window, bool enabled) const
{
    display::OverlayPlane plane;
    plane.enabled = enabled;
    // The layer is made for the second display's 720-pixel frame; the wider main screen shows it
    // centred across its width, at the rows it was placed.
    plane.rect = {(display::kScreenWidth - window.Width()) / 2, window.top, window.Width(), window.Height()};
    plane.pixels = m_still.data();
    plane.stride = window.Width();
    return plane;
}

}  // namespace oz::unitd
