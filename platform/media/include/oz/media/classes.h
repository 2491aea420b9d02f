// Makes the filter graph and the board's filters creatable by class id in every process that
// includes the media header (the registration runs from a static initialiser).
#pragma once

#include "oz/com/unknown.h"

// A process that links the media layer's front loads its engine module at the first object it
// makes; when the module cannot be loaded, every creation gives this (and the unit's debug log
// says why).
#define CO_E_DLLNOTFOUND static_cast<HRESULT>(0x800401F8u)

namespace oz::media {

bool RegisterMediaClasses();

// For a process that will make one of the layer's objects soon after it starts: the engine
// begins to load on a thread of its own, beside the process's own start, and the first object
// made waits only for what is left of the load. A process that never calls it loads the engine
// at its first object, as before.
void StartLoadingMediaEngine();
inline const bool g_mediaClassesRegistered = RegisterMediaClasses();

}  // namespace oz::media
