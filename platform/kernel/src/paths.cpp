/*
 * Maps a backslash-separated device path onto a host path under the unit's root folder. MapPath
 * first refuses any path holding a refused character, then resolves "." and ".." by text alone. It
 * then walks the parts from the root, finding each on disk by its exact name or, failing that, by
 * an ASCII case-insensitive match, and keeps the stored spelling. Once a part is missing, the rest
 * are appended as typed and the result is marked as not existing. HostPath keeps only the host
 * path and turns any error into an empty result.
 */
#include <sys/stat.h>

#include <optional>
#include <vector>

#include "files_dir.h"
#include "files_path.h"
#include "oz/base/utf.h"
#include "oz/kernel/paths.h"
#include "oz/kernel/unit.h"

namespace oz::kernel {

namespace files {

namespace {

// A name without ASCII letters has only one spelling under ASCII folding, so LookUp uses this to
// skip scanning the folder.
bool HasAsciiLetter(std::string_view name)
{
    for (char c : name)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    return false;
}

// The stored spelling of `name` inside `folder`, when an entry of that name exists.
std::optional<std::string> LookUp(const std::string& folder, const std::string& name)
{
    struct stat st;
    // An exact match wins without reading the folder; lstat does not follow a final link, so a
    // dangling link still counts as present.
    if (::lstat((folder + "/" + name).c_str(), &st) == 0) return name;
    if (!HasAsciiLetter(name)) return std::nullopt;
    std::optional<std::string> best;
    DirStream dir(folder);
    while (const char* entry = dir.Next()) {
        // When entries differ only in case, such as "Data" and "DATA", the bytewise smallest
        // ("DATA") is kept, so the choice does not depend on the order the folder lists them.
        if (SameNameIgnoringCase(entry, name) && (!best || std::string_view(entry) < *best)) best = entry;
    }
    return best;
}

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool IsRefusedInName(char16_t c)
{
    // The backslash is absent from this list because MapPath reads it as the separator and exempts
    // it.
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
    // Only ASCII letters are folded; the bytes of multibyte UTF-8 characters must match exactly.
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
    // The <= also reads the part after a trailing separator; it is empty and skipped.
    while (start <= devicePath.size()) {
        size_t end = devicePath.find(u'\\', start);
        if (end == std::u16string_view::npos) end = devicePath.size();
        const std::u16string_view part = devicePath.substr(start, end - start);
        // For example, "\a\..\..\b" leaves only "b": the second ".." finds nothing to pop and is
        // dropped. Empty parts from doubled or leading separators are skipped too.
        if (part == u"..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        start = end + 1;
    }

    const std::string root = UnitRoot().string();
    // An empty path, "\" or one that collapses to nothing maps to the root itself.
    if (parts.empty()) {
        result.host = root;
        result.isRoot = result.exists = result.parentExists = true;
        return result;
    }
    // parts is not empty here, so devicePath is not empty and back() is valid.
    result.trailingSeparator = devicePath.back() == u'\\';

    std::string host = root;
    bool existing = true;
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        std::string name = ToUtf8(parts[i]);
        // The board folder is refused only directly under the root, in any letter case.
        if (i == 0 && IsBoardFolderName(name)) {
            result.error = ERROR_ACCESS_DENIED;
            return result;
        }
        if (last) {
            // parentExists is true only when every earlier part was found on disk.
            result.parentExists = existing;
            result.leaf = name;
        }
        if (existing) {
            if (auto stored = LookUp(host, name)) {
                host += "/" + *stored;
                // A file used as a folder: "\MotBody.dat\x", or "\MotBody.dat\".
                if ((!last || result.trailingSeparator) && !IsDirectory(host)) {
                    // The result is cleared so that no partly filled fields come back with the
                    // error.
                    result = MappedPath{};
                    result.error = ERROR_PATH_NOT_FOUND;
                    return result;
                }
                continue;
            }
            // From here on, no later part is looked up; each is appended exactly as typed.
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
    if (mapped.error != ERROR_SUCCESS) return std::nullopt;
    return std::filesystem::path(std::move(mapped.host));
}

}  // namespace oz::kernel
