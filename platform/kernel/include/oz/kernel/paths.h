// The device's path model on the host (oz/unit/paths.h), as the kernel offers it.
#pragma once

#include "oz/unit/paths.h"

namespace oz::kernel {

using unit::HostPath;
using unit::ProgramPath;

}  // namespace oz::kernel
