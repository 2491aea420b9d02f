/*
 * Maps host errno values to the last-error codes the programs test for; FailHandle pairs setting
 * one with returning a null handle.
 */
#include "sync_errors.h"

#include <cerrno>

#include "oz/kernel/process.h"

namespace oz::kernel::sync {

DWORD ErrorFromErrno(int error)
{
    // Several errno values share one code, 0 maps to success, and any unlisted value becomes
    // ERROR_GEN_FAILURE.
    switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
    case EAGAIN: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EFBIG: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_INVALID_NAME;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ERROR_GEN_FAILURE;
    }
}

HANDLE FailHandle(DWORD error)
{
    SetLastError(error);
    return nullptr;
}

}  // namespace oz::kernel::sync
