// The in-process object runtime: per-thread initialisation, creation by class id over a
// registry of creators that libraries fill, and the task allocator.
#pragma once

#include "oz/com/unknown.h"

// Counts per thread: the first call on a thread gives S_OK, later ones S_FALSE; each needs a
// CoUninitialize. Only COINIT_MULTITHREADED (0) is known; other flags give E_INVALIDARG.
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
void CoUninitialize();

// Creates an object of a registered class. The calling thread must have initialised the
// runtime (CO_E_NOTINITIALIZED otherwise); an unknown class id, or a context without
// CLSCTX_INPROC_SERVER, gives REGDB_E_CLASSNOTREG; aggregation is not supported.
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object);

LPVOID CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(LPVOID block);

namespace oz::com {

// Makes a new object of the class and hands out the interface iid (one reference) in *object.
using ClassCreator = HRESULT (*)(REFIID iid, void** object);

// Makes a class creatable in this process. A class id is registered once: a second
// registration of the same id is refused (false) and the first one stays.
bool RegisterClassCreator(REFCLSID clsid, ClassCreator creator);
bool UnregisterClassCreator(REFCLSID clsid);

}  // namespace oz::com
