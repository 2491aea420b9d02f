/*
 * Reads a whole regular file, named by a device path, into memory after mapping the path to the
 * host with HostPath. `error` is set before each step to the code that step fails with, so every
 * early return carries the right HRESULT and only a full read ends with S_OK.
 */
#include "device_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string_view>

#include "oz/kernel/paths.h"

namespace oz::gdi {
namespace {

constexpr HRESULT kFileNotFound = static_cast<HRESULT>(0x80070002u);

// Closes the descriptor on every return path of ReadDeviceFile; copying is deleted so it is closed
// once.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

std::optional<std::vector<uint8_t>> ReadDeviceFile(LPCWSTR path, HRESULT& error)
{
    error = E_INVALIDARG;
    if (path == nullptr) return std::nullopt;
    std::size_t n = 0;
    while (path[n] != 0) ++n;
    const std::optional<std::filesystem::path> host = oz::kernel::HostPath(std::u16string_view(path, n));
    error = kFileNotFound;
    if (!host) return std::nullopt;
    Fd fd(::open(host->c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::nullopt;
    struct stat st;
    // Directories and other non-regular files are reported as not found, like a missing file.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    error = E_OUTOFMEMORY;
    // A file over kMaxPictureFileBytes is refused before allocating and reported as out of memory.
    if (static_cast<unsigned long long>(st.st_size) > kMaxPictureFileBytes) return std::nullopt;
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    std::size_t done = 0;
    error = E_FAIL;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        // Interrupted reads are retried; an end of file before st_size bytes, as when the file
        // shrinks, fails with E_FAIL.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt;
        done += static_cast<std::size_t>(got);
    }
    error = S_OK;
    return bytes;
}

}  // namespace oz::gdi
