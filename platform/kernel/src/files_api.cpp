// CreateFile and the functions that work on an open handle.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "device_open.h"
#include "file_fd.h"
#include "files_attributes.h"
#include "files_object.h"
#include "host_errors.h"
#include "oz/base/utf.h"
#include "oz/kernel/files.h"

using namespace oz::kernel;
using oz::kernel::Fail;
using oz::kernel::FailWithErrno;
using oz::kernel::files::FileObject;

namespace oz::kernel::detail {

int FileDescriptorOf(HANDLE file)
{
    // A handle that does not hold a FileObject, a device handle for one, answers -1.
    const auto object = FindObjectAs<FileObject>(file);
    return object ? object->Fd() : -1;
}

}  // namespace oz::kernel::detail

namespace {

std::shared_ptr<FileObject> OpenFileObject(HANDLE file)
{
    auto object = FindObjectAs<FileObject>(file);
    // Callers need only return their own failure value, since the last error is already set here.
    if (!object) SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

HANDLE Register(std::shared_ptr<KernelObject> object)
{
    const DWORD error = GetLastError();  // ERROR_ALREADY_EXISTS survives registration
    HANDLE handle = RegisterObject(std::move(object));
    // Failure gives INVALID_HANDLE_VALUE, the value CreateFile callers test for, and leaves
    // registration's own error in place.
    if (!handle) return INVALID_HANDLE_VALUE;
    SetLastError(error);
    return handle;
}

}  // namespace

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE)
{
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::u16string_view name = oz::WideView(fileName);
    // The device check comes first, so a name such as "COM1:" never reaches the file system.
    if (detail::IsDeviceName(name)) {
        // Devices take no part in share modes: every process may hold one open.
        auto device = detail::OpenDevice(name, desiredAccess);
        if (!device) return INVALID_HANDLE_VALUE;
        // Set explicitly so Register carries success through, rather than an error left over from
        // the device lookup.
        SetLastError(ERROR_SUCCESS);
        return Register(std::move(device));
    }
    // Whatever last error OpenFile leaves on success, such as ERROR_ALREADY_EXISTS, reaches the
    // caller through Register.
    auto file = files::OpenFile(name, desiredAccess, shareMode, creationDisposition, flagsAndAttributes);
    if (!file) return INVALID_HANDLE_VALUE;
    return Register(std::move(file));
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED)
{
    if (bytesRead) *bytesRead = 0;
    // Files and devices both pass this lookup; the object's own Read decides what the size means.
    const auto stream = FindObjectAs<detail::StreamObject>(file);
    if (!stream) return Fail(ERROR_INVALID_HANDLE);
    if (!buffer && bytesToRead != 0) return Fail(ERROR_INVALID_PARAMETER);
    DWORD done = 0;
    const BOOL ok = stream->Read(buffer, bytesToRead, done);
    // The count is reported even when the read fails, so a partial transfer stays visible.
    if (bytesRead) *bytesRead = done;
    return ok;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED)
{
    if (bytesWritten) *bytesWritten = 0;
    const auto stream = FindObjectAs<detail::StreamObject>(file);
    if (!stream) return Fail(ERROR_INVALID_HANDLE);
    if (!buffer && bytesToWrite != 0) return Fail(ERROR_INVALID_PARAMETER);
    DWORD done = 0;
    const BOOL ok = stream->Write(buffer, bytesToWrite, done);
    if (bytesWritten) *bytesWritten = done;
    return ok;
}

