// FindFirstFile, FindNextFile, FindClose.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "files_attributes.h"
#include "files_copy.h"
#include "files_path.h"
#include "find_match.h"
#include "host_errors.h"
#include "object.h"
#include "oz/base/utf.h"
#include "oz/kernel/find.h"
#include "oz/unit/dir_stream.h"

using namespace oz::kernel;
using namespace oz::kernel::files;
using oz::unit::files::DirStream;

namespace {

// A search's matches, taken when it starts and sorted; each is looked at when it is handed
// out, so an entry removed meanwhile is skipped rather than reported stale. A link is reported as
// what it names only among the root's own entries (a medium mounted by a link); below them it is
// a plain entry, never a folder a scan would enter.
class Search final : public KernelObject {
public:
    Search(std::string folder, std::vector<std::string> names, bool followLinks)
        : m_folder(std::move(folder)), m_names(std::move(names)), m_followLinks(followLinks)
    {}

    bool Next(WIN32_FIND_DATAW& data)
    {
        while (m_next < m_names.size()) {
            const std::string& name = m_names[m_next++];
            EntryInfo info;
            const std::string path = m_folder + "/" + name;
            if (!(m_followLinks ? InspectPath(path, info) : InspectEntry(path, info))) continue;
            Fill(name, info, data);
            return true;
        }
        return false;
    }

private:
    static void Fill(const std::string& name, const EntryInfo& info, WIN32_FIND_DATAW& data)
    {
        data = WIN32_FIND_DATAW{};
        data.dwFileAttributes = info.attributes;
        data.ftCreationTime = info.creationTime;
        data.ftLastAccessTime = info.lastAccessTime;
        data.ftLastWriteTime = info.lastWriteTime;
        data.nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(info.size & 0xFFFFFFFFu);
        const std::u16string wide = oz::ToUtf16(name);
        const size_t length = std::min<size_t>(wide.size(), MAX_PATH - 1);
        std::copy_n(wide.begin(), length, data.cFileName);
    }

    std::string m_folder;
    std::vector<std::string> m_names;
    bool m_followLinks;
    size_t m_next = 0;
};

HANDLE Refuse(DWORD error)
{
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

bool IsFolder(const std::string& host)
{
    struct stat st;
    return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findFileData)
{
    if (!fileName || !findFileData) return Refuse(ERROR_INVALID_PARAMETER);
    std::u16string_view path = oz::WideView(fileName);
    // "\NAND Flash\" names the folder itself, as "\NAND Flash" does.
    while (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
    const size_t split = path.rfind(u'\\');
    const std::u16string_view folderPart =
        split == std::u16string_view::npos ? std::u16string_view() : path.substr(0, split);
    const std::u16string_view leaf = split == std::u16string_view::npos ? path : path.substr(split + 1);
    if (leaf.empty()) return Refuse(ERROR_FILE_NOT_FOUND);  // the root has no entry of its own

    std::string folder;
    std::vector<std::string> names;
    bool followLinks;
    if (!HasWildcards(leaf)) {
        const MappedPath mapped = MapPath(oz::WideView(fileName));  // a file named with "\" at its end is refused
        if (mapped.error != ERROR_SUCCESS) return Refuse(mapped.error);
        if (mapped.isRoot) return Refuse(ERROR_FILE_NOT_FOUND);
        if (!mapped.exists) return Refuse(MissingError(mapped));
        const size_t slash = mapped.host.rfind('/');
        folder = mapped.host.substr(0, slash);
        names.push_back(mapped.host.substr(slash + 1));
        followLinks = !mapped.link;
    } else {
        for (char16_t c : leaf)
            if (c != u'*' && c != u'?' && IsRefusedInName(c)) return Refuse(ERROR_INVALID_NAME);
        const MappedPath mapped = MapPath(folderPart);
        if (mapped.error != ERROR_SUCCESS) return Refuse(mapped.error);
        if (!mapped.exists || mapped.link || !IsFolder(mapped.host)) return Refuse(ERROR_PATH_NOT_FOUND);
        folder = mapped.host;
        followLinks = mapped.isRoot;
        DirStream dir(folder);
        if (!dir.Valid()) return Refuse(ErrorFromErrno(errno));
        while (const char* entry = dir.Next()) {
            if (mapped.isRoot && IsBoardFolderName(entry)) continue;
            if (IsCopyTemporaryName(entry)) continue;  // a copy not yet (or never) complete
            if (MatchesPattern(leaf, oz::ToUtf16(entry))) names.emplace_back(entry);
        }
        std::sort(names.begin(), names.end());
    }

    auto search = std::make_shared<Search>(std::move(folder), std::move(names), followLinks);
    if (!search->Next(*findFileData)) return Refuse(ERROR_FILE_NOT_FOUND);
    HANDLE handle = RegisterObject(std::move(search));
    if (!handle) return INVALID_HANDLE_VALUE;
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL FindNextFileW(HANDLE findFile, LPWIN32_FIND_DATAW findFileData)
{
    const auto search = FindObjectAs<Search>(findFile);
    if (!search) return Fail(ERROR_INVALID_HANDLE);
    if (!findFileData) return Fail(ERROR_INVALID_PARAMETER);
    if (!search->Next(*findFileData)) return Fail(ERROR_NO_MORE_FILES);
    return TRUE;
}

BOOL FindClose(HANDLE findFile)
{
    if (!FindObjectAs<Search>(findFile)) return Fail(ERROR_INVALID_HANDLE);
    return CloseHandle(findFile);
}
