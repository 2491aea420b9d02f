// A window surface that unitd allocated: an RGB565 memfd, sealed against shrinking and growing,
// mapped shared into this process.
#pragma once

#include <cstddef>
#include <memory>

#include "oz/gdi/surface.h"
#include "oz/unit/unique_fd.h"

namespace oz::user {

class SurfaceMapping {
public:
    // Null when the descriptor is not a memfd of at least stride × height bytes, or the geometry
    // does not make sense: a bad surface is refused, never trusted.
    static std::unique_ptr<SurfaceMapping> Map(unit::UniqueFd fd, int width, int height, int stride);
    SurfaceMapping() = default;
    ~SurfaceMapping();
    SurfaceMapping(const SurfaceMapping&) = delete;
    SurfaceMapping& operator=(const SurfaceMapping&) = delete;

    gdi::Surface View() const;
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    unit::UniqueFd m_fd;
    void* m_pixels = nullptr;
    size_t m_size = 0;
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
};

}  // namespace oz::user
