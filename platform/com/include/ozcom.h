// The in-process object model: GUIDs, IUnknown, the reference-counted object base and the
// runtime (CoInitializeEx, CoCreateInstance over registered classes). This is the only header a
// caller includes.
#pragma once

#include "oz/com/com_ptr.h"
#include "oz/com/guid.h"
#include "oz/com/object.h"
#include "oz/com/runtime.h"
#include "oz/com/unknown.h"
