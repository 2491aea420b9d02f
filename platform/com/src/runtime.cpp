/*
 * Runs the in-process object runtime: a per-thread init count gates creation, and a process-wide
 * registry maps class ids to creator functions. CoCreateInstance checks its arguments in a fixed
 * order, looks up the creator under the registry lock, and calls it after the lock is released. So
 * a creator may itself call CoCreateInstance or register classes without deadlocking on the
 * non-recursive mutex.
 */
#include "oz/com/runtime.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

thread_local int t_initCount = 0;

struct Registration {
    CLSID clsid;
    oz::com::ClassCreator creator;
};

// Function-local so that libraries may register from their static initialisers.
struct Registry {
    std::mutex lock;
    std::vector<Registration> classes;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

oz::com::ClassCreator FindCreator(REFCLSID clsid)
{
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    for (const Registration& c : r.classes)
        if (c.clsid == clsid) return c.creator;
    return nullptr;
}

}  // namespace

// A call with unknown flags returns before the count changes, so it needs no CoUninitialize.
HRESULT CoInitializeEx(LPVOID /*reserved*/, DWORD coInit)
{
    if (coInit != COINIT_MULTITHREADED) return E_INVALIDARG;
    return t_initCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    // Extra calls past zero are ignored, so the count never goes negative.
    if (t_initCount > 0) --t_initCount;
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object)
{
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (t_initCount == 0) return CO_E_NOTINITIALIZED;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    if ((context & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
    oz::com::ClassCreator creator = FindCreator(clsid);
    if (creator == nullptr) return REGDB_E_CLASSNOTREG;
    return creator(iid, object);
}

// A zero-byte request becomes one byte, so the caller still gets a distinct block to free.
LPVOID CoTaskMemAlloc(SIZE_T size) { return std::malloc(size == 0 ? 1 : size); }

void CoTaskMemFree(LPVOID block) { std::free(block); }

namespace oz::com {

bool RegisterClassCreator(REFCLSID clsid, ClassCreator creator)
{
    if (creator == nullptr) return false;
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    for (const Registration& c : r.classes)
        if (c.clsid == clsid) return false;
    // The search above keeps class ids unique, so FindCreator's first match is the only match.
    r.classes.push_back({clsid, creator});
    return true;
}

bool UnregisterClassCreator(REFCLSID clsid)
{
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    for (auto it = r.classes.begin(); it != r.classes.end(); ++it) {
        if (it->clsid == clsid) {
            r.classes.erase(it);
            return true;
        }
    }
    return false;
}

}  // namespace oz::com
