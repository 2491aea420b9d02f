/*
 * Reads a named file whole into memory, but only once the opened descriptor proves to be a regular
 * file no larger than the caller's limit. Failures come back as an empty result, with the reason
 * written as text into the caller's string rather than thrown. The description loader reads
 * air.txt through it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "oz/air/air.h"

namespace oz::air {

std::optional<std::vector<uint8_t>> ReadRegularFile(const std::filesystem::path& file, uintmax_t maxBytes,
                                                    std::string& error)
{
    // Without O_NONBLOCK the open of a FIFO waits for a writer that may never come.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // The open's errno text becomes the reason.
        error = std::strerror(errno);
        return std::nullopt;
    }
    const std::string tooLarge = "larger than " + std::to_string(maxBytes) + " bytes";
    std::optional<std::vector<uint8_t>> bytes;
    struct stat st = {};
    // Type and size are checked on the opened descriptor, so they describe the same file that is
    // then read.
    if (::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        error = "no regular file";
    } else if (static_cast<uintmax_t>(st.st_size) > maxBytes) {
        error = tooLarge;
    } else {
        std::vector<uint8_t> read;
        // The size from stat is only a hint for the reservation; reading goes on until end of
        // file.
        read.reserve(static_cast<size_t>(st.st_size));
        uint8_t chunk[65536];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n == 0) {
                bytes = std::move(read);
                break;
            }
            if (n < 0) {
                if (errno == EINTR) continue;
                error = std::strerror(errno);
                break;
            }
            read.insert(read.end(), chunk, chunk + n);
            // It grew meanwhile.
            if (read.size() > maxBytes) {
                error = tooLarge;
                break;
            }
        }
    }
    ::close(fd);
    // `bytes` is set only on reaching end of file, so every error path returns nothing.
    return bytes;
}

}  // namespace oz::air
