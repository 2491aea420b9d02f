// Whole files read through the platform's file objects. Internal to the library.
#pragma once

#include <limits>
#include <optional>
#include <vector>

#include "ozafx.h"

namespace velvix {

// The whole file, or nothing when it cannot be opened or read or is longer than maxBytes.
std::optional<std::vector<BYTE>> ReadWholeFile(const CString& path, UINT share,
                                               DWORD maxBytes = std::numeric_limits<DWORD>::max());

}  // namespace velvix
