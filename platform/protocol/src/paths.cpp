#include <sys/stat.h>
#include <time.h>

#include <cerrno>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "oz/base/utf.h"
#include "oz/unit/dir_stream.h"
#include "oz/unit/file_stamps.h"
#include "oz/unit/paths.h"

namespace oz::unit {

std::filesystem::path UnitRoot()
{
    if (const char* env = std::getenv("OZ_UNIT_ROOT"); env && *env) return std::filesystem::path(env);
    std::error_code ec;
    return std::filesystem::absolute("build/unit", ec);
}

namespace files {

namespace {

bool HasAsciiLetter(std::string_view name)
{
    for (char c : name)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    return false;
}

std::string Folded(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return folded;
}

// The case-folded names of the folders this process looked into without finding a name as
// spelled, so that every new file and every probe for an optional one does not read its whole
// folder again. Any entry created, renamed or removed in a folder, by whatever process, moves its
// change stamps on (file_stamps.h).
class FolderIndex {
public:
    // The first entry in byte order whose name is `name` without regard to ASCII case; `folder`
    // stat'ed as `st`, no earlier than `before`.
    std::optional<std::string> Find(const std::string& folder, const struct stat& st, const timespec& before,
                                    const std::string& name)
    {
        const std::lock_guard guard(m_lock);
        auto it = m_folders.find(folder);
        if (it == m_folders.end() || !it->second.Same(st)) {
            if (it != m_folders.end()) m_folders.erase(it);
            FoldedNames names = FoldedNames::Read(folder);
            if (!Settled(st, before)) return Pick(names, name);
            if (m_folders.size() >= kMaxFolders) Evict();
            it = m_folders.emplace(folder, Entry{FileStamps::Of(st), 0, std::move(names)}).first;
        }
        it->second.used = ++m_uses;
        return Pick(it->second.names, name);
    }

private:
    static constexpr size_t kMaxFolders = 256;

    struct Entry {
        FileStamps stamps;
        uint64_t used;
        FoldedNames names;

        bool Same(const struct stat& st) const { return stamps == FileStamps::Of(st); }
    };

    static std::optional<std::string> Pick(const FoldedNames& names, const std::string& name)
    {
        const std::string* stored = names.Find(name);
        return stored ? std::optional<std::string>(*stored) : std::nullopt;
    }

    void Evict()
    {
        auto oldest = m_folders.begin();
        for (auto it = m_folders.begin(); it != m_folders.end(); ++it)
            if (it->second.used < oldest->second.used) oldest = it;
        m_folders.erase(oldest);
    }

