// SHFileOperation: copying and deleting one file or folder tree, on a worker thread while the
// caller answers sent messages.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "files_copy.h"
#include "files_media.h"
#include "files_path.h"
#include "host_errors.h"
#include "oz/base/utf.h"
#include "oz/kernel/files.h"
#include "oz/kernel/find.h"
#include "oz/kernel/shell_fileop.h"
#include "oz/unit/dir_stream.h"
#include "unique_fd.h"

using namespace oz::kernel;
using namespace oz::kernel::files;
using oz::unit::files::DirStream;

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

// The folder a mapped path names: a link is none (MappedPath::link), whatever it names.
bool IsFolder(const MappedPath& mapped) { return !mapped.link && IsFolderHost(mapped.host); }

// The same for an entry of a folder below the root's own entries.
bool IsFolderEntry(const std::string& host)
{
    struct stat st;
    return ::lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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

// The read-only attribute of an entry about to be deleted goes first, as the device's operation
// without confirmation removes read-only entries like any other. A link's target is never
// touched; a failure here leaves the delete to report why.
void DropReadOnly(const std::u16string& path)
{
    const MappedPath mapped = MapPath(path);
    struct stat st;
    if (mapped.error != ERROR_SUCCESS || ::lstat(mapped.host.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return;
    const DWORD kept = attributes & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY);
    SetFileAttributesW(path.c_str(), kept ? kept : FILE_ATTRIBUTE_NORMAL);
}

DWORD DeleteTree(const std::u16string& path, bool folder, bool readOnlyToo)
{
    if (readOnlyToo) DropReadOnly(path);
    if (!folder) return DeleteFileW(path.c_str()) ? ERROR_SUCCESS : GetLastError();
    // Every entry is tried, so that one held file leaves the least behind; the first error counts.
    DWORD first = ERROR_SUCCESS;
    ForEachEntry(path, [&](const std::u16string& name, bool isFolder) {
        const DWORD error = DeleteTree(Join(path, name), isFolder, readOnlyToo);
        if (first == ERROR_SUCCESS) first = error;
        return ERROR_SUCCESS;
    });
    if (!RemoveDirectoryW(path.c_str()) && first == ERROR_SUCCESS) first = GetLastError();
    return first;
}

// A copy of one file or tree. Its files are written under temporary names in batches that take
// their real names together once flushed, the batches growing so that a large tree costs few
// flushes while a small one shows its first files soon. A link in the tree is left out (the unit
// makes no link, and what one names may lie outside the unit root, or be the tree itself); the
// rest is copied and the copy then fails, so that the caller knows it is not the whole tree and
// a move keeps its source.
class TreeCopy {
public:
    TreeCopy(const std::string& source, const std::string& targetFolder)
    {
        // A medium pulled while its file was read leaves the handle reading on: the copy stops at
        // the next chunk once either medium went (or came back: another medium is no longer
        // this copy's), and a file counts only if its source is still where it was, and whole.
        const MediumMark read = MarkMedium(source);
        const MediumMark written = MarkMedium(targetFolder);
        m_options.checkMedia = [read, written] {
            const DWORD gone = MediumGone(read);
            return gone != ERROR_SUCCESS ? gone : MediumGone(written);
        };
        if (const int ms = ThrottleMs(); ms > 0) {
            m_options.betweenChunks = [ms] {
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                return true;
            };
        }
    }

    DWORD File(const std::string& from, const std::string& to)
    {
        UniqueFd fd(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat held;
        if (!fd.Valid() || ::fstat(fd.Get(), &held) != 0) return ErrorFromErrno(errno);
        CopyOptions options = m_options;
        options.beforePublish = [from, device = held.st_dev, inode = held.st_ino] {
            struct stat named;
            if (::stat(from.c_str(), &named) != 0 || named.st_dev != device || named.st_ino != inode)
                return static_cast<DWORD>(ERROR_NOT_READY);
            return static_cast<DWORD>(ERROR_SUCCESS);
        };
        if (const DWORD error = m_batch.Add(fd.Get(), to, true, options); error != ERROR_SUCCESS) return error;
        if (m_batch.Count() < m_limit && m_batch.Bytes() < kBatchBytes) return ERROR_SUCCESS;
        m_limit = std::min(m_limit * 2, kMaxBatch);
        return m_batch.Commit();
    }

    void LeaveOutLink() { m_leftOut = true; }

    DWORD Finish()
    {
        const DWORD error = m_batch.Commit();
        return error != ERROR_SUCCESS ? error : m_leftOut ? static_cast<DWORD>(ERROR_ACCESS_DENIED) : ERROR_SUCCESS;
    }

private:
    static constexpr size_t kMaxBatch = 4096;
    static constexpr uint64_t kBatchBytes = uint64_t{256} << 20;

    CopyOptions m_options;
    CopyBatch m_batch{true};
    size_t m_limit = 16;
    bool m_leftOut = false;
};

bool NameTheDeviceCanHold(std::u16string_view name)
{
    return std::none_of(name.begin(), name.end(), [](char16_t c) { return c == u'\\' || IsRefusedInName(c); });
}

// Copies the entries of a device folder into another, created or merged. Entries are taken in
// the order the folder lists them (temporaries of unfinished copies left out, entries gone
// meanwhile skipped); each target name is resolved against the target folder's names read once.
DWORD CopyFolder(const std::u16string& source, const std::u16string& target, TreeCopy& copy)
{
    if (!CreateDirectoryW(target.c_str(), nullptr)) {
        const DWORD error = GetLastError();
        const MappedPath to = MapPath(target);
        if (error != ERROR_ALREADY_EXISTS || to.error != ERROR_SUCCESS || !IsFolder(to)) return error;
    }
    const MappedPath from = MapPath(source);
    if (from.error != ERROR_SUCCESS) return from.error;
    const MappedPath to = MapPath(target);
    if (to.error != ERROR_SUCCESS) return to.error;
    std::vector<std::string> names;
    {
        DirStream dir(from.host);
        if (!dir.Valid()) return ErrorFromErrno(errno);
        while (const char* entry = dir.Next())
            if (!IsCopyTemporaryName(entry)) names.emplace_back(entry);
    }
    std::sort(names.begin(), names.end());
    FoldedNames there = FoldedNames::Read(to.host);
    for (const std::string& name : names) {
        const std::string fromHost = from.host + "/" + name;
        struct stat st;
        if (::lstat(fromHost.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            copy.LeaveOutLink();
            continue;
        }
        const std::u16string wide = oz::ToUtf16(name);
        if (!NameTheDeviceCanHold(wide)) return ERROR_INVALID_NAME;
        const std::string* stored = there.Find(name);
        const std::string toHost = to.host + "/" + (stored ? *stored : name);
        DWORD error;
        if (S_ISDIR(st.st_mode)) {
            error = CopyFolder(Join(source, wide), Join(target, wide), copy);
        } else if (stored && IsFolderEntry(toHost)) {
            error = ERROR_ALREADY_EXISTS;  // a folder is never replaced by a file (a link is, as a file is)
        } else {
            error = copy.File(fromHost, toHost);
        }
        if (error != ERROR_SUCCESS) return error;
        if (!stored) there.Add(name);
    }
    return ERROR_SUCCESS;
}

DWORD Copy(const std::u16string& source, const std::u16string& targetFolder)
{
    const MappedPath from = MapPath(source);
    if (from.error != ERROR_SUCCESS) return from.error;
    if (from.isRoot) return ERROR_ACCESS_DENIED;
    if (!from.exists) return MissingError(from);
    if (from.link) return ERROR_ACCESS_DENIED;  // see TreeCopy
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
    TreeCopy copy(from.host, folder.host);
    DWORD error;
    if (isFolder) {
        error = CopyFolder(source, target, copy);
    } else {
        // Mapped again: the folder may have been made just now.
        const MappedPath file = MapPath(target);
        if (file.error != ERROR_SUCCESS) return file.error;
        if (IsFolder(file)) return ERROR_ALREADY_EXISTS;  // a folder is never replaced by a file
        error = copy.File(from.host, file.host);
    }
    return error != ERROR_SUCCESS ? error : copy.Finish();
}

// Asked to confirm, the operation has nobody to ask whether a read-only entry may go: it stays.
DWORD Delete(const std::u16string& path, bool readOnlyToo)
{
    const MappedPath mapped = MapPath(path);
    if (mapped.error != ERROR_SUCCESS) return mapped.error;
    if (mapped.isRoot) return ERROR_ACCESS_DENIED;
    if (!mapped.exists) return MissingError(mapped);
    return DeleteTree(path, IsFolder(mapped), readOnlyToo);
}

DWORD Run(UINT function, const std::u16string& from, const std::u16string& to, FILEOP_FLAGS flags)
{
    return function == FO_COPY ? Copy(from, to) : Delete(from, (flags & FOF_NOCONFIRMATION) != 0);
}

}  // namespace

void oz::kernel::SetSentMessagePump(SentMessagePump pump) { g_pump.store(pump); }

int SHFileOperationW(LPSHFILEOPSTRUCTW operation)
{
    if (!operation) return ERROR_INVALID_PARAMETER;
    operation->fAnyOperationsAborted = FALSE;
    const UINT function = operation->wFunc;
    const FILEOP_FLAGS flags = operation->fFlags;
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
        const DWORD outcome = Run(function, from, to, flags);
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
