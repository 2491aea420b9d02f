// Change notification on inotify: FindFirstChangeNotification, FindNextChangeNotification,
// FindCloseChangeNotification, and waiting on the handle.
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "files_path.h"
#include "host_errors.h"
#include "object.h"
#include "oz/base/utf.h"
#include "oz/kernel/find.h"
#include "oz/unit/dir_stream.h"
#include "unique_fd.h"

using namespace oz::kernel;
using namespace oz::kernel::files;
using oz::unit::files::DirStream;

namespace {

constexpr DWORD kNameChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME;
constexpr DWORD kContentChanges = FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
constexpr DWORD kKnownFilters = kNameChanges | FILE_NOTIFY_CHANGE_ATTRIBUTES | kContentChanges;
constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

class ChangeWatch final : public KernelObject {
public:
    ChangeWatch(UniqueFd inotify, std::string folder, bool atRoot, bool subtree, DWORD filter)
        : m_inotify(std::move(inotify)),
          m_top(std::move(folder)),
          m_atRoot(atRoot),
          m_subtree(subtree),
          m_filter(filter)
    {}

    // Watches the folder (and its subtree). Fails with errno set.
    bool Start()
    {
        const int wd = ::inotify_add_watch(m_inotify.Get(), m_top.c_str(), Mask());
        if (wd < 0) return false;
        m_topWatch = wd;
        m_folders[wd] = m_top;
        if (m_subtree) WatchBelow(m_top);
        return true;
    }

    DWORD Wait(DWORD milliseconds) override
    {
        const Deadline deadline(milliseconds);
        for (;;) {
            {
                std::lock_guard guard(m_lock);
                if (!m_signalled && Drain()) m_signalled = true;
                if (m_signalled) return WAIT_OBJECT_0;
            }
            if (deadline.Expired()) return WAIT_TIMEOUT;
            const DWORD left = deadline.Remaining();
            pollfd ready{m_inotify.Get(), POLLIN, 0};
            const int timeout = left == INFINITE ? -1 : static_cast<int>(std::min<DWORD>(left, INT_MAX));
            if (::poll(&ready, 1, timeout) < 0 && errno != EINTR) {
                FailWithErrno();
                return WAIT_FAILED;
            }
        }
    }

    bool WakesWatchers() const override { return true; }
    int ReadyDescriptor() const override { return m_inotify.Get(); }

    // Changes still queued signal again at the next wait.
    void Reset()
    {
        std::lock_guard guard(m_lock);
        m_signalled = false;
    }

private:
    uint32_t Mask() const
    {
        uint32_t mask = IN_ONLYDIR;
        if (m_filter & kNameChanges) mask |= kNameEvents;
        if (m_filter & FILE_NOTIFY_CHANGE_ATTRIBUTES) mask |= IN_ATTRIB;
        if (m_filter & kContentChanges) mask |= IN_MODIFY;
        if (m_subtree) mask |= IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM;  // to follow the folders
        return mask;
    }

    // Adds watches for every folder below `folder`. True when it holds any entry, which
    // appeared unseen if the folder is new.
    bool WatchBelow(const std::string& folder)
    {
        bool anyEntry = false;
        std::set<std::pair<dev_t, ino_t>> seen;  // a folder linked into itself is walked once
        std::vector<std::string> pending{folder};
        while (!pending.empty()) {
            const std::string current = std::move(pending.back());
            pending.pop_back();
            DirStream dir(current);
            while (const char* entry = dir.Next()) {
                anyEntry = true;
                const bool rootEntry = current == m_top && m_atRoot;
                if (rootEntry && IsBoardFolderName(entry)) continue;
                const std::string child = current + "/" + entry;
                // Only the root's own entries (the media) are followed where they are links; a
                // link below them is no folder of the unit, and what it names is not watched.
                struct stat st;
                if ((rootEntry ? ::stat(child.c_str(), &st) : ::lstat(child.c_str(), &st)) != 0 || !S_ISDIR(st.st_mode))
                    continue;
                if (!seen.insert({st.st_dev, st.st_ino}).second) continue;
                // A folder past the watch limit stays unwatched rather than failing the rest.
                const int wd =
                    ::inotify_add_watch(m_inotify.Get(), child.c_str(), Mask() | (rootEntry ? 0 : IN_DONT_FOLLOW));
                if (wd < 0) continue;
                m_folders[wd] = child;
                pending.push_back(child);
            }
        }
        return anyEntry;
    }

