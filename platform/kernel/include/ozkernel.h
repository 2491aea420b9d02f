// The kernel platform library: the unit's file system, files, finding, change notification,
// threads, synchronisation, shared sections, processes, time, registry, debug output and
// device control. This is the only header a caller includes.
#pragma once

#include "ozbase.h"
#include "oz/kernel/handles.h"
#include "oz/kernel/unit.h"
#include "oz/kernel/paths.h"
