// Fuzz target: a WM_COPYDATA block between the navigation program and "TPEGSHELL": the first
// 8 bytes are dwData, the rest the data, read as a request and as either reply.
#include <cstdlib>
#include <cstring>

#include "TpegRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint64_t dwData = 0;
    const size_t skip = size < sizeof dwData ? size : sizeof dwData;
    if (skip) std::memcpy(&dwData, data, skip);
    const std::span block(reinterpret_cast<const std::byte*>(data) + skip, size - skip);

    if (const auto request = DecodeTpegRequest(dwData)) {
        if (static_cast<uint64_t>(*request) != dwData) std::abort();
    }
    if (const auto info = DecodeTpegInfo(dwData, block)) {
        if (block.size() < kTpegInfoSize) std::abort();
    }
    if (const auto status = DecodeTpegStatus(dwData, block)) {
        if (DecodeTpegStatus(RES_TPEGSTATUS, EncodeTpegStatus(*status)) != status) std::abort();
    }
    return 0;
}
