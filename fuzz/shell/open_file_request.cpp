// Fuzz target: the WM_COPYDATA block of an open request as the shell receives it.
#include <cstdlib>

#include "OpenFileRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span block(reinterpret_cast<const std::byte*>(data), size);
    const auto request = DecodeOpenFileRequest(block);
    if (!request) return 0;
    // What is accepted is a path that fits its field, and it travels unchanged.
    if (request->path.size() >= kOpenFilePathUnits || request->path.find(u'\0') != std::u16string::npos) std::abort();
    const auto again = DecodeOpenFileRequest(EncodeOpenFileRequest(request->path, request->appId));
    if (!again || again->path != request->path || again->appId != request->appId) std::abort();
    return 0;
}
