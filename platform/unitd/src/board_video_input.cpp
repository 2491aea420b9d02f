#include "board_drivers.h"

#include "oz/base/types.h"

namespace oz::unitd {

namespace {

constexpr uint32_t kStatus = 0xE0032640;
constexpr uint32_t kStatusQuery = 0x88;
constexpr uint32_t kMode = 0xE0032624;
constexpr uint32_t kSignalBit = 0x8;

}  // namespace

DeviceAnswer VideoInputDriver::Control(DeviceCall& call)
{
    const auto word = InputWord(call.input, 0);
    switch (call.code) {
    case kStatus: {
        if (!word || *word != kStatusQuery || call.outputSize < 4) return Failure(ERROR_INVALID_PARAMETER);
        DeviceAnswer answer{true, 0, std::vector<uint8_t>(4)};
        PutWord(answer.output, 0, m_state.camera ? kSignalBit : 0);
        return answer;
    }
    case kMode:
        // 1 the AV input, 4 the rear camera; other modes are no input the board has.
        if (!word || (*word != 1 && *word != 4)) return Failure(ERROR_INVALID_PARAMETER);
        m_state.vipMode = *word;
        return {true, 0, {}};
    default:
        return Failure(ERROR_INVALID_FUNCTION);
    }
}

}  // namespace oz::unitd
