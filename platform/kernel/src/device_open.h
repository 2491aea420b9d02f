// How CreateFile reaches the board's drivers: a name ending in ':' is a device, not a file.
#pragma once

#include <memory>
#include <string_view>

#include "object.h"

namespace oz::kernel::detail {

// True for device names such as "TBT0:" (letters and digits followed by one ':').
bool IsDeviceName(std::u16string_view name);

// Opens a device of the unit. Devices never honour share modes: any number of processes may
// hold one open. Returns null with the last error set when the unit has no such device or
// cannot be reached.
std::shared_ptr<KernelObject> OpenDevice(std::u16string_view name, DWORD access);

}  // namespace oz::kernel::detail
