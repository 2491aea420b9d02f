/*
 * Two drivers over the shared BoardState. The codec driver reads one or two little-endian input
 * words per control code into the codec fields, and the remote switch driver stores one word. A
 * missing word gives ERROR_INVALID_PARAMETER and an unknown code ERROR_INVALID_FUNCTION; success
 * returns no output.
 */
#include "board_drivers.h"

#include "oz/base/types.h"
#include "oz/unit/board_protocol.h"

namespace oz::unitd {

namespace {

namespace b = unit::board;

}  // namespace

DeviceAnswer CodecDriver::Control(DeviceCall& call)
{
    const auto first = InputWord(call.input, 0);
    const auto second = InputWord(call.input, 1);
    CodecState& codec = m_state.codec;
    const DeviceAnswer done{true, 0, {}};
    switch (call.code) {
    case b::kCodecCommand: ++codec.commands; return done;
    case b::kCodecRegisterLow:
    case b::kCodecRegisterHigh: {
        // A register write takes a register number and a value that fits 16 bits. The low code
        // reaches only registers 4 and 5, the high code only 7 and 9, so a value of 0x10000 or
        // register 6 fails.
        if (!first || !second || *second > 0xFFFF) return Failure(ERROR_INVALID_PARAMETER);
        uint32_t* reg = nullptr;
        if (call.code == b::kCodecRegisterLow) {
            reg = *first == 4 ? &codec.reg4 : *first == 5 ? &codec.reg5 : nullptr;
        } else {
            reg = *first == 7 ? &codec.reg7 : *first == 9 ? &codec.reg9 : nullptr;
        }
        if (!reg) return Failure(ERROR_INVALID_PARAMETER);
        *reg = *second;
        return done;
    }
    case b::kCodecI2sMode:
        if (!first) return Failure(ERROR_INVALID_PARAMETER);
        codec.mode = *first;
        return done;
    case b::kCodecMute:
        if (!first) return Failure(ERROR_INVALID_PARAMETER);
        // Any nonzero word mutes; the state keeps only 0 or 1.
        codec.mute = *first ? 1 : 0;
        return done;
    case b::kCodecEqualizer:
        // The mixer applies the preset's bands; the codec keeps which one was asked for.
        if (!first || !second || *second >= b::kEqPresets) return Failure(ERROR_INVALID_PARAMETER);
        codec.eqFirst = *first;
        codec.eqPreset = *second;
        // The counter moves on every request, even a repeat of the same preset. The mixer compares
        // it to tell that stored values must be read again.
        ++codec.eqRequests;
        return done;
    default: return Failure(ERROR_INVALID_FUNCTION);
    }
}

DeviceAnswer RemoteSwitchDriver::Control(DeviceCall& call)
{
    // This driver has a single control code; every other code is refused.
    if (call.code != b::kRemoteEnable) return Failure(ERROR_INVALID_FUNCTION);
    const auto word = InputWord(call.input, 0);
    if (!word) return Failure(ERROR_INVALID_PARAMETER);
    m_state.remoteEnable = *word;
    return {true, 0, {}};
}

}  // namespace oz::unitd
