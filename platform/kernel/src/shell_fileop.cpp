// SHFileOperation: copying and deleting one file or folder tree, on a worker thread while the
// caller answers sent messages.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "files_copy.h"
#include "files_media.h"
#include "files_path.h"
#include "host_errors.h"
#include "oz/base/utf.h"
#include "oz/kernel/files.h"
#include "oz/kernel/find.h"
#include "oz/kernel/shell_fileop.h"
#include "unique_fd.h"

using namespace oz::kernel;
using namespace oz::kernel::files;

namespace {

std::atomic<SentMessagePump> g_pump{nullptr};

// Tests slow copies down to act in the middle of one: milliseconds of real time between chunks,
// read once; unset or 0 copies at full speed.
int ThrottleMs()
{
    static const int ms = [] {
        const char* value = std::getenv("OZ_SHFILEOP_THROTTLE_MS");
        return value ? std::max(0, std::atoi(value)) : 0;
    }();
    return ms;
}

// The one path of a double-zero-terminated list; empty when the list is empty or holds more.
std::u16string SinglePath(LPCWSTR list)
{
    if (!list || !list[0]) return {};
    std::u16string path(list);
    if (list[path.size() + 1] != 0) return {};
    return path;
}

std::u16string Join(const std::u16string& folder, std::u16string_view name)
{
    std::u16string path = folder;
    if (path.empty() || path.back() != u'\\') path += u'\\';
    return path.append(name);
}

std::u16string LeafOf(std::u16string path)
{
    while (path.size() > 1 && path.back() == u'\\') path.pop_back();
    const size_t split = path.rfind(u'\\');
    return split == std::u16string::npos ? path : path.substr(split + 1);
}

bool IsFolderHost(const std::string& host)
{
    struct stat st;
    return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Runs fn for each entry of a device folder (name, is folder); stops at the first failure.
template <class Fn>
DWORD ForEachEntry(const std::u16string& folder, Fn fn)
{
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(Join(folder, u"*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
    }
    DWORD result = ERROR_SUCCESS;
    do {
        result = fn(std::u16string(data.cFileName), (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (result == ERROR_SUCCESS && FindNextFileW(find, &data));
    FindClose(find);
    return result;
}

DWORD DeleteTree(const std::u16string& path, bool folder)
{
    if (!folder) return DeleteFileW(path.c_str()) ? ERROR_SUCCESS : GetLastError();
    // Every entry is tried, so that one held file leaves the least behind; the first error counts.
    DWORD first = ERROR_SUCCESS;
    ForEachEntry(path, [&](const std::u16string& name, bool isFolder) {
        const DWORD error = DeleteTree(Join(path, name), isFolder);
        if (first == ERROR_SUCCESS) first = error;
        return ERROR_SUCCESS;
    });
    if (!RemoveDirectoryW(path.c_str()) && first == ERROR_SUCCESS) first = GetLastError();
    return first;
}

DWORD CopyOneFile(const std::u16string& source, const std::u16string& target)
{
    const MappedPath from = MapPath(source);
    if (from.error != ERROR_SUCCESS) return from.error;
    const MappedPath to = MapPath(target);
    if (to.error != ERROR_SUCCESS) return to.error;
    if (IsFolderHost(to.host)) return ERROR_ALREADY_EXISTS;  // a folder is never replaced by a file
    UniqueFd fd(::open(from.host.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) return ErrorFromErrno(errno);
    CopyOptions options;
    options.flush = true;
    if (const int ms = ThrottleMs(); ms > 0) {
        options.betweenChunks = [ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            return true;
        };
    }
    // A medium pulled while its file was read leaves the handle reading on: the copy stops at
    // the next chunk once either medium went, and counts only if the source is still where it
    // was, and whole.
    const MediumMark read = MarkMedium(from.host);
    const MediumMark written = MarkMedium(to.host);
    options.checkMedia = [read, written] {
        const DWORD gone = MediumGone(read);
        return gone != ERROR_SUCCESS ? gone : MediumGone(written);
    };
    options.beforePublish = [&] {
        struct stat held;
        struct stat named;
        if (::fstat(fd.Get(), &held) != 0 || ::stat(from.host.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
            held.st_ino != named.st_ino)
            return static_cast<DWORD>(ERROR_NOT_READY);
        return static_cast<DWORD>(ERROR_SUCCESS);
    };
    return CopyToPath(fd.Get(), to.host, true, options);
}

DWORD CopyTree(const std::u16string& source, const std::u16string& target, bool folder)
{
    if (!folder) return CopyOneFile(source, target);
    if (!CreateDirectoryW(target.c_str(), nullptr)) {
        const DWORD error = GetLastError();
        const MappedPath to = MapPath(target);
        if (error != ERROR_ALREADY_EXISTS || to.error != ERROR_SUCCESS || !IsFolderHost(to.host)) return error;
    }
    return ForEachEntry(source, [&](const std::u16string& name, bool isFolder) {
        return CopyTree(Join(source, name), Join(target, name), isFolder);
    });
}

DWORD Copy(const std::u16string& source, const std::u16string& targetFolder)
{
    const MappedPath from = MapPath(source);
    if (from.error != ERROR_SUCCESS) return from.error;
    if (from.isRoot) return ERROR_ACCESS_DENIED;
    if (!from.exists) return MissingError(from);
    const MappedPath folder = MapPath(targetFolder);
    if (folder.error != ERROR_SUCCESS) return folder.error;
    if (folder.isRoot) return ERROR_ACCESS_DENIED;  // the root holds the media, nothing else
    // A tree copied into itself or below itself never ends, and a move would delete the copy
    // with the source.
    const bool isFolder = IsFolderHost(from.host);
    const std::string inside = from.host + "/";
    if (folder.host == from.host || (isFolder && folder.host.starts_with(inside))) return ERROR_INVALID_PARAMETER;
    const std::u16string target = Join(targetFolder, LeafOf(source));
    const MappedPath to = MapPath(target);
    if (to.error != ERROR_SUCCESS) return to.error;
    if (to.host == from.host) return ERROR_INVALID_PARAMETER;  // onto itself
    if (!folder.exists) {
        if (!CreateDirectoryW(targetFolder.c_str(), nullptr)) return GetLastError();
    }
    return CopyTree(source, target, isFolder);
}

DWORD Delete(const std::u16string& path)
{
    const MappedPath mapped = MapPath(path);
    if (mapped.error != ERROR_SUCCESS) return mapped.error;
    if (mapped.isRoot) return ERROR_ACCESS_DENIED;
    if (!mapped.exists) return MissingError(mapped);
    return DeleteTree(path, IsFolderHost(mapped.host));
}

DWORD Run(UINT function, const std::u16string& from, const std::u16string& to)
{
    return function == FO_COPY ? Copy(from, to) : Delete(from);
}

}  // namespace

void oz::kernel::SetSentMessagePump(SentMessagePump pump) { g_pump.store(pump); }

int SHFileOperationW(LPSHFILEOPSTRUCTW operation)
{
    if (!operation) return ERROR_INVALID_PARAMETER;
    operation->fAnyOperationsAborted = FALSE;
    const UINT function = operation->wFunc;
    const std::u16string from = SinglePath(operation->pFrom);
    const std::u16string to = function == FO_COPY ? SinglePath(operation->pTo) : std::u16string();
    if (from.empty() || (function != FO_COPY && function != FO_DELETE) || (function == FO_COPY && to.empty())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR_INVALID_PARAMETER;
    }

    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    DWORD result = ERROR_SUCCESS;
    std::thread worker([&] {
        const DWORD outcome = Run(function, from, to);
        const std::lock_guard<std::mutex> guard(lock);
        result = outcome;
        done = true;
        finished.notify_all();
    });
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(lock);
            if (done) break;
        }
        const SentMessagePump pump = g_pump.load();
        if (pump && pump(10)) continue;
        std::unique_lock<std::mutex> guard(lock);
        finished.wait_for(guard, std::chrono::milliseconds(10), [&] { return done; });
    }
    worker.join();
    SetLastError(result);
    return static_cast<int>(result);
}
