/*
 * Critical sections are std::recursive_mutex objects built inside the CRITICAL_SECTION's opaque
 * bytes; the static_asserts check that they fit and are aligned. Initialize must run before Enter,
 * Leave or TryEnter, and Delete after the last of them.
 */
#include <memory>
#include <mutex>
#include <new>

#include "oz/kernel/sync.h"

namespace {

using Lock = std::recursive_mutex;
static_assert(sizeof(Lock) <= sizeof(CRITICAL_SECTION::opaque));
static_assert(alignof(Lock) <= alignof(CRITICAL_SECTION));

// launder is needed because the lock was created by construct_at in storage reached through a
// cast.
Lock& LockOf(LPCRITICAL_SECTION section) { return *std::launder(reinterpret_cast<Lock*>(section->opaque)); }

}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section)
{
    // Null is ignored here and in Delete; the other three calls expect an initialized section.
    if (section) std::construct_at(reinterpret_cast<Lock*>(section->opaque));
}

void DeleteCriticalSection(LPCRITICAL_SECTION section)
{
    if (section) std::destroy_at(&LockOf(section));
}

void EnterCriticalSection(LPCRITICAL_SECTION section) { LockOf(section).lock(); }

void LeaveCriticalSection(LPCRITICAL_SECTION section) { LockOf(section).unlock(); }

// The mutex is recursive, so the owning thread succeeds here as well as in Enter.
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) { return LockOf(section).try_lock() ? TRUE : FALSE; }
