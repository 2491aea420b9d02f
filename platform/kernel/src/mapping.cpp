#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "file_fd.h"
#include "host_errors.h"
#include "mapping_object.h"
#include "oz/base/utf.h"
#include "oz/kernel/files.h"
#include "oz/kernel/mapping.h"
#include "sync_names.h"

namespace oz::kernel::sync {

namespace {

// One object per named mapping in a process, however many handles name it.
struct NamedMappings {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<MappingObject>> byPath;
};

NamedMappings& Named()
{
    static auto* named = new NamedMappings();  // never destroyed: handles may be closed during exit
    return *named;
}

std::shared_ptr<MappingObject> MapNamedMemory(std::u16string_view name, uint64_t size, bool& existed)
{
    const auto path = NamedObjectPath("mapping", ToUtf8(name)).string();
    NamedMappings& named = Named();
    std::lock_guard guard(named.lock);
    std::erase_if(named.byPath, [](const auto& entry) { return entry.second.expired(); });
    if (auto object = named.byPath[path].lock()) {
        existed = true;
        return object;
    }
    auto joined = SharedBlock::Join(path, static_cast<size_t>(size), {});
    if (!joined.block) return nullptr;
    existed = joined.existed;
    auto object = std::make_shared<MappingObject>(std::move(joined.block));
    named.byPath[path] = object;
    return object;
}

std::shared_ptr<MappingObject> MapAnonymousMemory(uint64_t size)
{
    UniqueFd fd(::memfd_create("oz-mapping", MFD_CLOEXEC));
    if (!fd.Valid() || ::ftruncate(fd.Get(), static_cast<off_t>(size)) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return nullptr;
    }
    return std::make_shared<MappingObject>(std::move(fd), size, true);
}

std::shared_ptr<MappingObject> MapFile(HANDLE file, uint64_t size, bool writable)
{
    const int fd = detail::FileDescriptorOf(file);
    if (fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return nullptr;
    }
    const int mode = ::fcntl(fd, F_GETFL) & O_ACCMODE;
    if (!S_ISREG(st.st_mode) || (writable && mode == O_RDONLY)) {
        SetLastError(S_ISREG(st.st_mode) ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const auto length = static_cast<uint64_t>(st.st_size);
    if (size == 0) {
        if (length == 0) {
            SetLastError(ERROR_FILE_INVALID);
            return nullptr;
        }
        size = length;
    } else if (size > length && !writable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // A mapping larger than its file grows the file first; a larger file keeps its length. What
    // a writable mapping covers gets its blocks now, the growth and any hole of a sparse file:
    // a page the medium has no room for would otherwise fault when it is first written.
    // Without the room the file keeps its length.
    if (writable) {
        if (const int error = ::posix_fallocate(fd, 0, static_cast<off_t>(size)); error != 0) {
            if (size > length) {
                [[maybe_unused]] const int kept = ::ftruncate(fd, static_cast<off_t>(length));
            }
            SetLastError(ErrorFromErrno(error));
            return nullptr;
        }
    }
    // Our own reference to the open file, so the file handle may be closed before the mapping.
    UniqueFd own(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!own.Valid()) {
        SetLastError(ErrorFromErrno(errno));
        return nullptr;
    }
    return std::make_shared<MappingObject>(std::move(own), size, writable);
}

}  // namespace

}  // namespace oz::kernel::sync

using namespace oz::kernel;

HANDLE CreateFileForMapping(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                            LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                            DWORD flagsAndAttributes, HANDLE templateFile)
{
    return CreateFileW(fileName, desiredAccess, shareMode, securityAttributes, creationDisposition, flagsAndAttributes,
                       templateFile);
}

HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh, DWORD maximumSizeLow,
                         LPCWSTR name)
{
    // The low byte is the page protection; the section flags above it change nothing here.
    const DWORD protection = protect & 0xFFu;
    if (protection != PAGE_READONLY && protection != PAGE_READWRITE) return FailHandle(ERROR_INVALID_PARAMETER);
    const bool writable = protection == PAGE_READWRITE;
    const uint64_t size = (static_cast<uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
    if (size > static_cast<uint64_t>(INT64_MAX)) return FailHandle(ERROR_INVALID_PARAMETER);

    std::shared_ptr<sync::MappingObject> object;
    bool existed = false;
    if (file == INVALID_HANDLE_VALUE) {
        // Memory: it has no size but the one asked for.
        if (size == 0) return FailHandle(ERROR_INVALID_PARAMETER);
        const auto text = oz::WideView(name);
        object = text.empty() ? sync::MapAnonymousMemory(size) : sync::MapNamedMemory(text, size, existed);
    } else {
        object = sync::MapFile(file, size, writable);
    }
    if (!object) return nullptr;
    HANDLE handle = RegisterObject(object);
    if (handle) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}
