// Host errors in the words the programs test for.
#pragma once

#include "oz/base/types.h"

namespace oz::kernel {

// The last error a failed host call with this errno stands for. ENOENT becomes
// ERROR_FILE_NOT_FOUND; callers that know a folder is missing say ERROR_PATH_NOT_FOUND themselves.
DWORD ErrorFromErrno(int error);

// One-line failure paths: set the last error and return FALSE or a null handle.
BOOL FailWithErrno();
BOOL Fail(DWORD error);
HANDLE FailHandle(DWORD error);

}  // namespace oz::kernel
