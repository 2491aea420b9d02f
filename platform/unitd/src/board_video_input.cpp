#include "board_drivers.h"

#include "oz/base/types.h"
#include "oz/unit/board_protocol.h"

namespace oz::unitd {

namespace {

namespace b = unit::board;

}  // namespace

DeviceAnswer VideoInputDriver::Control(DeviceCall& call)
{
    const auto word = InputWord(call.input, 0);
    switch (call.code) {
    case b::kVipStatus: {
        if (!word || *word != b::kVipStatusQuery || call.outputSize < 4) return Failure(ERROR_INVALID_PARAMETER);
        DeviceAnswer answer{true, 0, std::vector<uint8_t>(4)};
        PutWord(answer.output, 0, m_state.camera ? b::kVipSignal : 0);
        return answer;
    }
    case b::kVipMode:
        // 1 the AV input, 4 the rear camera; other modes are no input the board has.
        if (!word || (*word != 1 && *word != 4)) return Failure(ERROR_INVALID_PARAMETER);
        m_state.vipMode = *word;
        return {true, 0, {}};
    default: return Failure(ERROR_INVALID_FUNCTION);
    }
}

}  // namespace oz::unitd
