#include "video_pictures.h"

#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "oz/unit/board_protocol.h"
#include "oz/unit/window_protocol.h"
#include "scene.h"
#include "server_log.h"

namespace oz::unitd {

namespace {

using display::kScreenHeight;
using display::kScreenWidth;

struct ImageUnref {
    void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using ImagePtr = std::unique_ptr<pixman_image_t, ImageUnref>;

// Pictures up to full HD are widened for scaling (8 MB at most beside the buffers' budget);
// larger ones, rare and never live, take the slow path instead.
constexpr size_t kMostWidenedPixels = size_t{1920} * 1088;

ImagePtr Wrap(pixman_format_code_t format, int width, int height, void* pixels, int strideBytes)
{
    return ImagePtr(pixman_image_create_bits(format, width, height, static_cast<uint32_t*>(pixels), strideBytes));
}

}  // namespace

// Bilinear scaling of `from` to a width × height picture whose origin lies at (x, y) on the
// screen; only `area` (on the screen, inside that picture) is written, every pixel of it. False
// when pixman could not take the pictures, and nothing is written.
//
// pixman smooths RGB565 only on its generic path, about ten times as slow as its SIMD one for
// 32-bit pixels, and a television picture is scaled fifteen times a second. So a scaled picture
// is widened to 32 bits, smoothed there and narrowed again: the generic path does the same
// widening, filtering and narrowing per pixel, so every pixel comes out as it did.
bool VideoPictures::ScaleInto(const display::Image565& from, int64_t x, int64_t y, int32_t width, int32_t height,
                              const display::Rect& area)
{
    // pixman only reads a source of the SRC operator.
    ImagePtr source = Wrap(PIXMAN_r5g6b5, from.width, from.height, const_cast<uint16_t*>(from.pixels), from.stride * 2);
    ImagePtr plane = Wrap(PIXMAN_r5g6b5, kScreenWidth, kScreenHeight, m_plane.data(), kScreenWidth * 2);
    if (!source || !plane) return false;
    // The area lies inside the picture, which is at most kMaxVideoTargetSide wide: the offsets fit.
    const auto fromX = static_cast<int32_t>(area.x - x);
    const auto fromY = static_cast<int32_t>(area.y - y);
    const auto smooth = [&](pixman_image_t* image, pixman_image_t* target, int32_t targetX, int32_t targetY) {
        pixman_transform_t scale;
        pixman_transform_init_scale(&scale, pixman_double_to_fixed(static_cast<double>(from.width) / width),
                                    pixman_double_to_fixed(static_cast<double>(from.height) / height));
        pixman_image_set_transform(image, &scale);
        pixman_image_set_filter(image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        // The edges of the picture repeat its last pixels rather than fading into nothing.
        pixman_image_set_repeat(image, PIXMAN_REPEAT_PAD);
        pixman_image_composite32(PIXMAN_OP_SRC, image, nullptr, target, fromX, fromY, 0, 0, targetX, targetY,
                                 area.width, area.height);
    };
    const size_t pixels = static_cast<size_t>(from.width) * static_cast<size_t>(from.height);
    if (width == from.width && height == from.height) {
        // Nothing to smooth: a plain copy.
        pixman_image_composite32(PIXMAN_OP_SRC, source.get(), nullptr, plane.get(), fromX, fromY, 0, 0, area.x, area.y,
                                 area.width, area.height);
        return true;
    }
    if (pixels > kMostWidenedPixels) {
        smooth(source.get(), plane.get(), area.x, area.y);
        return true;
    }
    m_wide.resize(pixels);
    m_smoothed.resize(static_cast<size_t>(area.width) * static_cast<size_t>(area.height));
    ImagePtr wide = Wrap(PIXMAN_x8r8g8b8, from.width, from.height, m_wide.data(), from.width * 4);
    ImagePtr smoothed = Wrap(PIXMAN_x8r8g8b8, area.width, area.height, m_smoothed.data(), area.width * 4);
    if (!wide || !smoothed) return false;
    pixman_image_composite32(PIXMAN_OP_SRC, source.get(), nullptr, wide.get(), 0, 0, 0, 0, 0, 0, from.width,
                             from.height);
    smooth(wide.get(), smoothed.get(), 0, 0);
    pixman_image_composite32(PIXMAN_OP_SRC, smoothed.get(), nullptr, plane.get(), 0, 0, 0, 0, area.x, area.y,
                             area.width, area.height);
    return true;
}

VideoPictures::VideoPictures(size_t budget)
    : m_budget(budget), m_share(std::min(budget, kShare)), m_plane(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0)
{}

uint32_t VideoPictures::Open(uint64_t connection, uint32_t pid, int32_t width, int32_t height, unit::UniqueFd& fd,
                             uint32_t& stride)
{
    using unit::board::kMaxVideoPictureSide;
    if (width < 1 || height < 1 || width > kMaxVideoPictureSide || height > kMaxVideoPictureSide) {
        return unit::kErrorInvalidParameter;
    }
    Picture& picture = m_pictures[connection];
    picture.pid = pid;
    const size_t old = picture.buffer ? picture.buffer->Bytes() * 2 : 0;
    const size_t bytes = static_cast<size_t>((width * 2 + 3) / 4 * 4) * static_cast<size_t>(height) * 2;
    // The connection's last buffer is its process's too.
    const auto paid = m_bytesOf.find(pid);
    std::string error;
    std::unique_ptr<Surface> buffer;
    if (m_bytes - old + bytes > m_budget) {
        error = "the plane's memory is used up";
    } else if ((paid == m_bytesOf.end() ? 0 : paid->second) - old + bytes > m_share) {
        error = "its program's share of the plane's memory is used up";
    } else {
        buffer = Surface::Create(width, height, error);
    }
    unit::UniqueFd shared = buffer ? buffer->Share() : unit::UniqueFd();
    if (!shared) {
        // Said once until a picture is had again: a refused renderer asks again and again.
        if (!picture.refused) {
            LogLine("no video picture of " + std::to_string(width) + " x " + std::to_string(height) + " for pid " +
                    std::to_string(pid) + ": " + (error.empty() ? "it cannot be shared" : error));
        }
        picture.refused = true;
        return unit::kErrorNotEnoughMemory;
    }
    picture.refused = false;
    m_bytes = m_bytes - old + bytes;
    Count(pid, old, bytes);
    picture.buffer = std::move(buffer);
    stride = static_cast<uint32_t>(picture.buffer->Stride());
    fd = std::move(shared);
    return 0;
}

uint32_t VideoPictures::Show(uint64_t connection, uint32_t window, int64_t x, int64_t y, int32_t width, int32_t height,
                             const display::Rect& seen, uint64_t unitMs, const Describe& describe,
                             std::vector<display::Rect>& damage)
{
    using unit::board::kMaxVideoTargetSide;
    const auto it = m_pictures.find(connection);
    if (it == m_pictures.end() || !it->second.buffer) return unit::kErrorInvalidParameter;
    if (width < 1 || height < 1 || width > kMaxVideoTargetSide || height > kMaxVideoTargetSide) {
        return unit::kErrorInvalidParameter;
    }
    Picture& picture = it->second;
    const bool samePlace = picture.window == window && picture.x == x && picture.y == y && picture.width == width &&
                           picture.height == height;
    const display::Rect shown =
        display::Intersect(OnScreen(x, y, width, height), display::Intersect(seen, display::kScreenRect));
    // The next picture of a video at the same place covers every pixel of the last: nothing to
    // clear first.
    if (!samePlace || shown != picture.shown) Clear(picture, !samePlace, damage);
    picture.window = window;
    picture.x = x;
    picture.y = y;
    picture.width = width;
    picture.height = height;
    picture.shown = shown;
    if (picture.shown.Empty()) {
        // Behind a hidden window nothing is on the plane: seen again, it is a new placement.
        End(picture);
        return 0;
    }
    if (!ScaleInto(picture.buffer->Shared(), x, y, width, height, picture.shown)) Blacken(picture.shown);
    damage.push_back(picture.shown);
    Placement* placement = Current(picture);
    if (!placement) {
        if (m_placements.size() >= kPlacementsKept) {
            // Those on the plane stay, however old: at most one a connection.
            const auto ended =
                std::find_if(m_placements.begin(), m_placements.end(), [](const Placement& p) { return !p.showing; });
            if (ended != m_placements.end()) m_placements.erase(ended);
        }
        Placement& p = m_placements.emplace_back();
        p.id = picture.placement = ++m_lastPlacement;
        p.connection = connection;
        p.window = window;
        p.x = x;
        p.y = y;
        p.width = width;
        p.height = height;
        p.unitMs = unitMs;
        p.realUs = static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
        p.showing = true;
        if (describe) describe(p);
        placement = &p;
    }
    placement->shown = picture.shown;
    return 0;
}

VideoPictures::Placement* VideoPictures::Current(const Picture& picture)
{
    if (picture.placement == 0) return nullptr;
    for (auto it = m_placements.rbegin(); it != m_placements.rend(); ++it) {
        if (it->id == picture.placement) return &*it;
    }
    return nullptr;
}

void VideoPictures::End(Picture& picture)
{
    if (Placement* p = Current(picture)) p->showing = false;
    picture.placement = 0;
}

void VideoPictures::Clear(Picture& picture, bool ends, std::vector<display::Rect>& damage)
{
    if (ends) End(picture);
    const display::Rect r = picture.shown;
    picture.shown = {};
    if (r.Empty()) return;
    Blacken(r);
    damage.push_back(r);
}

void VideoPictures::Blacken(const display::Rect& r)
{
    for (int row = r.y; row < r.y + r.height; ++row) {
        std::fill_n(m_plane.begin() + static_cast<std::ptrdiff_t>(row) * kScreenWidth + r.x, r.width, uint16_t{0});
    }
}

void VideoPictures::Count(uint32_t pid, size_t gone, size_t added)
{
    size_t& paid = m_bytesOf[pid];
    paid = paid - gone + added;
    if (paid == 0) m_bytesOf.erase(pid);
}

void VideoPictures::Hide(uint64_t connection, std::vector<display::Rect>& damage)
{
    if (const auto it = m_pictures.find(connection); it != m_pictures.end()) Clear(it->second, true, damage);
}

void VideoPictures::Forget(uint64_t connection, std::vector<display::Rect>& damage)
{
    const auto it = m_pictures.find(connection);
    if (it == m_pictures.end()) return;
    Clear(it->second, true, damage);
    if (it->second.buffer) {
        const size_t bytes = it->second.buffer->Bytes() * 2;
        m_bytes -= bytes;
        Count(it->second.pid, bytes, 0);
    }
    m_pictures.erase(it);
    if (m_pictures.empty()) {
        m_wide = {};
        m_smoothed = {};
    }
}

void VideoPictures::WindowGone(uint32_t window, std::vector<display::Rect>& damage)
{
    for (auto& [connection, picture] : m_pictures) {
        if (picture.window == window && window != 0) Clear(picture, true, damage);
    }
}

}  // namespace oz::unitd
