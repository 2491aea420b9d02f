// An owned host descriptor: closed exactly once, never leaked on an error path. The kernel uses
// the same owner as the unit's protocol.
#pragma once

#include "oz/unit/unique_fd.h"

namespace oz::kernel {

using UniqueFd = oz::unit::UniqueFd;

}  // namespace oz::kernel
