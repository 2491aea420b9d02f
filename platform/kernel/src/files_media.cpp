#include "files_media.h"

#include <atomic>
#include <cstddef>

#include "files_path.h"
#include "oz/kernel/unit.h"

namespace oz::kernel::files {

namespace {

namespace board = unit::board;

uint32_t Load(const uint32_t& word) { return std::atomic_ref<const uint32_t>(word).load(std::memory_order_acquire); }

static_assert(offsetof(board::MediaPage, magic) == offsetof(BoardPageHead, magic) &&
              offsetof(board::MediaPage, version) == offsetof(BoardPageHead, version) &&
              offsetof(board::MediaPage, serverPid) == offsetof(BoardPageHead, serverPid));

// The page of the unit this process belongs to.
const board::MediaPage* CurrentPage()
{
    return static_cast<const board::MediaPage*>(
        MapBoardPage(board::kMediaFileName, sizeof(board::MediaPage), board::kMediaMagic, board::kMediaVersion));
}

}  // namespace

MediumMark MarkMedium(const std::string& host)
{
    const std::string root = UnitRoot().string();
    if (host.size() <= root.size() + 1 || host.compare(0, root.size(), root) != 0 || host[root.size()] != '/')
        return {};
    const size_t end = host.find('/', root.size() + 1);
    const std::string_view first = std::string_view(host).substr(
        root.size() + 1, end == std::string::npos ? std::string::npos : end - root.size() - 1);
    for (uint32_t medium = 0; medium < board::kMediumCount; ++medium) {
        if (!SameNameIgnoringCase(first, board::kMediumFolders[medium])) continue;
        const board::MediaPage* page = CurrentPage();
        if (!page) return {};
        return {page, medium, Load(page->media[medium].generation)};
    }
    return {};
}

DWORD MediumGone(const MediumMark& mark)
{
    if (!mark.page) return ERROR_SUCCESS;
    // The generation alone judges: a folder a test or a person makes on the host is no removal,
    // and every removal through the board moves the generation first.
    if (Load(mark.page->media[mark.medium].generation) != mark.generation) return ERROR_DEVICE_NOT_CONNECTED;
    return ERROR_SUCCESS;
}

DWORD MediumLocked(const MediumMark& mark)
{
    if (!mark.page || Load(mark.page->media[mark.medium].writeProtect) == 0) return ERROR_SUCCESS;
    return ERROR_WRITE_PROTECT;
}

}  // namespace oz::kernel::files
