/*
 * Turns the window tree into compositor layers by a depth-first walk. Top-level windows, and each
 * window's children, are visited in reverse of their list order. A window's pixels are its
 * on-screen rectangle, cut to its own region when it has one, then to its parent's final shape. A
 * window with a surface adds one layer, whose region rectangles are relative to its origin and
 * stored in the SceneLayers deque that the layer refers to. A window without a surface adds no
 * layer but still clips its children.
 */
#include "scene.h"

#include <pixman.h>

#include <algorithm>

namespace oz::unitd {

// Edges are clamped in 64 bits before narrowing to int. For example, x -10 with width 30 gives
// left 0 and width 20. A rectangle with no area on screen gives the empty rectangle.
display::Rect OnScreen(int64_t x, int64_t y, int64_t width, int64_t height)
{
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(x + width, display::kScreenWidth);
    const int64_t bottom = std::min<int64_t>(y + height, display::kScreenHeight);
    if (right <= left || bottom <= top) return {};
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
            static_cast<int>(bottom - top)};
}

namespace {

// A set of screen pixels. Everything put in is already on the screen, so pixman's 32-bit
// boxes never overflow.
class Shape {
public:
    Shape() { pixman_region32_init(&m_region); }
    Shape(const Shape& other) : Shape() { pixman_region32_copy(&m_region, &other.m_region); }
    Shape& operator=(const Shape&) = delete;
    ~Shape() { pixman_region32_fini(&m_region); }

    // All at once: added one by one, n rectangles cost n² (a region of thousands, a frame of seconds).
    void AddAll(const std::vector<display::Rect>& rects)
    {
        std::vector<pixman_box32_t> boxes;
        boxes.reserve(rects.size());
        for (const auto& r : rects) {
            if (!r.Empty()) boxes.push_back({r.x, r.y, r.x + r.width, r.y + r.height});
        }
        pixman_region32_t all;
        pixman_region32_init_rects(&all, boxes.data(), static_cast<int>(boxes.size()));
        pixman_region32_union(&m_region, &m_region, &all);
        pixman_region32_fini(&all);
    }
    void Add(const display::Rect& r)
    {
        if (!r.Empty())
            pixman_region32_union_rect(&m_region, &m_region, r.x, r.y, static_cast<unsigned>(r.width),
                                       static_cast<unsigned>(r.height));
    }
    void Intersect(const Shape& other) { pixman_region32_intersect(&m_region, &m_region, &other.m_region); }
    bool Empty() const { return !pixman_region32_not_empty(const_cast<pixman_region32_t*>(&m_region)); }
    // The rectangles, moved by (dx, dy).
    std::vector<display::Rect> Rects(int dx, int dy) const
    {
        int count = 0;
        const pixman_box32_t* boxes = pixman_region32_rectangles(const_cast<pixman_region32_t*>(&m_region), &count);
        std::vector<display::Rect> rects;
        rects.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            rects.push_back({boxes[i].x1 + dx, boxes[i].y1 + dy, boxes[i].x2 - boxes[i].x1, boxes[i].y2 - boxes[i].y1});
        }
        return rects;
    }

private:
    pixman_region32_t m_region;
};

void Visit(const WindowRegistry& windows, const Window& w, const Shape* clip, SceneLayers& out)
{
    if (!w.Visible()) return;
    const Point64 origin = windows.ScreenOrigin(w);
    const display::Rect onScreen = OnScreen(origin.x, origin.y, w.rect.width, w.rect.height);
    if (onScreen.Empty()) return;  // and so is everything inside it
    Shape shape;
    // Region rectangles are relative to the window's origin. Each is clipped to the screen, and
    // their union is then cut to the window's own rectangle, so a region never paints outside the
    // window.
    if (w.hasRegion) {
        Shape whole;
        whole.Add(onScreen);
        std::vector<display::Rect> region;
        region.reserve(w.region.size());
        for (const auto& r : w.region) region.push_back(OnScreen(origin.x + r.x, origin.y + r.y, r.width, r.height));
        shape.AddAll(region);
        shape.Intersect(whole);
    } else {
        shape.Add(onScreen);
    }
    // The clip is the parent's final shape, so a child keeps only what each of its ancestors
    // leaves visible.
    if (clip) shape.Intersect(*clip);
    if (shape.Empty()) return;
    if (w.surface) {
        // The window meets the screen, so its origin lies within an int's reach of it.
        const int x = static_cast<int>(origin.x);
        const int y = static_cast<int>(origin.y);
        // The shift by -x, -y makes the rectangles relative to the layer's origin. A deque keeps
        // earlier vectors in place as more are pushed, so the region of each earlier layer still
        // points at live data.
        out.regions.push_back(shape.Rects(-x, -y));
        display::WindowLayer layer;
        layer.rect = {x, y, w.rect.width, w.rect.height};
        layer.image = w.surface->Front();
        layer.region = out.regions.back();
        out.layers.push_back(layer);
    }
    // Children are visited after their parent's layer is pushed, with its shape as their clip, so
    // they composite above it.
    for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) {
        if (const Window* child = windows.Find(*it)) Visit(windows, *child, &shape, out);
    }
}

}  // namespace

void BuildLayers(const WindowRegistry& windows, SceneLayers& out)
{
    // Both are cleared together because the layers point into the regions.
    out.layers.clear();
    out.regions.clear();
    const auto& top = windows.TopLevels();
    for (auto it = top.rbegin(); it != top.rend(); ++it) {
        if (const Window* w = windows.Find(*it)) Visit(windows, *w, nullptr, out);
    }
}

}  // namespace oz::unitd
