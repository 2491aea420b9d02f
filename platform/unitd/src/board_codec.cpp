#include "board_drivers.h"

#include "oz/base/types.h"

namespace oz::unitd {

namespace {

constexpr uint32_t kCodecCommand = 0xF0002004;
constexpr uint32_t kRegisterLow = 0xF000200C;   // registers 4 and 5
constexpr uint32_t kRegisterHigh = 0xF0002010;  // registers 7 and 9
constexpr uint32_t kI2sMode = 0xF0002014;
constexpr uint32_t kMute = 0xF0002018;
constexpr uint32_t kEqualizer = 0xF0002050;
constexpr uint32_t kRemoteEnable = 0xE3002404;

constexpr uint32_t kEqualizerPresets = 12;

}  // namespace

DeviceAnswer CodecDriver::Control(DeviceCall& call)
{
    const auto first = InputWord(call.input, 0);
    const auto second = InputWord(call.input, 1);
    CodecState& codec = m_state.codec;
    const DeviceAnswer done{true, 0, {}};
    switch (call.code) {
    case kCodecCommand:
        ++codec.commands;
        return done;
    case kRegisterLow:
    case kRegisterHigh: {
        if (!first || !second || *second > 0xFFFF) return Failure(ERROR_INVALID_PARAMETER);
        uint32_t* reg = nullptr;
        if (call.code == kRegisterLow) {
            reg = *first == 4 ? &codec.reg4 : *first == 5 ? &codec.reg5 : nullptr;
        } else {
            reg = *first == 7 ? &codec.reg7 : *first == 9 ? &codec.reg9 : nullptr;
        }
        if (!reg) return Failure(ERROR_INVALID_PARAMETER);
        *reg = *second;
        return done;
    }
    case kI2sMode:
        if (!first) return Failure(ERROR_INVALID_PARAMETER);
        codec.mode = *first;
        return done;
    case kMute:
        if (!first) return Failure(ERROR_INVALID_PARAMETER);
        codec.mute = *first ? 1 : 0;
        return done;
    case kEqualizer:
        // The mixer applies the preset's bands; the codec keeps which one was asked for.
        if (!first || !second || *second >= kEqualizerPresets) return Failure(ERROR_INVALID_PARAMETER);
        codec.eqFirst = *first;
        codec.eqPreset = *second;
        ++codec.eqRequests;
        return done;
    default:
        return Failure(ERROR_INVALID_FUNCTION);
    }
}

DeviceAnswer RemoteSwitchDriver::Control(DeviceCall& call)
{
    if (call.code != kRemoteEnable) return Failure(ERROR_INVALID_FUNCTION);
    const auto word = InputWord(call.input, 0);
    if (!word) return Failure(ERROR_INVALID_PARAMETER);
    m_state.remoteEnable = *word;
    return {true, 0, {}};
}

}  // namespace oz::unitd
