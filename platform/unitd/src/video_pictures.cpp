#include "video_pictures.h"

#include <pixman.h>

#include <algorithm>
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

// Bilinear scaling of `from` to a width × height picture whose origin lies at (x, y) on the
// screen; only `area` (on the screen, inside that picture) is written.
void ScaleInto(uint16_t* plane, const display::Image565& from, int64_t x, int64_t y, int32_t width, int32_t height,
               const display::Rect& area)
{
    // pixman only reads a source of the SRC operator.
    ImagePtr source(pixman_image_create_bits(PIXMAN_r5g6b5, from.width, from.height,
                                             reinterpret_cast<uint32_t*>(const_cast<uint16_t*>(from.pixels)),
                                             from.stride * 2));
    ImagePtr target(pixman_image_create_bits(PIXMAN_r5g6b5, kScreenWidth, kScreenHeight,
                                             reinterpret_cast<uint32_t*>(plane), kScreenWidth * 2));
    if (!source || !target) return;
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(static_cast<double>(from.width) / width),
                                pixman_double_to_fixed(static_cast<double>(from.height) / height));
    pixman_image_set_transform(source.get(), &scale);
    pixman_image_set_filter(source.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
    // The edges of the picture repeat its last pixels rather than fading into nothing.
    pixman_image_set_repeat(source.get(), PIXMAN_REPEAT_PAD);
    // The area lies inside the picture, which is at most kMaxVideoTargetSide wide: the offsets fit.
    pixman_image_composite32(PIXMAN_OP_SRC, source.get(), nullptr, target.get(), static_cast<int32_t>(area.x - x),
                             static_cast<int32_t>(area.y - y), 0, 0, area.x, area.y, area.width, area.height);
}

}  // namespace

VideoPictures::VideoPictures(size_t budget)
    : m_budget(budget), m_plane(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0)
{
}

uint32_t VideoPictures::Open(uint64_t connection, int32_t width, int32_t height, unit::UniqueFd& fd, uint32_t& stride)
{
    using unit::board::kMaxVideoPictureSide;
    if (width < 1 || height < 1 || width > kMaxVideoPictureSide || height > kMaxVideoPictureSide) {
        return unit::kErrorInvalidParameter;
    }
    Picture& picture = m_pictures[connection];
    const size_t old = picture.buffer ? picture.buffer->Bytes() * 2 : 0;
    const size_t bytes = static_cast<size_t>((width * 2 + 3) / 4 * 4) * static_cast<size_t>(height) * 2;
    if (m_bytes - old + bytes > m_budget) return unit::kErrorNotEnoughMemory;
    std::string error;
    auto buffer = Surface::Create(width, height, error);
    if (!buffer) {
        LogLine("no video picture buffer: " + error);
        return unit::kErrorNotEnoughMemory;
    }
    unit::UniqueFd shared = buffer->Share();
    if (!shared) return unit::kErrorNotEnoughMemory;
    m_bytes = m_bytes - old + bytes;
    picture.buffer = std::move(buffer);
    stride = static_cast<uint32_t>(picture.buffer->Stride());
    fd = std::move(shared);
    return 0;
}

uint32_t VideoPictures::Show(uint64_t connection, uint32_t window, int64_t x, int64_t y, int32_t width, int32_t height,
                             const display::Rect& seen, std::vector<display::Rect>& damage)
{
    using unit::board::kMaxVideoTargetSide;
    const auto it = m_pictures.find(connection);
    if (it == m_pictures.end() || !it->second.buffer) return unit::kErrorInvalidParameter;
    if (width < 1 || height < 1 || width > kMaxVideoTargetSide || height > kMaxVideoTargetSide) {
        return unit::kErrorInvalidParameter;
    }
    Picture& picture = it->second;
    Clear(picture, damage);
    picture.window = window;
    picture.shown = display::Intersect(OnScreen(x, y, width, height), display::Intersect(seen, display::kScreenRect));
    if (picture.shown.Empty()) return 0;
    ScaleInto(m_plane.data(), picture.buffer->Shared(), x, y, width, height, picture.shown);
    damage.push_back(picture.shown);
    return 0;
}

void VideoPictures::Clear(Picture& picture, std::vector<display::Rect>& damage)
{
    const display::Rect r = picture.shown;
    picture.shown = {};
    if (r.Empty()) return;
    for (int row = r.y; row < r.y + r.height; ++row) {
        std::fill_n(m_plane.begin() + static_cast<std::ptrdiff_t>(row) * kScreenWidth + r.x, r.width, uint16_t{0});
    }
    damage.push_back(r);
}

void VideoPictures::Hide(uint64_t connection, std::vector<display::Rect>& damage)
{
    if (const auto it = m_pictures.find(connection); it != m_pictures.end()) Clear(it->second, damage);
}

void VideoPictures::Forget(uint64_t connection, std::vector<display::Rect>& damage)
{
    const auto it = m_pictures.find(connection);
    if (it == m_pictures.end()) return;
    Clear(it->second, damage);
    if (it->second.buffer) m_bytes -= it->second.buffer->Bytes() * 2;
    m_pictures.erase(it);
}

void VideoPictures::WindowGone(uint32_t window, std::vector<display::Rect>& damage)
{
    for (auto& [connection, picture] : m_pictures) {
        if (picture.window == window && window != 0) Clear(picture, damage);
    }
}

}  // namespace oz::unitd
