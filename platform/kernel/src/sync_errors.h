// Host errors as the last errors the programs test for.
#pragma once

#include "oz/base/types.h"

namespace oz::kernel::sync {

DWORD ErrorFromErrno(int error);
// Sets the last error and returns a null handle, for the one-line failure paths of the
// creating functions.
HANDLE FailHandle(DWORD error);

}  // namespace oz::kernel::sync
