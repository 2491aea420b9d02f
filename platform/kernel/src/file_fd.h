// The host descriptor behind a file handle, for the pieces of the kernel that work on the file
// itself (mappings). Implemented with the file objects.
#pragma once

#include "oz/base/types.h"

namespace oz::kernel::detail {

// The descriptor of an open file handle (still owned by the handle), or -1 when the handle is
// not an open file.
int FileDescriptorOf(HANDLE file);

}  // namespace oz::kernel::detail
