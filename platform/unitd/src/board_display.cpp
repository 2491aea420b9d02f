#include <array>
#include <cstdlib>
#include <utility>

#include "board_drivers.h"
#include "oz/base/types.h"
#include "oz/unit/board_protocol.h"

namespace oz::unitd {

namespace {

constexpr uint32_t kSpare = 0xE0042914;
constexpr uint32_t kCursorFirst = 0xE0042920;
constexpr uint32_t kEnable = 0xE0042934;
constexpr uint32_t kDual = 0xE004294C;
constexpr uint32_t kCursorSecond = 0xE0042954;
constexpr uint32_t kPlace = 0xE0042990;

constexpr size_t kLayerBlockWords = 12;
constexpr size_t kPlaceBlockWords = 9;
// The overlay's own number, handed out in word 8 of the creation's answer and given back when
// it is placed.
constexpr uint32_t kOverlayId = 1;
constexpr int32_t kMaxSide = 800;

}  // namespace

DeviceAnswer DisplayDriver::Control(DeviceCall& call)
{
    DisplayState& display = m_state.display;
    const DeviceAnswer done{true, 0, {}};
    switch (call.code) {
    case kEnable: {
        const auto layer = InputWord(call.input, 0);
        const auto on = InputWord(call.input, 1);
        const auto path = InputWord(call.input, 2);
        if (!layer || !on || !path || *layer >= display.enables.size() || *path < 1 || *path > 2) {
            return Failure(ERROR_INVALID_PARAMETER);
        }
        bool& enable = display.enables[*layer][*path - 1];
        if (enable != (*on != 0)) ++m_state.pictureGeneration;
        enable = *on != 0;
        return done;
    }
    case kDual: {
        const auto on = InputWord(call.input, 2);
        if (!on) return Failure(ERROR_INVALID_PARAMETER);
        display.dual = *on;
        return done;
    }
    case kCursorFirst:
    case kCursorSecond: {
        const auto last = InputWord(call.input, 3);
        if (!last) return Failure(ERROR_INVALID_PARAMETER);
        display.cursorTrans = *last;
        return done;
    }
    case kSpare: {
        const auto a = InputWord(call.input, 0);
        const auto b = InputWord(call.input, 1);
        if (!a || !b) return Failure(ERROR_INVALID_PARAMETER);
        display.spare[0] = *a;
        display.spare[1] = *b;
        return done;
    }
    case unit::board::kEscapeLayerCreate:
        return CreateLayer(call);
    case kPlace:
        return PlaceLayer(call);
    case unit::board::kEscapeLayerBuffer:
        // The address is the caller's own mapping: the caller's side writes it.
        if (call.outputSize < 4) return Failure(ERROR_INSUFFICIENT_BUFFER);
        return {true, 0, std::vector<uint8_t>(call.outputSize)};
    default:
        return Failure(ERROR_INVALID_FUNCTION);
    }
}

DeviceAnswer DisplayDriver::CreateLayer(const DeviceCall& call)
{
    const auto width = InputWord(call.input, 6);
    const auto height = InputWord(call.input, 7);
    if (!width || !height || call.outputSize < kLayerBlockWords * 4) return Failure(ERROR_INVALID_PARAMETER);
    const auto w = static_cast<int32_t>(*width);
    const auto h = static_cast<int32_t>(*height);
    // Corners given the wrong way round still name a window of that size.
    const int32_t side = std::abs(w);
    const int32_t rows = std::abs(h);
    if (side == 0 || rows == 0 || side > kMaxSide || rows > kMaxSide ||
        static_cast<uint32_t>(side * rows * 2) > unit::board::kOverlayBytes) {
        return Failure(ERROR_INVALID_PARAMETER);
    }
    m_state.display.pendingWidth = side;
    m_state.display.pendingHeight = rows;
    DeviceAnswer answer{true, 0, std::vector<uint8_t>(kLayerBlockWords * 4)};
    PutWord(answer.output, 8, kOverlayId);
    return answer;
}

DeviceAnswer DisplayDriver::PlaceLayer(const DeviceCall& call)
{
    std::array<int32_t, kPlaceBlockWords> words{};
    for (size_t i = 0; i < kPlaceBlockWords; ++i) {
        const auto word = InputWord(call.input, i);
        if (!word) return Failure(ERROR_INVALID_PARAMETER);
        words[i] = static_cast<int32_t>(*word);
    }
    DisplayState& display = m_state.display;
    LayerWindow window{words[3], words[4], words[5], words[6]};
    if (static_cast<uint32_t>(words[1]) != kOverlayId || display.pendingWidth == 0 ||
        std::abs(window.Width()) != display.pendingWidth || std::abs(window.Height()) != display.pendingHeight) {
        return Failure(ERROR_INVALID_PARAMETER);
    }
    if (window.left > window.right) std::swap(window.left, window.right);
    if (window.top > window.bottom) std::swap(window.top, window.bottom);
    if (!display.placed || display.placed->left != window.left || display.placed->top != window.top ||
        display.placed->right != window.right || display.placed->bottom != window.bottom) {
        ++m_state.pictureGeneration;
    }
    display.placed = window;
    return {true, 0, {}};
}

}  // namespace oz::unitd
