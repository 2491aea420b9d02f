// Host errors in the words the programs test for.
#pragma once

#include "oz/base/types.h"

namespace oz::kernel::files {

// The last error a failed host call with this errno stands for. ENOENT becomes
// ERROR_FILE_NOT_FOUND; callers that know a folder is missing say ERROR_PATH_NOT_FOUND themselves.
DWORD ErrorFromErrno(int error);

// Sets the last error from errno and returns FALSE, for the one-line failure paths.
BOOL FailWithErrno();
BOOL Fail(DWORD error);

}  // namespace oz::kernel::files
