// The text renderer's system parameters.
#include <atomic>

#include "oz/gdi/gdi.h"

namespace {

// The ClearType contrast. The device keeps one value for the whole unit; here it is one value
// per process, until the unit-wide settings store (through unitd) carries it. Rendering does
// not depend on it: every quality draws one way.
std::atomic<UINT> g_contrast{1400};

constexpr UINT kMinContrast = 1000;
constexpr UINT kMaxContrast = 2200;

}  // namespace

BOOL SystemParametersInfo(UINT action, UINT uiParam, PVOID pvParam, UINT /*winIni*/)
{
    switch (action) {
    case SPI_GETFONTSMOOTHINGCONTRAST:
        if (pvParam == nullptr) return FALSE;
        *static_cast<UINT*>(pvParam) = g_contrast.load();
        return TRUE;
    case SPI_SETFONTSMOOTHINGCONTRAST: {
        const UINT value = uiParam != 0 ? uiParam : static_cast<UINT>(reinterpret_cast<uintptr_t>(pvParam));
        if (value < kMinContrast || value > kMaxContrast) return FALSE;
        g_contrast.store(value);
        return TRUE;
    }
    default: return FALSE;
    }
}
