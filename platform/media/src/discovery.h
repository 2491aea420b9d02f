// What a media file holds, found before its graph is built: whether it has sound and pictures
// that the installed decoders read.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>

#include "oz/base/types.h"

namespace oz::media {

struct FileStreams {
    HRESULT result = E_FAIL;
    bool audio = false;
    bool video = false;
    // Nanoseconds; some files (MP3 without a header that says so) tell it only this way.
    std::optional<int64_t> duration;
};

// Reads the file's head, giving up when the reading stalls for `limit` (real time) or `stop` is
// asked; result S_OK, or VFW_E_NOT_FOUND, VFW_E_INVALID_FILE_FORMAT, VFW_E_UNSUPPORTED_STREAM or
// VFW_E_TIMEOUT.
FileStreams DiscoverStreams(const std::filesystem::path& file, std::chrono::milliseconds limit,
                            std::stop_token stop = {});

}  // namespace oz::media
