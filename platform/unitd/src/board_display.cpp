/*
 * Handles the display driver's escape codes over the shared BoardState. Simple escapes copy input
 * words into the display state. Overlay layers take two steps: CreateLayer records the requested
 * size as pending and answers with the overlay's id, and PlaceLayer then accepts a rectangle only
 * when it names that id and matches the pending size. Changes that alter the picture bump
 * pictureGeneration: an enable flipping or the placement moving. Repeating the same request leaves
 * the counter alone.
 */
#include <array>
#include <utility>

#include "board_drivers.h"
#include "oz/base/types.h"
#include "oz/display/geometry.h"
#include "oz/unit/board_protocol.h"

namespace oz::unitd {

namespace {

// The creation's answer block is this many 32-bit words, so an output room under 48 bytes is
// refused.
constexpr size_t kLayerBlockWords = 12;
// Placement reads input words 0..8. Word 1 is the overlay id and words 3..6 are the two corners.
constexpr size_t kPlaceBlockWords = 9;
// The overlay's own number, handed out in word 8 of the creation's answer and given back when
// it is placed.
constexpr uint32_t kOverlayId = 1;
static_assert(int64_t{display::kScreenWidth} * display::kScreenHeight * 2 <= unit::board::kOverlayBytes,
              "the overlay buffer holds a window of any size the screen has room for");

// A side as the programs give it: the difference of two corners, either way round. The words are
// signed 32-bit values, so their differences need 64 bits.
int64_t Side(uint32_t from, uint32_t to)
{
    // Example: from 0 and to 0xFFFFFF9C (-100 as int32) give 100. From 0x80000000 to 0x7FFFFFFF
    // gives 2^32 - 1, which would overflow 32 bits.
    const int64_t side = int64_t{static_cast<int32_t>(to)} - int64_t{static_cast<int32_t>(from)};
    return side < 0 ? -side : side;
}

bool FitsTheScreen(int64_t width, int64_t height)
{
    // A zero side is refused as well as one wider or taller than the screen.
    return width > 0 && height > 0 && width <= display::kScreenWidth && height <= display::kScreenHeight;
}

}  // namespace

DeviceAnswer DisplayDriver::Control(DeviceCall& call)
{
    DisplayState& display = m_state.display;
    const DeviceAnswer done{true, 0, {}};
    switch (call.code) {
    case unit::board::kEscapeEnable: {
        const auto layer = InputWord(call.input, 0);
        const auto on = InputWord(call.input, 1);
        const auto path = InputWord(call.input, 2);
        // The layer indexes the enables table, and the path, 1 or 2, is stored at index path - 1.
        if (!layer || !on || !path || *layer >= display.enables.size() || *path < 1 || *path > 2) {
            return Failure(ERROR_INVALID_PARAMETER);
        }
        bool& enable = display.enables[*layer][*path - 1];
        // The generation moves only when the flag actually flips.
        if (enable != (*on != 0)) ++m_state.pictureGeneration;
        enable = *on != 0;
        return done;
    }
    case unit::board::kEscapeDual: {
        // This escape reads only word 2; words 0 and 1 may hold anything.
        const auto on = InputWord(call.input, 2);
        if (!on) return Failure(ERROR_INVALID_PARAMETER);
        display.dual = *on;
        return done;
    }
    case unit::board::kEscapeCursorFirst:
    case unit::board::kEscapeCursorSecond: {
        // Only word 3 is read, and it is the same for both cursor codes.
        const auto last = InputWord(call.input, 3);
        if (!last) return Failure(ERROR_INVALID_PARAMETER);
        display.cursorTrans = *last;
        return done;
    }
    case unit::board::kEscapeSpare: {
        const auto a = InputWord(call.input, 0);
        const auto b = InputWord(call.input, 1);
        if (!a || !b) return Failure(ERROR_INVALID_PARAMETER);
        display.spare[0] = *a;
        display.spare[1] = *b;
        return done;
    }
    case unit::board::kEscapeLayerCreate: return CreateLayer(call);
    case unit::board::kEscapeLayerPlace: return PlaceLayer(call);
    case unit::board::kEscapeLayerBuffer:
        // The address is the caller's own mapping: the caller's side writes it.
        if (call.outputSize < 4) return Failure(ERROR_INSUFFICIENT_BUFFER);
        // The answer is outputSize zero bytes that the caller's side fills.
        return {true, 0, std::vector<uint8_t>(call.outputSize)};
    default: return Failure(ERROR_INVALID_FUNCTION);
    }
}

DeviceAnswer DisplayDriver::CreateLayer(const DeviceCall& call)
{
    const auto width = InputWord(call.input, 6);
    const auto height = InputWord(call.input, 7);
    if (!width || !height || call.outputSize < kLayerBlockWords * 4) return Failure(ERROR_INVALID_PARAMETER);
    // Corners given the wrong way round still name a window of that size.
    const int64_t side = Side(0, *width);
    const int64_t rows = Side(0, *height);
    if (!FitsTheScreen(side, rows)) return Failure(ERROR_INVALID_PARAMETER);
    m_state.display.pendingWidth = static_cast<int32_t>(side);
    m_state.display.pendingHeight = static_cast<int32_t>(rows);
    // Every word of the block is zero except word 8.
    DeviceAnswer answer{true, 0, std::vector<uint8_t>(kLayerBlockWords * 4)};
    PutWord(answer.output, 8, kOverlayId);
    return answer;
}

DeviceAnswer DisplayDriver::PlaceLayer(const DeviceCall& call)
{
    std::array<uint32_t, kPlaceBlockWords> words{};
    for (size_t i = 0; i < kPlaceBlockWords; ++i) {
        const auto word = InputWord(call.input, i);
        if (!word) return Failure(ERROR_INVALID_PARAMETER);
        words[i] = *word;
    }
    DisplayState& display = m_state.display;
    // A pendingWidth of 0 means no layer was created. The corners must differ by exactly the
    // created size, in either order.
    if (words[1] != kOverlayId || display.pendingWidth == 0 || Side(words[3], words[5]) != display.pendingWidth ||
        Side(words[4], words[6]) != display.pendingHeight) {
        return Failure(ERROR_INVALID_PARAMETER);
    }
    LayerWindow window{static_cast<int32_t>(words[3]), static_cast<int32_t>(words[4]), static_cast<int32_t>(words[5]),
                       static_cast<int32_t>(words[6])};
    // Ordering the corners lets the same rectangle given either way round compare equal below.
    if (window.left > window.right) std::swap(window.left, window.right);
    if (window.top > window.bottom) std::swap(window.top, window.bottom);
    if (!display.placed || display.placed->left != window.left || display.placed->top != window.top ||
        display.placed->right != window.right || display.placed->bottom != window.bottom) {
        // A rectangle placed again unchanged leaves the generation alone. The pending size is not
        // cleared, so a later placement moves the same overlay.
        ++m_state.pictureGeneration;
    }
    display.placed = window;
    return {true, 0, {}};
}

}  // namespace oz::unitd
