// The WM_COPYDATA exchange between the navigation program and the shell's window "TPEGSHELL":
// the navigation program's requests (the kind is the block's dwData) and the two replies,
// RES_TPEGINFO (20 bytes) and TPEGStatus (2 bytes), little-endian. Also the commands of
// M_TPEG_COMMAND. No window header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

enum class TpegRequest : uint32_t {
    Open = 0x10000,
    Close = 0x10001,
    ReqTpegInfo = 0x10002,
    ReqTpegStatus = 0x10003,
};

// The request a block's dwData names, or nothing for any other value. The block's data is
// never read.
std::optional<TpegRequest> DecodeTpegRequest(uint64_t dwData);

// dwData of the replies.
inline constexpr uint32_t RES_TPEGINFO = 0x8000;
inline constexpr uint32_t RES_TPEGSTATUS = 0x8001;
inline constexpr size_t kTpegInfoSize = 20;
inline constexpr size_t kTpegStatusSize = 2;

// The status reply's value.
enum class TpegStatus : int16_t {
    Weak = 0,    // on a TPEG channel, weak signal
    Good = 1,    // on a TPEG channel, good signal
    NoTpeg = 2,  // not on a TPEG channel
};

struct TpegInfo {
    int16_t values[4] = {100, 130, 1, 1};
};

std::array<std::byte, kTpegInfoSize> EncodeTpegInfo();
std::array<std::byte, kTpegStatusSize> EncodeTpegStatus(TpegStatus status);

// The replies as the navigation program receives them: nothing unless dwData names the reply,
// the block has at least its size and (for the status) the value is 0, 1 or 2.
std::optional<TpegInfo> DecodeTpegInfo(uint64_t dwData, std::span<const std::byte> block);
std::optional<TpegStatus> DecodeTpegStatus(uint64_t dwData, std::span<const std::byte> block);

// wParam of M_TPEG_COMMAND.
enum TpegCommand : int32_t {
    TPEG_COMMAND_START = 1,
    TPEG_COMMAND_END = 2,
    TPEG_COMMAND_SETCH = 3,
    TPEG_COMMAND_SCAN = 4,
    TPEG_COMMAND_TPEG_SETCH = 5,
};

// The rescan after a weak signal, shell and OzDMB alike: "OZDMB" "DMBAutoScan" counts ten
// minutes; a missing value counts 1, and the count is held to 1 .. 144 (below 1 the rescan would
// come at once for ever, above one day the period would overflow).
inline constexpr uint32_t kAutoScanUnitMs = 600000;
inline constexpr uint32_t AutoScanPeriodMs(std::optional<uint32_t> stored)
{
    const uint32_t count = stored.value_or(1);
    return (count < 1 ? 1 : count > 144 ? 144 : count) * kAutoScanUnitMs;
}
