#include "board_drivers.h"

#include "oz/base/types.h"

namespace oz::unitd {

namespace {

constexpr uint32_t kFmFrequency = 0xE2002404;
constexpr uint32_t kFmOff = 0xE2002408;
constexpr uint32_t kFmLevel = 0xE200240C;
constexpr uint32_t kLineRead = 0xE2002428;
constexpr uint32_t kLineOff = 0xE200242C;
constexpr uint32_t kLineOn = 0xE2002430;
constexpr uint32_t kBacklight = 0xE2002434;
constexpr uint32_t kOutputEnable = 0xE2002438;
constexpr uint32_t kBoardValueRead = 0xE2002440;
constexpr uint32_t kBoardValueWrite = 0xE2002444;
constexpr uint32_t kOutputEnable2 = 0xE2002448;
constexpr uint32_t kVideoSource1 = 0xE2002474;
constexpr uint32_t kVideoSource0 = 0xE2002478;

// The transmitter's band.
constexpr uint32_t kFmLowest = 87500;
constexpr uint32_t kFmHighest = 107900;

}  // namespace

std::optional<uint32_t> InputWord(std::span<const uint8_t> input, size_t index)
{
    if (input.size() < (index + 1) * 4) return std::nullopt;
    const uint8_t* p = input.data() + index * 4;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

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
    case kFmFrequency:
        if (!word || *word < kFmLowest || *word > kFmHighest) return Failure(ERROR_INVALID_PARAMETER);
        m_state.fmFrequency = *word;
        m_state.fmOn = 1;
        return done;
    case kFmOff:
        m_state.fmOn = 0;
        return done;
    case kFmLevel:
        if (!word) return Failure(ERROR_INVALID_PARAMETER);
        m_state.fmLevel = *word;
        return done;
    case kLineRead:
    case kBoardValueRead:
        // Query words are answered in place.
        if (!word || (call.code == kLineRead && *word > kMaxLine)) return Failure(ERROR_INVALID_PARAMETER);
        PutWord(call.input, 0, call.code == kLineRead ? m_state.Line(*word) : m_state.boardValue);
        return done;
    case kLineOff:
    case kLineOn:
        // The inputs follow the world, not the programs.
        if (!word || *word > kMaxLine) return Failure(ERROR_INVALID_PARAMETER);
        if (IsInputLine(*word)) return Failure(ERROR_ACCESS_DENIED);
        m_state.lines[*word] = call.code == kLineOn ? 1 : 0;
        return done;
    case kBacklight:
        if (!word || *word > 255) return Failure(ERROR_INVALID_PARAMETER);
        if (m_state.backlight != *word) ++m_state.pictureGeneration;
        m_state.backlight = *word;
        return done;
    case kOutputEnable:
        if (!word) return Failure(ERROR_INVALID_PARAMETER);
        m_state.outputEnable = *word;
        return done;
    case kOutputEnable2:
        if (!word) return Failure(ERROR_INVALID_PARAMETER);
        m_state.outputEnable2 = *word;
        return done;
    case kBoardValueWrite:
        if (!word) return Failure(ERROR_INVALID_PARAMETER);
        m_state.boardValue = *word & 0x3FF;
        return done;
    case kVideoSource0:
    case kVideoSource1:
        m_state.videoSource = call.code == kVideoSource1 ? 1 : 0;
        return done;
    default:
        return Failure(ERROR_INVALID_FUNCTION);
    }
}

}  // namespace oz::unitd
