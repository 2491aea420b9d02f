// The kernel platform library: the unit's file system, files, finding, change notification,
// threads, synchronisation, shared sections, processes, time, registry, debug output and
// device control. This is the only header a caller includes.
#pragma once

#include "oz/kernel/debug.h"
#include "oz/kernel/device.h"
#include "oz/kernel/escape.h"
#include "oz/kernel/files.h"
#include "oz/kernel/find.h"
#include "oz/kernel/handles.h"
#include "oz/kernel/mapping.h"
#include "oz/kernel/mmtimer.h"
#include "oz/kernel/paths.h"
#include "oz/kernel/process.h"
#include "oz/kernel/registry.h"
#include "oz/kernel/section.h"
#include "oz/kernel/shell_fileop.h"
#include "oz/kernel/sound.h"
#include "oz/kernel/sync.h"
#include "oz/kernel/sysinfo.h"
#include "oz/kernel/threads.h"
#include "oz/kernel/time.h"
#include "oz/kernel/unit.h"
#include "oz/kernel/version.h"
#include "ozbase.h"
