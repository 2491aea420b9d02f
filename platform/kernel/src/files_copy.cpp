/*
 * Copies an open file into a temporary file beside its target, then renames it to the target, so
 * the target is either untouched or complete. CopyData moves the bytes in chunks sized by which
 * callbacks are set. CopyBatch::Add then sets kept bits, permissions and times and queues a
 * Pending. Commit flushes, asks each copy's callbacks again, names the copies in order and flushes
 * their folders. Any Pending still unnamed is dropped with its TemporaryFile, whose destructor
 * unlinks it.
 */
#include "files_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "files_attributes.h"
#include "files_media.h"
#include "host_errors.h"
#include "unique_fd.h"

namespace oz::kernel::files {

namespace {

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // No slash means the working folder: "name" gives "." and "a/b" gives "a".
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// A file being written under a temporary name; removed unless it was given its real name.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& target)
    {
        // mkostemp replaces the six X in m_path's own buffer, so m_path then holds the real
        // temporary name.
        m_path = FolderOf(target) + "/" + std::string(kCopyTemporaryPrefix) + "XXXXXX";
        m_fd.Reset(::mkostemp(m_path.data(), O_CLOEXEC));
        // A cleared path tells the destructor there is nothing to unlink.
        if (!m_fd.Valid()) m_path.clear();
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (!m_path.empty()) ::unlink(m_path.c_str());
    }

    bool Valid() const { return m_fd.Valid(); }
    int Fd() const { return m_fd.Get(); }
    // The data written: the file stays, under its temporary name, until published or dropped.
    void Close() { m_fd.Reset(); }