    std::mutex m_lock;
    std::unordered_map<std::string, Entry> m_folders;
    uint64_t m_uses = 0;
};

FolderIndex& Index()
{
    static FolderIndex* index = new FolderIndex();  // outlives static destruction: other threads may still map
    return *index;
}

// The stored spelling of `name` inside `folder` (stat'ed as `st` no earlier than `before`) when
// the name as spelled is known to be missing there.
std::optional<std::string> MatchIgnoringCase(const std::string& folder, const struct stat& st, const timespec& before,
                                             const std::string& name)
{
    if (!HasAsciiLetter(name)) return std::nullopt;
    return Index().Find(folder, st, before, name);
}

// The stored spelling of `name` inside `folder`, when an entry of that name exists.
std::optional<std::string> LookUp(const std::string& folder, const std::string& name)
{
    struct stat st;
    if (::lstat((folder + "/" + name).c_str(), &st) == 0) return name;
    if (!HasAsciiLetter(name)) return std::nullopt;
    const timespec before = Now();
    if (::stat(folder.c_str(), &st) != 0) return std::nullopt;
    return MatchIgnoringCase(folder, st, before, name);
}

MappedPath Refused(DWORD error)
{
    MappedPath refused;
    refused.error = error;
    return refused;
}

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsLink(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Whether one of the folders between the root's own entry and the last component of `names`
// (stored spellings, below `root`) is a link, which no device path passes through.
bool PassesThroughLink(const std::string& root, const std::vector<std::string>& names)
{
    if (names.size() < 3) return false;
    std::string host = root + "/" + names.front();
    for (size_t i = 1; i + 1 < names.size(); ++i) {
        host.append("/").append(names[i]);
        if (IsLink(host)) return true;
    }
    return false;
}

}  // namespace

FoldedNames FoldedNames::Read(const std::string& folder)
{
    FoldedNames names;
    DirStream dir(folder);
    while (const char* entry = dir.Next()) names.Add(entry);
    return names;
}

void FoldedNames::Add(std::string_view name)
{
    auto [it, added] = m_names.try_emplace(Folded(name), name);
    if (!added && name < it->second) it->second = name;
}

const std::string* FoldedNames::Find(std::string_view name) const
{
    const auto it = m_names.find(Folded(name));
    return it == m_names.end() ? nullptr : &it->second;
}

bool IsRefusedInName(char16_t c)
{
    if (c < 0x20) return true;
    switch (c) {
    case u'/':
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|': return true;
    default: return false;
    }
}

char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool SameNameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

bool IsBoardFolderName(std::string_view name) { return SameNameIgnoringCase(name, kBoardFolderName); }

MappedPath MapPath(std::u16string_view devicePath)
{
    MappedPath result;
    for (char16_t c : devicePath) {
        if (c != u'\\' && IsRefusedInName(c)) {
            result.error = ERROR_INVALID_NAME;
            return result;
        }
    }

    // Lexical first, as the device resolves "." and "..": a ".." at the root stays there.
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    while (start <= devicePath.size()) {
        size_t end = devicePath.find(u'\\', start);
        if (end == std::u16string_view::npos) end = devicePath.size();
        const std::u16string_view part = devicePath.substr(start, end - start);
        if (part == u"..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        start = end + 1;
    }

    const std::string root = UnitRoot().string();
    if (parts.empty()) {
        result.host = root;
        result.isRoot = result.exists = result.parentExists = true;
        return result;
    }
    result.trailingSeparator = devicePath.back() == u'\\';

    std::vector<std::string> names;
    names.reserve(parts.size());
    for (const std::u16string_view part : parts) names.push_back(ToUtf8(part));
    if (IsBoardFolderName(names.front())) {
        result.error = ERROR_ACCESS_DENIED;
        return result;
    }
    result.leaf = names.back();

    // Most paths name what exists with its stored spelling: one look at the whole path then.
    std::string exact = root;
    for (size_t i = 0; i + 1 < names.size(); ++i) exact.append("/").append(names[i]);
    const size_t parentLength = exact.size();
    exact.append("/").append(names.back());
    struct stat st;
    if (::lstat(exact.c_str(), &st) == 0) {
        if (PassesThroughLink(root, names)) return Refused(ERROR_PATH_NOT_FOUND);
        result.link = names.size() > 1 && S_ISLNK(st.st_mode);
        // A file used as a folder, "\MotBody.dat\", and so a link.
        if (result.trailingSeparator && (result.link || !IsDirectory(exact))) return Refused(ERROR_PATH_NOT_FOUND);
        result.host = std::move(exact);
        result.exists = result.parentExists = true;
        return result;
    }
    if (errno == ENOENT) {
        // The folder as spelled, only the last name to find without regard to case.
        const std::string parent = exact.substr(0, parentLength);
        const timespec before = Now();
        if (::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            if (PassesThroughLink(root, names)) return Refused(ERROR_PATH_NOT_FOUND);
            result.parentExists = true;
            const auto stored = MatchIgnoringCase(parent, st, before, names.back());
            if (!stored) {
                result.host = std::move(exact);
                return result;
            }
            result.host = parent + "/" + *stored;
            result.link = names.size() > 1 && IsLink(result.host);
            if (result.trailingSeparator && (result.link || !IsDirectory(result.host)))
                return Refused(ERROR_PATH_NOT_FOUND);
            result.exists = true;
            return result;
        }
    }

    std::string host = root;
    bool existing = true;
    for (size_t i = 0; i < names.size(); ++i) {
        const bool last = i + 1 == names.size();
        const std::string& name = names[i];
        if (last) result.parentExists = existing;
        if (existing) {
            if (auto stored = LookUp(host, name)) {
                host += "/" + *stored;
                const bool link = i > 0 && IsLink(host);
                // A file used as a folder, "\MotBody.dat\x" or "\MotBody.dat\", and so a link.
                if ((!last || result.trailingSeparator) && (link || !IsDirectory(host)))
                    return Refused(ERROR_PATH_NOT_FOUND);
                if (last) result.link = link;
                continue;
            }
            existing = false;
        }
        host += "/" + name;
    }
    result.host = std::move(host);
    result.exists = existing;
    return result;
}

}  // namespace files

std::optional<std::filesystem::path> HostPath(std::u16string_view devicePath)
{
    files::MappedPath mapped = files::MapPath(devicePath);
    if (mapped.error != ERROR_SUCCESS || mapped.link) return std::nullopt;
    return std::filesystem::path(std::move(mapped.host));
}

std::optional<std::filesystem::path> ProgramPath(std::u16string_view devicePath)
{
    files::MappedPath mapped = files::MapPath(devicePath);
    if (mapped.error != ERROR_SUCCESS) return std::nullopt;
    return std::filesystem::path(std::move(mapped.host));
}

}  // namespace oz::unit
