// The file manager's open request.
#include "OpenFileRequest.h"

namespace {

// The caller checks the size first: DecodeOpenFileRequest's 524-byte minimum covers every index up
// to 259.
uint16_t Unit(std::span<const std::byte> block, size_t index)
{
    return static_cast<uint16_t>(std::to_integer<unsigned>(block[2 * index]) |
                                 std::to_integer<unsigned>(block[2 * index + 1]) << 8);
}

}  // namespace

std::optional<OpenFileRequest> DecodeOpenFileRequest(std::span<const std::byte> block)
{
    if (block.size() < kOpenFileRequestSize) return std::nullopt;
    OpenFileRequest request;
    size_t length = 0;
    while (length < kOpenFilePathUnits && Unit(block, length) != 0) ++length;
    // A count of 260 means none of the 260 units was zero.
    if (length == kOpenFilePathUnits) return std::nullopt;
    request.path.resize(length);
    for (size_t i = 0; i < length; ++i) request.path[i] = static_cast<char16_t>(Unit(block, i));
    uint32_t id = 0;
    // Bytes 520 to 523, low byte first. The cast keeps the bit pattern, so FF FF FF FF gives -1.
    // The id is not checked against IsOpenFileTarget here.
    for (size_t i = 0; i < 4; ++i) id |= std::to_integer<uint32_t>(block[kOpenFileAppIdOffset + i]) << (8 * i);
    request.appId = static_cast<AppId>(id);
    return request;
}

std::vector<std::byte> EncodeOpenFileRequest(std::u16string_view path, AppId appId)
{
    // At most 259 units, so unit 259 and everything after the path stay zero from the zero-filled
    // vector and end the path.
    if (path.size() >= kOpenFilePathUnits) return {};
    std::vector<std::byte> block(kOpenFileRequestSize);
    for (size_t i = 0; i < path.size(); ++i) {
        block[2 * i] = static_cast<std::byte>(path[i] & 0xFF);
        block[2 * i + 1] = static_cast<std::byte>(path[i] >> 8);
    }
    const auto id = static_cast<uint32_t>(appId);
    for (size_t i = 0; i < 4; ++i) block[kOpenFileAppIdOffset + i] = static_cast<std::byte>(id >> (8 * i));
    return block;
}
