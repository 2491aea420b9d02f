/*
 * Checks a surface descriptor and its geometry, maps it shared for reading and writing, and hands
 * out a gdi::Surface view of the pixels. A successful mapping owns the descriptor and unmaps the
 * pixels when destroyed.
 */
#include "surface_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

namespace oz::user {

std::unique_ptr<SurfaceMapping> SurfaceMapping::Map(unit::UniqueFd fd, int width, int height, int stride)
{
    // Two bytes per pixel and a stride that is a multiple of 4: width 101 needs at least 202
    // bytes, so 204.
    if (!fd || width < 0 || height < 0 || stride < width * 2 || stride % 4 != 0) return nullptr;
    const size_t size = static_cast<size_t>(stride) * static_cast<size_t>(height);
    struct stat info {};
    // The file must hold stride × height bytes; for example 204 × 10 = 2040.
    if (::fstat(fd.Get(), &info) != 0 || static_cast<size_t>(info.st_size) < size) return nullptr;
    // A surface that could still shrink would fault us when unitd (or anyone) cut it short.
    const int seals = ::fcntl(fd.Get(), F_GET_SEALS);
    if (seals < 0 || !(seals & F_SEAL_SHRINK)) return nullptr;

    auto mapping = std::make_unique<SurfaceMapping>();
    mapping->m_width = width;
    mapping->m_height = height;
    mapping->m_stride = stride;
    // A zero size (height 0) skips mmap, and View then returns an empty Surface.
    if (size > 0) {
        void* pixels = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.Get(), 0);
        if (pixels == MAP_FAILED) return nullptr;
        mapping->m_pixels = pixels;
        mapping->m_size = size;
    }
    mapping->m_fd = std::move(fd);
    return mapping;
}

SurfaceMapping::~SurfaceMapping()
{
    if (m_pixels) ::munmap(m_pixels, m_size);
}

gdi::Surface SurfaceMapping::View() const
{
    if (!m_pixels) return gdi::Surface{};
    return gdi::Surface{static_cast<std::byte*>(m_pixels), m_width, m_height, m_stride};
}

}  // namespace oz::user
