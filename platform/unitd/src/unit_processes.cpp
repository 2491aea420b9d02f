#include "unit_processes.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>

#include "oz/unit/unique_fd.h"

namespace oz::unitd {

namespace {

// Deeper than any real chain of processes; a longer walk is taken for a loop of reused ids.
constexpr int kMaxAncestors = 4096;

// The parent of a process, from /proc/PID/stat: "PID (NAME) STATE PPID ...", where the name may
// hold anything, parentheses and blanks too, so the fields are counted from its last ')'.
// Nothing for a process that is not there (or unreadable); `starved` when no descriptor was left.
std::optional<pid_t> ParentOf(pid_t pid, bool& starved)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const unit::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    starved = !fd && (errno == EMFILE || errno == ENFILE);
    if (!fd) return std::nullopt;
    char buffer[512];
    ssize_t n;
    do {
        n = ::read(fd.Get(), buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return std::nullopt;
    const std::string_view stat(buffer, static_cast<size_t>(n));
    const size_t close = stat.rfind(')');
    // ") S PPID": the state is one letter.
    if (close == std::string_view::npos || close + 4 >= stat.size()) return std::nullopt;
    const char* first = stat.data() + close + 4;
    pid_t parent = 0;
    const auto [end, ec] = std::from_chars(first, stat.data() + stat.size(), parent);
    if (ec != std::errc() || end == first) return std::nullopt;
    return parent;
}

}  // namespace

bool AdoptOrphans(std::string& error)
{
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0) return true;
    error = std::string("cannot adopt the orphans of the unit's programs: ") + std::strerror(errno);
    return false;
}

std::optional<bool> OfTheUnit(pid_t pid)
{
    const pid_t self = ::getpid();
    if (pid <= 0) return true;
    for (int depth = 0; depth < kMaxAncestors; ++depth) {
        if (pid == self) return true;
        if (pid == 1) return false;
        bool starved = false;
        const auto parent = ParentOf(pid, starved);
        if (starved) return std::nullopt;
        if (!parent) return true;
        // Parent 0: the top of another tree (the kernel's own, or a namespace's first process).
        if (*parent <= 0) return false;
        pid = *parent;
    }
    return true;
}

void ReapOrphans(pid_t keep)
{
    for (;;) {
        siginfo_t info = {};
        if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0) return;
        if (info.si_pid == keep) return;
        int rc;
        do {
            rc = ::waitid(P_PID, static_cast<id_t>(info.si_pid), &info, WEXITED | WNOHANG);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) return;
    }
}

}  // namespace oz::unitd
