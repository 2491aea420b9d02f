// OpenFileRequest, the WM_COPYDATA block with which the file manager asks the shell to open a
// file in a program: 520 bytes of UTF-16 path, zero-terminated within 260 units, then the
// target AppId as a 32-bit little-endian number. No window header.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "AppVocabulary.h"

inline constexpr size_t kOpenFileRequestSize = 524;
inline constexpr size_t kOpenFilePathUnits = 260;  // terminator included
inline constexpr size_t kOpenFileAppIdOffset = 520;

struct OpenFileRequest {
    std::u16string path;  // without the terminator
    AppId appId = 0;
};

// The request in a received block, or nothing when the block is shorter than 524 bytes or its
// path has no terminator within 260 units. Bytes past 524 are not read.
std::optional<OpenFileRequest> DecodeOpenFileRequest(std::span<const std::byte> block);

// The 524-byte block for a path of at most 259 units (the rest zero); empty when longer.
std::vector<std::byte> EncodeOpenFileRequest(std::u16string_view path, AppId appId);

// The programs a file can be opened in: 3 OzAudio, 4 OzVideo, 5 OzPhoto, 9 OzText, 10 OzDraw.
constexpr bool IsOpenFileTarget(AppId id)
{
    return id == APP_AUDIO || id == APP_VIDEO || id == APP_PHOTO || id == APP_TEXT || id == APP_DRAW;
}