    void ForgetBelow(const std::string& folder)
    {
        const std::string prefix = folder + "/";
        for (auto it = m_folders.begin(); it != m_folders.end();) {
            if (it->second == folder || it->second.compare(0, prefix.size(), prefix) == 0) {
                ::inotify_rm_watch(m_inotify.Get(), it->first);
                it = m_folders.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Reads every queued event; true when one of them is a change the filter asks for.
    bool Drain()
    {
        alignas(inotify_event) char buffer[16384];
        bool changed = false;
        for (;;) {
            const ssize_t length = ::read(m_inotify.Get(), buffer, sizeof buffer);
            if (length <= 0) {
                if (length < 0 && errno == EINTR) continue;
                return changed;
            }
            const auto end = static_cast<size_t>(length);
            for (size_t at = 0; at + sizeof(inotify_event) <= end;) {
                inotify_event event;
                std::memcpy(&event, buffer + at, sizeof event);
                const size_t nameAt = at + sizeof event;
                const size_t nameLength = std::min<size_t>(event.len, end - nameAt);
                // The kernel pads the name with zero bytes.
                const std::string name(buffer + nameAt, strnlen(buffer + nameAt, nameLength));
                changed |= Handle(event.mask, event.wd, name);
                at = nameAt + event.len;
            }
        }
    }

    bool Handle(uint32_t mask, int watch, const std::string& name)
    {
        if (mask & IN_Q_OVERFLOW) {
            // Events were lost: folders may have appeared unseen, and something did change.
            if (m_subtree) WatchBelow(m_top);
            return true;
        }
        if (mask & IN_IGNORED) {
            m_folders.erase(watch);
            return false;
        }
        const auto found = m_folders.find(watch);
        // Events without a name concern the watched folder itself, not an entry in it.
        if (found == m_folders.end() || name.empty()) return false;
        if (watch == m_topWatch && m_atRoot && IsBoardFolderName(name)) return false;

        const bool folder = (mask & IN_ISDIR) != 0;
        bool changed = false;
        if (mask & kNameEvents)
            changed = (m_filter & (folder ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME)) != 0;
        if (mask & IN_ATTRIB) changed |= (m_filter & FILE_NOTIFY_CHANGE_ATTRIBUTES) != 0;
        if (mask & IN_MODIFY) changed |= (m_filter & kContentChanges) != 0;

        if (m_subtree && folder) {
            const std::string path = found->second + "/" + name;
            if (mask & IN_MOVED_FROM) ForgetBelow(path);
            if (mask & (IN_CREATE | IN_MOVED_TO)) {
                const bool rootEntry = watch == m_topWatch && m_atRoot;
                const int wd =
                    ::inotify_add_watch(m_inotify.Get(), path.c_str(), Mask() | (rootEntry ? 0 : IN_DONT_FOLLOW));
                if (wd >= 0) {
                    m_folders[wd] = path;
                    // Entries made in the new folder before its watch existed are changes too.
                    if (WatchBelow(path) && (m_filter & kNameChanges)) changed = true;
                }
            }
        }
        return changed;
    }

    std::mutex m_lock;
    UniqueFd m_inotify;
    std::string m_top;
    bool m_atRoot;
    bool m_subtree;
    DWORD m_filter;
    int m_topWatch = -1;
    std::unordered_map<int, std::string> m_folders;  // watch -> host folder
    bool m_signalled = false;
};

HANDLE Refuse(DWORD error)
{
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

}  // namespace

HANDLE FindFirstChangeNotificationW(LPCWSTR pathName, BOOL watchSubtree, DWORD notifyFilter)
{
    if (!pathName || notifyFilter == 0 || (notifyFilter & ~kKnownFilters) != 0) return Refuse(ERROR_INVALID_PARAMETER);
    const MappedPath mapped = MapPath(oz::WideView(pathName));
    if (mapped.error != ERROR_SUCCESS) return Refuse(mapped.error);
    struct stat st;
    if (!mapped.exists || mapped.link || ::stat(mapped.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Refuse(ERROR_PATH_NOT_FOUND);

    UniqueFd inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!inotify.Valid()) return Refuse(ErrorFromErrno(errno));
    auto watch = std::make_shared<ChangeWatch>(std::move(inotify), mapped.host, mapped.isRoot, watchSubtree != FALSE,
                                               notifyFilter);
    if (!watch->Start()) {
        // ENOSPC here is the host's limit of watches, not a full disk.
        return Refuse(errno == ENOENT   ? ERROR_PATH_NOT_FOUND
                      : errno == ENOSPC ? ERROR_TOO_MANY_OPEN_FILES
                                        : ErrorFromErrno(errno));
    }
    HANDLE handle = RegisterObject(std::move(watch));
    return handle ? handle : INVALID_HANDLE_VALUE;
}

BOOL FindNextChangeNotification(HANDLE changeHandle)
{
    const auto watch = FindObjectAs<ChangeWatch>(changeHandle);
    if (!watch) return Fail(ERROR_INVALID_HANDLE);
    watch->Reset();
    return TRUE;
}

BOOL FindCloseChangeNotification(HANDLE changeHandle)
{
    if (!FindObjectAs<ChangeWatch>(changeHandle)) return Fail(ERROR_INVALID_HANDLE);
    return CloseHandle(changeHandle);
}
