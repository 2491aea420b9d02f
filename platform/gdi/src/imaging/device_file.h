// Whole files read by device path.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "oz/base/types.h"

namespace oz::gdi {

// Files longer than this are not read into memory.
constexpr std::size_t kMaxPictureFileBytes = std::size_t{256} << 20;

// The file's bytes; none when the path does not map, the file is missing or unreadable or too
// long (`error` then holds the reason as an HRESULT).
std::optional<std::vector<uint8_t>> ReadDeviceFile(LPCWSTR path, HRESULT& error);

}  // namespace oz::gdi
