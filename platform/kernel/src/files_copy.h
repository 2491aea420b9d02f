// Copying a file's data and identity to a new place, whole or not at all.
#pragma once

#include <string>

#include "oz/base/types.h"

namespace oz::kernel::files {

// Copies the open file `source` (data, kept attributes, permissions, last-write time) to
// `target` through a temporary file in the target's folder that takes the target's name only
// when complete. Without `replace` an existing target fails with ERROR_FILE_EXISTS. Returns
// ERROR_SUCCESS or the last error to give.
DWORD CopyToPath(int source, const std::string& target, bool replace);

}  // namespace oz::kernel::files
