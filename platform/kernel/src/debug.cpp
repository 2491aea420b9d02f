#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <string>

#include "oz/base/format.h"
#include "oz/base/utf.h"
#include "oz/kernel/debug.h"
#include "oz/kernel/unit.h"

namespace oz::kernel {

std::filesystem::path DebugLogPath() { return BoardFolder() / "debug.log"; }
std::filesystem::path OlderDebugLogPath() { return BoardFolder() / "debug.log.1"; }

namespace {

// Moves a log that reached its half of the cap aside. Of the processes that find it full, the
// first to hold its lock moves it; the others then find the path on another file and leave it.
// Texts that others append to it meanwhile still land, in the older half.
void MoveAsideWhenFull(int fd, const std::filesystem::path& path)
{
    struct stat written;
    if (::fstat(fd, &written) != 0 || static_cast<size_t>(written.st_size) < kDebugLogBytes / 2) return;
    if (::flock(fd, LOCK_EX) != 0) return;
    struct stat now;
    if (::stat(path.c_str(), &now) == 0 && now.st_ino == written.st_ino && now.st_dev == written.st_dev) {
        ::rename(path.c_str(), OlderDebugLogPath().c_str());
    }
    ::flock(fd, LOCK_UN);
}

// One write per call on a descriptor opened for appending: the processes of the unit
// interleave whole texts, never parts of them.
void Append(std::u16string_view text)
{
    if (text.empty()) return;
    const int saved = errno;
    const std::string bytes = ToUtf8(text);
    const auto path = DebugLogPath();
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ssize_t written;
        do {
            written = ::write(fd, bytes.data(), bytes.size());
        } while (written < 0 && errno == EINTR);
        MoveAsideWhenFull(fd, path);
        ::close(fd);
    }
    errno = saved;
}

}  // namespace

}  // namespace oz::kernel

void OutputDebugString(LPCWSTR outputString) { oz::kernel::Append(oz::WideView(outputString)); }

void NKDbgPrintfW(LPCWSTR format, ...)
{
    std::u16string text;
    va_list args;
    va_start(args, format);
    oz::FormatV(text, format, args);
    va_end(args);
    oz::kernel::Append(text);
}