DWORD SetFilePointer(HANDLE file, LONG distanceToMove, PLONG distanceToMoveHigh, DWORD moveMethod)
{
    const auto object = OpenFileObject(file);
    if (!object) return INVALID_SET_FILE_POINTER;
    // Without the high word the distance is a signed 32-bit value; with it, one signed 64-bit value.
    const int64_t distance =
        distanceToMoveHigh
            ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceToMoveHigh)) << 32) |
                                   static_cast<uint32_t>(distanceToMove))
            : static_cast<int64_t>(distanceToMove);
    int64_t origin = 0;
    switch (moveMethod) {
    case FILE_BEGIN: break;
    // lseek and fstat failures give -1 here, which the check below turns into the errno's error.
    case FILE_CURRENT: origin = ::lseek(object->Fd(), 0, SEEK_CUR); break;
    case FILE_END: {
        struct stat st;
        origin = ::fstat(object->Fd(), &st) == 0 ? st.st_size : -1;
        break;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_SET_FILE_POINTER;
    }
    if (origin < 0) {
        FailWithErrno();
        return INVALID_SET_FILE_POINTER;
    }
    int64_t target = 0;
    // An overflowing sum is refused as invalid. A sum below zero is a negative seek: for example,
    // origin 10 with distance -20 gives -10.
    if (__builtin_add_overflow(origin, distance, &target)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    if (!distanceToMoveHigh && target > static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) {
        // The answer would not fit the one word the caller can receive.
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // The position moves only after every check has passed, so a refused call leaves it where it
    // was.
    if (::lseek(object->Fd(), static_cast<off_t>(target), SEEK_SET) < 0) {
        FailWithErrno();
        return INVALID_SET_FILE_POINTER;
    }
    const auto position = static_cast<uint64_t>(target);
    // For example, position 0x100000005 gives high word 1 and low word 5.
    if (distanceToMoveHigh) *distanceToMoveHigh = static_cast<LONG>(static_cast<uint32_t>(position >> 32));
    const auto low = static_cast<DWORD>(position & 0xFFFFFFFFu);
    // A position whose low word looks like the failure value is told apart by the last error.
    if (low == INVALID_SET_FILE_POINTER) SetLastError(NO_ERROR);
    return low;
}

DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh)
{
    const auto object = OpenFileObject(file);
    struct stat st;
    if (!object || ::fstat(object->Fd(), &st) != 0) {
        if (object) FailWithErrno();
        return INVALID_FILE_SIZE;
    }
    const auto size = static_cast<uint64_t>(st.st_size);
    // The size is split as in SetFilePointer. A file exactly 0xFFFFFFFF bytes long answers that
    // value with NO_ERROR set, which distinguishes it from failure.
    if (fileSizeHigh) *fileSizeHigh = static_cast<DWORD>(size >> 32);
    const auto low = static_cast<DWORD>(size & 0xFFFFFFFFu);
    if (low == INVALID_FILE_SIZE) SetLastError(NO_ERROR);
    return low;
}

BOOL SetEndOfFile(HANDLE file)
{
    const auto object = OpenFileObject(file);
    if (!object) return FALSE;
    // A handle the object refuses to write through fails with that object's reason before anything
    // changes.
    if (const DWORD refusal = object->WriteRefusal(); refusal != ERROR_SUCCESS) return Fail(refusal);
    const off_t position = ::lseek(object->Fd(), 0, SEEK_CUR);
    // lseek with offset 0 reads the position without moving it; the file is then cut, or extended,
    // to exactly that length.
    if (position < 0 || ::ftruncate(object->Fd(), position) != 0) return FailWithErrno();
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file)
{
    const auto object = OpenFileObject(file);
    if (!object) return FALSE;
    if (const DWORD refusal = object->WriteRefusal(); refusal != ERROR_SUCCESS) return Fail(refusal);
    // Refused in the same way for handles that may not write, before fsync is tried.
    if (::fsync(object->Fd()) != 0) return FailWithErrno();
    return TRUE;
}

BOOL GetFileTime(HANDLE file, LPFILETIME creationTime, LPFILETIME lastAccessTime, LPFILETIME lastWriteTime)
{
    const auto object = OpenFileObject(file);
    if (!object) return FALSE;
    files::EntryInfo info;
    if (!files::InspectFd(object->Fd(), info)) return FailWithErrno();
    // Each time is written only when its pointer is given; null pointers are skipped.
    if (creationTime) *creationTime = info.creationTime;
    if (lastAccessTime) *lastAccessTime = info.lastAccessTime;
    if (lastWriteTime) *lastWriteTime = info.lastWriteTime;
    return TRUE;
}
