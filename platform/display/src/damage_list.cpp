/*
 * DamageList::Add keeps a short list of screen rectangles that need redrawing. Each new rectangle
 * is cut to the screen and dropped if one already held contains it. It is merged with held
 * rectangles as long as merging costs no extra area. When more than kMaxRects rectangles pile up,
 * the list falls back to the whole screen.
 */
#include "oz/display/damage_list.h"

#include <algorithm>

namespace oz::display {

void DamageList::Add(const Rect& rect)
{
    Rect added = Intersect(rect, kScreenRect);
    if (added.Empty()) return;
    if (std::any_of(m_rects.begin(), m_rects.end(), [&](const Rect& r) { return r.Contains(added); })) return;

    // A join grows the rectangle, which may then hold or join others: repeat until nothing
    // changes.
    for (bool joined = true; joined;) {
        joined = false;
        for (auto it = m_rects.begin(); it != m_rects.end(); ++it) {
            const Rect box = Bounds(*it, added);
            // For example, 10×10 squares at (0,0) and (10,0) give a 20×10 box of 200, which is not
            // more than 100 + 100, so they join. A square at (20,0) instead gives 300 and stays
            // apart.
            if (box.Area() <= it->Area() + added.Area()) {
                added = box;
                m_rects.erase(it);
                joined = true;
                break;
            }
        }
    }
    std::erase_if(m_rects, [&](const Rect& r) { return added.Contains(r); });
    m_rects.push_back(added);

    if (m_rects.size() > kMaxRects) {
        m_rects.clear();
        m_rects.push_back(kScreenRect);
    }
}

}  // namespace oz::display
