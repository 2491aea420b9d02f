/*
 * Maps, flushes and unmaps views of mapping objects with mmap, keeping one process-wide table from
 * each view's base address to its length and mapping. MapViewOfFile adds an entry, UnmapViewOfFile
 * removes one by its exact base address, and FlushViewOfFile accepts any address inside a view.
 * All table access goes under one mutex. The shared_ptr in each entry keeps the mapping, and so
 * its descriptor, alive after the mapping's handle is closed.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

#include "host_errors.h"
#include "mapping_object.h"
#include "oz/kernel/mapping.h"

namespace oz::kernel::sync {

namespace {

// View offsets must be multiples of this: 0x10000 is accepted, while 0x1000 fails with
// ERROR_MAPPED_ALIGNMENT.
constexpr uint64_t kAllocationGranularity = 65536;

struct View {
    size_t length;
    std::shared_ptr<MappingObject> mapping;  // a view keeps its mapping, as on the device
};

struct Views {
    std::mutex lock;
    std::map<uintptr_t, View> byAddress;
};

Views& TheViews()
{
    static auto* views = new Views();  // never destroyed: views may be unmapped during exit
    return *views;
}

}  // namespace

}  // namespace oz::kernel::sync

using namespace oz::kernel;

LPVOID MapViewOfFile(HANDLE fileMappingObject, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow,
                     DWORD numberOfBytesToMap)
{
    auto mapping = FindObjectAs<sync::MappingObject>(fileMappingObject);
    if (!mapping) return FailHandle(ERROR_INVALID_HANDLE);
    const bool write = (desiredAccess & FILE_MAP_WRITE) != 0;
    const bool read = (desiredAccess & FILE_MAP_READ) != 0;
    if (!write && !read) return FailHandle(ERROR_INVALID_PARAMETER);
    if (write && !mapping->Writable()) return FailHandle(ERROR_ACCESS_DENIED);

    const uint64_t offset = (static_cast<uint64_t>(fileOffsetHigh) << 32) | fileOffsetLow;
    if (offset % sync::kAllocationGranularity != 0) return FailHandle(ERROR_MAPPED_ALIGNMENT);
    // Refusing an offset at or past the size also keeps Size() minus offset below from wrapping
    // around.
    if (offset >= mapping->Size()) return FailHandle(ERROR_INVALID_PARAMETER);
    // A zero count maps to the end of the mapping: a 200000-byte mapping at offset 65536 gives
    // 134464 bytes.
    const uint64_t length = numberOfBytesToMap ? numberOfBytesToMap : mapping->Size() - offset;
    if (length > mapping->Size() - offset) return FailHandle(ERROR_ACCESS_DENIED);

    void* address = ::mmap(nullptr, static_cast<size_t>(length), write ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED,
                           mapping->Fd(), static_cast<off_t>(offset));
    if (address == MAP_FAILED) return FailHandle(ErrorFromErrno(errno));
    auto& views = sync::TheViews();
    std::lock_guard guard(views.lock);
    views.byAddress[reinterpret_cast<uintptr_t>(address)] = sync::View{static_cast<size_t>(length), std::move(mapping)};
    return address;
}

BOOL UnmapViewOfFile(LPCVOID baseAddress)
{
    std::shared_ptr<sync::MappingObject> released;  // may be the last reference: let go outside the lock
    {
        auto& views = sync::TheViews();
        std::lock_guard guard(views.lock);
        const auto found = views.byAddress.find(reinterpret_cast<uintptr_t>(baseAddress));
        if (found == views.byAddress.end()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        ::munmap(const_cast<void*>(baseAddress), found->second.length);
        released = std::move(found->second.mapping);
        views.byAddress.erase(found);
    }
    return TRUE;
}

BOOL FlushViewOfFile(LPCVOID baseAddress, DWORD numberOfBytesToFlush)
{
    const auto address = reinterpret_cast<uintptr_t>(baseAddress);
    auto& views = sync::TheViews();
    std::lock_guard guard(views.lock);
    // Calling upper_bound and then stepping back finds the view with the greatest base not above
    // the address. With views at 0x1000 and 0x9000, the address 0x1500 lands on 0x1000.
    auto found = views.byAddress.upper_bound(address);
    if (found == views.byAddress.begin()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    --found;
    const uintptr_t viewEnd = found->first + found->second.length;
    if (address >= viewEnd) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    // msync needs a page-aligned start, so the range is widened down to the page holding the
    // address. A zero or overlong count flushes to the view's end.
    const uintptr_t start = address - address % page;
    const uintptr_t end = numberOfBytesToFlush == 0 || numberOfBytesToFlush > viewEnd - address
                              ? viewEnd
                              : address + numberOfBytesToFlush;
    if (::msync(reinterpret_cast<void*>(start), end - start, MS_SYNC) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}
