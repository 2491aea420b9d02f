/*
 * Handles the board-lines device's control codes: the FM transmitter, the general lines, the
 * backlight, the two output enables, a masked board value and the video source, all kept in the
 * shared BoardState. Arguments arrive as little-endian 32-bit words read by InputWord, and read
 * codes answer by writing back into the same input buffer with PutWord. Each code either changes
 * state and answers done, or fails with an error code and leaves state unchanged.
 */
#include "board_drivers.h"

#include "oz/base/types.h"
#include "oz/unit/board_protocol.h"

namespace oz::unitd {

namespace {

namespace b = unit::board;

// The transmitter's band.
constexpr uint32_t kFmLowest = 87500;
// In kHz, like BoardState::fmFrequency. A request outside 87500 to 107900 inclusive is refused.
constexpr uint32_t kFmHighest = 107900;

}  // namespace

// Reads word number index as four little-endian bytes; the bytes 10 27 00 00 at index 0 give
// 0x2710, which is 10000. It yields nothing when fewer than (index+1)*4 bytes arrived, so a short
// input becomes an invalid parameter and is never read past its end.
std::optional<uint32_t> InputWord(std::span<const uint8_t> input, size_t index)
{
    if (input.size() < (index + 1) * 4) return std::nullopt;
    const uint8_t* p = input.data() + index * 4;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Writes value little-endian at word number index. A buffer too small to hold it is left
// unchanged, and no error is reported.
void PutWord(std::span<uint8_t> bytes, size_t index, uint32_t value)
{
    if (bytes.size() < (index + 1) * 4) return;
    for (size_t i = 0; i < 4; ++i) bytes[index * 4 + i] = static_cast<uint8_t>(value >> (8 * i));
}

DeviceAnswer BoardLinesDriver::Control(DeviceCall& call)
{
    const auto word = InputWord(call.input, 0);
    const DeviceAnswer done{true, 0, {}};
    switch (call.code) {
    case b::kFmFrequency:
        // Setting a frequency also turns the transmitter on. kFmOff keeps the stored frequency.
        if (!word || *word < kFmLowest || *word > kFmHighest) return Failure(ERROR_INVALID_PARAMETER);
        m_state.fmFrequency = *word;
        m_state.fmOn = 1;
        return done;
    case b::kFmOff: m_state.fmOn = 0; return done;
    case b::kFmLevel:
        if (!word) return Failure(ERROR_INVALID_PARAMETER);
        m_state.fmLevel = *word;
        return done;
    case b::kLineRead:
    case b::kBoardValueRead:
        // Query words are answered in place.
        if (!word || (call.code == b::kLineRead && *word > kMaxLine)) return Failure(ERROR_INVALID_PARAMETER);
        PutWord(call.input, 0, call.code == b::kLineRead ? m_state.Line(*word) : m_state.boardValue);
        return done;
    case b::kLineOff:
    case b::kLineOn:
        // The inputs follow the world, not the programs.
        if (!word || *word > kMaxLine) return Failure(ERROR_INVALID_PARAMETER);
        if (IsInputLine(*word)) return Failure(ERROR_ACCESS_DENIED);
        m_state.lines[*word] = call.code == b::kLineOn ? 1 : 0;
        return done;
    case b::kBacklight:
        if (!word || *word > 255) return Failure(ERROR_INVALID_PARAMETER);
        // The picture generation moves only on a real change, so writing the same brightness again
        // does not mark the picture changed.
        if (m_state.backlight != *word) ++m_state.pictureGeneration;
        m_state.backlight = *word;
        return done;
    case b::kOutputEnable:
        if (!word) return Failure(ERROR_INVALID_PARAMETER);
        m_state.outputEnable = *word;
        return done;
    case b::kOutputEnable2:
        if (!word) return Failure(ERROR_INVALID_PARAMETER);
        m_state.outputEnable2 = *word;
        return done;
    case b::kBoardValueWrite:
        if (!word) return Failure(ERROR_INVALID_PARAMETER);
        // Only the bits in kBoardValueMask are kept; any other bits are dropped without an error.
        m_state.boardValue = *word & b::kBoardValueMask;
        return done;
    case b::kVideoSource0:
    case b::kVideoSource1: m_state.videoSource = call.code == b::kVideoSource1 ? 1 : 0; return done;
    default: return Failure(ERROR_INVALID_FUNCTION);
    }
}

}  // namespace oz::unitd
