/*
 * Keeps the registry as one text file in the board folder, read whole for every query and
 * rewritten whole for every change. A key handle holds only the key's path, so every call rereads
 * the file and sees changes made by other processes. Each change runs through Modify: it takes an
 * exclusive flock on a separate lock file, loads the file, applies the change and saves. Saving
 * writes a temporary file and renames it over the old one. Reads take no lock; they rely on that
 * rename to see a whole file.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host_errors.h"
#include "object.h"
#include "oz/base/utf.h"
#include "oz/kernel/debug.h"
#include "oz/kernel/registry.h"
#include "oz/kernel/unit.h"
#include "registry_store.h"
#include "unique_fd.h"

namespace oz::kernel::registry {

namespace {

// The two predefined roots are known by these names as the first component of every key path.
constexpr std::u16string_view kLocalMachine = u"HKEY_LOCAL_MACHINE";
constexpr std::u16string_view kCurrentUser = u"HKEY_CURRENT_USER";
// The longest key name component the device accepts.
constexpr size_t kLongestName = 255;

std::filesystem::path FilePath() { return BoardFolder() / "registry"; }

// Holds the key's path and no data, so the handle stays usable even if the key is removed from the
// file meanwhile.
class KeyObject final : public KernelObject {
public:
    explicit KeyObject(std::u16string path) : m_path(std::move(path)) {}
    const std::u16string& Path() const { return m_path; }

private:
    const std::u16string m_path;
};

std::optional<std::u16string> PathOf(HKEY key)
{
    // The predefined roots are not registered objects; they map to their fixed names.
    if (key == HKEY_LOCAL_MACHINE) return std::u16string(kLocalMachine);
    if (key == HKEY_CURRENT_USER) return std::u16string(kCurrentUser);
    if (auto object = FindObjectAs<KeyObject>(reinterpret_cast<HANDLE>(key))) return object->Path();
    return std::nullopt;
}

// Reads to end of file, retrying reads cut short by a signal; any other read error returns false
// with errno set.
bool ReadAll(int fd, std::string& out)
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        out.append(buffer, static_cast<size_t>(got));
    }
}

bool WriteAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        // A short write is continued from where it stopped until all the text is written.
        const ssize_t put = ::write(fd, text.data(), text.size());
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<size_t>(put));
    }
    return true;
}

// Replaces the file at `path` whole: a reader sees the old text or the new, never a mixture,
// and a crash in the middle leaves the old.
LONG ReplaceFile(const std::filesystem::path& path, std::string_view text)
{
    // The temporary file sits beside the target, so the rename stays on one file system and
    // replaces the file in one step.
    const auto temporary = std::filesystem::path(path).concat(".new");
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd.Valid()) return static_cast<LONG>(ErrorFromErrno(errno));
    // The data is flushed before the rename, so the name never points at text that has not reached
    // the disk.
    if (!WriteAll(fd.Get(), text) || ::fsync(fd.Get()) != 0) {
        const auto error = static_cast<LONG>(ErrorFromErrno(errno));
        ::unlink(temporary.c_str());
        return error;
    }
    // The file is closed before the rename.
    fd.Reset();
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const auto error = static_cast<LONG>(ErrorFromErrno(errno));
        ::unlink(temporary.c_str());
        return error;
    }
    // Flushing the folder makes the rename itself last; a failure here is ignored, as the file has
    // already been replaced.
    UniqueFd folder(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Valid()) ::fsync(folder.Get());
    return ERROR_SUCCESS;
}

// The registry as its file holds it now.
struct Snapshot {
    Tree tree;
    // The raw text lets Save keep a copy of a damaged file before rewriting it.
    std::string text;
    unsigned damagedLines = 0;
    unsigned firstDamagedLine = 0;
    LONG error = ERROR_SUCCESS;
};

Snapshot Load()
{
    Snapshot snapshot;
    UniqueFd fd(::open(FilePath().c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) {
        // A missing file is an empty registry, not an error.
        if (errno != ENOENT) snapshot.error = static_cast<LONG>(ErrorFromErrno(errno));
        return snapshot;
    }
    if (!ReadAll(fd.Get(), snapshot.text)) {
        snapshot.error = static_cast<LONG>(ErrorFromErrno(errno));
        return snapshot;
    }
    // Parse skips lines it cannot read, counting them and noting the first one.
    snapshot.tree = Tree::Parse(snapshot.text, snapshot.damagedLines, snapshot.firstDamagedLine);
    return snapshot;
}

// Held by every change from reading the file to replacing it, in every process of the unit.
class ChangeLock {
public:
    ChangeLock() : m_fd(::open((BoardFolder() / "registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (!m_fd.Valid()) return;
        // flock blocks until the lock is free. Interrupted waits are retried; any other failure
        // leaves Held false, and Modify then returns ERROR_ACCESS_DENIED.
        while (::flock(m_fd.Get(), LOCK_EX) != 0) {
            if (errno != EINTR) {
                m_fd.Reset();
                return;
            }
        }
    }
    bool Held() const { return m_fd.Valid(); }

private:
    UniqueFd m_fd;  // closing it ends the lock
};

LONG Save(const Snapshot& before, const Tree& tree)
{
    const auto path = FilePath();
    // The damaged copy is made only when a change is saved; reading a damaged file never rewrites
    // it. The copy's name carries the save time in whole seconds.
    if (before.damagedLines > 0) {
        // Rewriting drops the lines that could not be read: keep the file as it was first.
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        const auto kept = std::filesystem::path(path).concat(".damaged-" + std::to_string(seconds));
        const LONG error = ReplaceFile(kept, before.text);
        // If the copy cannot be written, the damaged file is not rewritten either.
        if (error != ERROR_SUCCESS) return error;
        const std::string message = "[REGISTRY] " + std::to_string(before.damagedLines) +
                                    " unreadable line(s) from line " + std::to_string(before.firstDamagedLine) +
                                    " skipped; the file is kept as " + kept.filename().string() + "\r\n";
        OutputDebugString(ToUtf16(message).c_str());
    }
    return ReplaceFile(path, tree.Serialize());
}

// Runs `change` on the current tree under the change lock and saves the result when it
// returns ERROR_SUCCESS and says it changed something.
template <class Change>
LONG Modify(Change change)
{
    // The lock is taken before loading, so no other process's change can land between this load
    // and this save and be overwritten.
    ChangeLock lock;
    if (!lock.Held()) return ERROR_ACCESS_DENIED;
    Snapshot snapshot = Load();
    if (snapshot.error != ERROR_SUCCESS) return snapshot.error;
    bool changed = false;
    const LONG result = change(snapshot.tree, changed);
    // On an error, or when nothing changed, the file is not touched at all.
    if (result != ERROR_SUCCESS || !changed) return result;
    return Save(snapshot, snapshot.tree);
}

bool ValidComponents(const std::vector<std::u16string>& components)
{
    // Lengths are counted in UTF-16 code units.
    for (const auto& component : components)
        if (component.size() > kLongestName) return false;
    return true;
}

LONG OpenOrCreate(HKEY key, LPCWSTR subKey, PHKEY result, LPDWORD disposition, bool create)
{
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    const auto base = PathOf(key);
    if (!base) return ERROR_INVALID_HANDLE;
    const auto components = SplitPath(WideView(subKey));
    if (!ValidComponents(components)) return ERROR_INVALID_PARAMETER;

    std::u16string path;
    bool created = false;
    LONG status;
    if (create) {
        // Create runs under the change lock; the file is written only when a key was actually
        // created, so opening an existing key through this path does not rewrite it.
        status = Modify([&](Tree& tree, bool& changed) {
            path = tree.Create(*base, components, created);
            changed = created;
            return ERROR_SUCCESS;
        });
    } else {
        // Opening without creating reads the file without taking the lock.
        Snapshot snapshot = Load();
        status = snapshot.error;
        if (status == ERROR_SUCCESS) {
            std::u16string wanted = *base;
            for (const auto& component : components) wanted += u'\\' + component;
            // An empty sub-key opens the base key itself, without checking the file.
            if (components.empty())
                path = *base;
            else if (Key* found = snapshot.tree.Find(wanted))
                path = found->path;
            else
                status = ERROR_FILE_NOT_FOUND;
        }
    }
    if (status != ERROR_SUCCESS) return status;
    // Each open makes a new handle, even for a key that is already open.
    HANDLE handle = RegisterObject(std::make_shared<KeyObject>(path));
    if (!handle) return ERROR_TOO_MANY_OPEN_FILES;
    *result = reinterpret_cast<HKEY>(handle);
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

}  // namespace

}  // namespace oz::kernel::registry

using namespace oz::kernel;
using namespace oz::kernel::registry;

LONG RegCreateKeyEx(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY result,
                    LPDWORD disposition)
{
    return OpenOrCreate(key, subKey, result, disposition, true);
}

LONG RegOpenKeyEx(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result)
{
    return OpenOrCreate(key, subKey, result, nullptr, false);
}

LONG RegSetValueEx(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD cbData)
{
    const auto path = PathOf(key);
    if (!path) return ERROR_INVALID_HANDLE;
    // REG_DWORD data must be exactly four bytes; other types take any length, and zero bytes may
    // come with null data.
    if ((cbData > 0 && !data) || (type == REG_DWORD && cbData != sizeof(DWORD))) return ERROR_INVALID_PARAMETER;
    const auto parts = SplitPath(*path);
    // A path with a single component is one of the roots.
    if (parts.size() < 2) return ERROR_ACCESS_DENIED;  // the roots hold keys, not values
    const std::u16string name(oz::WideView(valueName));
    return Modify([&](Tree& tree, bool& changed) {
        // The key exists unless someone removed it from the file while it was open: then the
        // value brings it back rather than getting lost.
        bool created = false;
        // Create splits the path into its root and the rest, and returns the key's path for Find.
        Key* target = tree.Find(tree.Create(parts.front(), {parts.begin() + 1, parts.end()}, created));
        if (!target) return static_cast<LONG>(ERROR_GEN_FAILURE);
        std::vector<BYTE> bytes(data, data + cbData);
        // An existing value of this name takes both the new type and the new data.
        if (Value* existing = Tree::FindValue(*target, name)) {
            existing->type = type;
            existing->data = std::move(bytes);
        } else {
            target->values.push_back(Value{name, type, std::move(bytes)});
        }
        changed = true;
        return static_cast<LONG>(ERROR_SUCCESS);
    });
}

LONG RegQueryValueEx(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD cbData)
{
    const auto path = PathOf(key);
    if (!path) return ERROR_INVALID_HANDLE;
    // With data null, the call only reports the size through cbData.
    if (data && !cbData) return ERROR_INVALID_PARAMETER;
    Snapshot snapshot = Load();
    if (snapshot.error != ERROR_SUCCESS) return snapshot.error;
    Key* found = snapshot.tree.Find(*path);
    Value* value = found ? Tree::FindValue(*found, oz::WideView(valueName)) : nullptr;
    if (!value) return ERROR_FILE_NOT_FOUND;
    if (type) *type = value->type;
    const auto size = static_cast<DWORD>(value->data.size());
    if (data) {
        // When the buffer is too small, the needed size is written back and nothing is copied.
        if (*cbData < size) {
            *cbData = size;
            return ERROR_MORE_DATA;
        }
        if (size > 0) std::memcpy(data, value->data.data(), size);
    }
    if (cbData) *cbData = size;
    return ERROR_SUCCESS;
}

LONG RegDeleteValue(HKEY key, LPCWSTR valueName)
{
    const auto path = PathOf(key);
    if (!path) return ERROR_INVALID_HANDLE;
    const auto name = oz::WideView(valueName);
    return Modify([&](Tree& tree, bool& changed) {
        Key* found = tree.Find(*path);
        if (!found) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
        for (auto it = found->values.begin(); it != found->values.end(); ++it) {
            // Only the first value whose name matches under SameName is removed.
            if (SameName(it->name, name)) {
                found->values.erase(it);
                changed = true;
                return static_cast<LONG>(ERROR_SUCCESS);
            }
        }
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    });
}

LONG RegFlushKey(HKEY key)
{
    // Every change reached the file before its call returned.
    return PathOf(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegCloseKey(HKEY key)
{
    // The predefined roots were never registered, so closing them always succeeds.
    if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER) return ERROR_SUCCESS;
    const auto handle = reinterpret_cast<HANDLE>(key);
    // A handle that is not a key is refused and left registered.
    if (!FindObjectAs<KeyObject>(handle) || !UnregisterObject(handle)) return ERROR_INVALID_HANDLE;
    return ERROR_SUCCESS;
}
