// The parts of the screen that must be composed again, kept as a short list of rectangles.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "oz/display/geometry.h"

namespace oz::display {

class DamageList {
public:
    // Past this many separate rectangles the whole screen counts as damaged: composing it once
    // is cheaper than walking a long list.
    static constexpr std::size_t kMaxRects = 32;

    // Clipped to the screen; a rectangle inside one already listed adds nothing, listed ones
    // inside it are dropped, and it is joined with a listed one when their bounding box is no
    // larger than the two areas together (so joining never costs more than composing both).
    void Add(const Rect& rect);
    void AddScreen() { Add(kScreenRect); }
    void Clear() { m_rects.clear(); }

    bool Empty() const { return m_rects.empty(); }
    // Rectangles on the screen, not empty; they may overlap.
    std::span<const Rect> Rects() const { return m_rects; }

private:
    std::vector<Rect> m_rects;
};

}  // namespace oz::display