    DWORD Publish(const std::string& target, bool replace)
    {
        m_fd.Reset();
        int result;
        if (replace) {
            result = ::rename(m_path.c_str(), target.c_str());
        } else {
            result = ::renameat2(AT_FDCWD, m_path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
            // EINVAL is the host's answer for a file system lacking RENAME_NOREPLACE. Any other
            // failure, EEXIST included, is returned as it is.
            if (result != 0 && errno == EINVAL) {
                // A file system without the no-replace rename: a hard link never replaces either.
                result = ::link(m_path.c_str(), target.c_str());
                if (result == 0) ::unlink(m_path.c_str());
            }
        }
        if (result != 0) return errno == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(errno);
        // Once named, the file belongs to the target, and clearing the path stops the destructor
        // from unlinking it.
        m_path.clear();
        return ERROR_SUCCESS;
    }

private:
    std::string m_path;
    UniqueFd m_fd;
};

// The error that stops the copy after a chunk, or ERROR_SUCCESS to go on.
DWORD AfterChunk(const CopyOptions& options)
{
    if (options.betweenChunks && !options.betweenChunks()) return ERROR_OPERATION_ABORTED;
    return options.checkMedia ? options.checkMedia() : ERROR_SUCCESS;
}

DWORD CopyData(int from, int to, const CopyOptions& options)
{
    off_t in = 0;
    off_t out = 0;
    // Smaller chunks let the callbacks run more often: 64 KiB with betweenChunks, 4 MiB with only
    // checkMedia, and 1 GiB with neither.
    const size_t chunk = options.betweenChunks ? size_t{1} << 16
                         : options.checkMedia  ? size_t{1} << 22
                                               : size_t{1} << 30;
    for (;;) {
        // copy_file_range advances in and out itself, so the fallback below resumes wherever it
        // stopped.
        const ssize_t n = ::copy_file_range(from, &in, to, &out, chunk, 0);
        if (n == 0) return ERROR_SUCCESS;
        if (n > 0) {
            if (const DWORD error = AfterChunk(options); error != ERROR_SUCCESS) return error;
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return ErrorFromErrno(errno);
        break;  // the host cannot copy between these files itself
    }
    std::vector<unsigned char> buffer(size_t{1} << 16);
    for (;;) {
        const ssize_t n = ::pread(from, buffer.data(), buffer.size(), in);
        if (n == 0) return ERROR_SUCCESS;
        if (n < 0) {
            if (errno == EINTR) continue;
            return ErrorFromErrno(errno);
        }
        for (ssize_t written = 0; written < n;) {
            // pwrite may write less than asked, so the loop moves on by what was written until the
            // whole chunk is out.
            const ssize_t w = ::pwrite(to, buffer.data() + written, static_cast<size_t>(n - written), out);
            if (w < 0) {
                if (errno == EINTR) continue;
                return ErrorFromErrno(errno);
            }
            written += w;
            out += w;
        }
        in += n;
        if (const DWORD error = AfterChunk(options); error != ERROR_SUCCESS) return error;
    }
}

}  // namespace

struct CopyBatch::Pending {
    std::unique_ptr<TemporaryFile> file;
    std::string target;
    bool replace;
    // The written file's device, so that Commit flushes each medium once.
    dev_t device;
    std::function<DWORD()> checkMedia;
    std::function<DWORD()> beforePublish;
};

CopyBatch::CopyBatch(bool flush) : m_flush(flush) {}

CopyBatch::~CopyBatch() = default;

size_t CopyBatch::Count() const { return m_copies.size(); }

DWORD CopyBatch::Add(int source, const std::string& target, bool replace, const CopyOptions& options)
{
    if (const DWORD locked = RefuseWriteTo(target); locked != ERROR_SUCCESS) return locked;
    struct stat st;
    // The source's stat supplies the mode, the last-write time and the size added to Bytes.
    if (::fstat(source, &st) != 0) return ErrorFromErrno(errno);
    auto copy = std::make_unique<TemporaryFile>(target);
    if (!copy->Valid()) return ErrorFromErrno(errno);
    if (const DWORD error = CopyData(source, copy->Fd(), options); error != ERROR_SUCCESS) return error;
    // The kept bits first: a read-only copy would refuse them.
    if (const auto kept = ReadKeptBitsFd(source); kept && !WriteKeptBitsFd(copy->Fd(), *kept))
        return ErrorFromErrno(errno);
    // Access time becomes now, and the last-write time is copied from the source.
    const struct timespec times[2] = {{0, UTIME_NOW}, st.st_mtim};
    if (::futimens(copy->Fd(), times) != 0 || ::fchmod(copy->Fd(), st.st_mode & 07777) != 0)
        return ErrorFromErrno(errno);
    struct stat written;
    if (::fstat(copy->Fd(), &written) != 0) return ErrorFromErrno(errno);
    // One file alone is flushed through its own handle; a batch of them holds no handles open.
    if (!m_copies.empty()) copy->Close();
    if (m_copies.size() == 1) m_copies.front().file->Close();
    m_bytes += static_cast<uint64_t>(st.st_size);
    m_copies.push_back({std::move(copy), target, replace, written.st_dev, options.checkMedia, options.beforePublish});
    return ERROR_SUCCESS;
}

DWORD CopyBatch::Commit()
{
    // Moving out and clearing leaves the batch empty whatever happens below. The copies now live
    // only in this local vector, so an early return drops the unnamed ones.
    std::vector<Pending> copies = std::move(m_copies);
    m_copies.clear();
    m_bytes = 0;
    if (copies.empty()) return ERROR_SUCCESS;
    if (m_flush) {
        if (copies.size() == 1) {
            // A lone copy still has its handle open from Add, so fsync reaches its data without
            // flushing the whole file system.
            if (::fsync(copies.front().file->Fd()) != 0) return ErrorFromErrno(errno);
        } else {
            // Each medium written to flushed once, whatever the number of its files.
            std::vector<dev_t> flushed;
            for (const Pending& copy : copies) {
                if (std::find(flushed.begin(), flushed.end(), copy.device) != flushed.end()) continue;
                // syncfs needs a descriptor on the medium, and the target's folder gives one.
                UniqueFd folder(::open(FolderOf(copy.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                if (!folder.Valid() || ::syncfs(folder.Get()) != 0) return ErrorFromErrno(errno);
                flushed.push_back(copy.device);
            }
        }
    }
    std::vector<std::string> folders;
    for (Pending& copy : copies) {
        // Each copy's checks run again just before its rename, so a medium pulled or a refusal
        // raised since Add stops the commit there. Copies already named stay named.
        if (copy.checkMedia)
            if (const DWORD error = copy.checkMedia(); error != ERROR_SUCCESS) return error;
        if (copy.beforePublish)
            if (const DWORD error = copy.beforePublish(); error != ERROR_SUCCESS) return error;
        if (const DWORD error = copy.file->Publish(copy.target, copy.replace); error != ERROR_SUCCESS) return error;
        std::string folder = FolderOf(copy.target);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
    }
    // fsync on each folder, once per folder, makes the renames themselves durable before Commit
    // returns.
    if (m_flush) {
        for (const std::string& folder : folders) {
            UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!fd.Valid() || ::fsync(fd.Get()) != 0) return ErrorFromErrno(errno);
        }
    }
    return ERROR_SUCCESS;
}

DWORD CopyToPath(int source, const std::string& target, bool replace, const CopyOptions& options)
{
    // A batch of one keeps its handle open after Add, so Commit flushes it through fsync rather
    // than syncfs.
    CopyBatch batch(options.flush);
    if (const DWORD error = batch.Add(source, target, replace, options); error != ERROR_SUCCESS) return error;
    return batch.Commit();
}

}  // namespace oz::kernel::files
