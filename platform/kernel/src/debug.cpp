#include <fcntl.h>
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

namespace {

// One write per call on a descriptor opened for appending: the processes of the unit
// interleave whole texts, never parts of them.
void Append(std::u16string_view text)
{
    if (text.empty()) return;
    const int saved = errno;
    const std::string bytes = ToUtf8(text);
    const int fd = ::open(DebugLogPath().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ssize_t written;
        do {
            written = ::write(fd, bytes.data(), bytes.size());
        } while (written < 0 && errno == EINTR);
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
