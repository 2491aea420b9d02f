// An owning pixman region for the window layer's invalid areas and visible areas.
#pragma once

#include <pixman.h>

#include <vector>

#include "oz/base/types.h"

namespace oz::user {

// Owns one pixman_region32_t for its whole life; copies and moves duplicate the boxes, so two
// Regions never share storage.
class Region {
public:
    // Starts empty; the move constructor delegates here so that m_region is initialised before
    // copying into it.
    Region() { pixman_region32_init(&m_region); }
    explicit Region(const RECT& r);
    Region(const Region& other);
    Region& operator=(const Region& other);
    Region(Region&& other) noexcept;
    Region& operator=(Region&& other) noexcept;
    ~Region() { pixman_region32_fini(&m_region); }

    static Region FromRects(const std::vector<RECT>& rects);

    pixman_region32_t* Get() { return &m_region; }
    const pixman_region32_t* Get() const { return &m_region; }

    void Clear();
    void Unite(const Region& other);
    void Unite(const RECT& r);
    void Intersect(const Region& other);
    void Intersect(const RECT& r);
    void Subtract(const Region& other);
    void Subtract(const RECT& r);
    void Translate(int dx, int dy);

    bool Empty() const;
    bool Contains(int x, int y) const;
    RECT Bounds() const;
    std::vector<RECT> Rects() const;

private:
    // Lets const members and copy sources pass m_region to pixman calls whose parameter is not
    // const; the calls made with it here only read it.
    pixman_region32_t* Mut() const { return const_cast<pixman_region32_t*>(&m_region); }
    pixman_region32_t m_region;
};

}  // namespace oz::user
