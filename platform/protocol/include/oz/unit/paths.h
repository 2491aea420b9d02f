// The device's path model on the host: absolute paths from "\" with backslashes, no drive
// letters, every component matched without regard to case, ".." never leaving the unit root.
// unitd finds the boot program with it as every program finds its files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "oz/base/types.h"

namespace oz::unit {

// OZ_UNIT_ROOT, or "build/unit" below the current folder when unset.
std::filesystem::path UnitRoot();

// The name of the board's folder inside the root; the path mapping refuses it.
inline constexpr const char* kBoardFolderName = ".board";

// Maps a device path ("\NAND Flash\skin\OzMain\OzMain.tpl", "SDMMC Card\AUDIO\", "\\*.*") to a
// host path under the unit root. Existing components are matched without regard to case and
// take the stored spelling; components that do not exist yet keep the caller's spelling.
// Returns nothing for a path that cannot be mapped (the board's folder, a component that
// names an existing file as if it were a folder, ...).
std::optional<std::filesystem::path> HostPath(std::u16string_view devicePath);

}  // namespace oz::unit

// What the file functions need to know beyond the host path.
namespace oz::unit::files {

struct MappedPath {
    // Non-zero when the path cannot name anything on this unit (ERROR_INVALID_NAME for a name
    // the device could not store, ERROR_ACCESS_DENIED for the board's folder,
    // ERROR_PATH_NOT_FOUND for a file used as a folder). Nothing below is set then.
    DWORD error = ERROR_SUCCESS;
    std::string host;          // UTF-8 host path below the unit root
    std::string leaf;          // the caller's spelling of the last component; empty for the root
    bool isRoot = false;       // the unit root itself ("\", "", "\..")
    bool exists = false;       // every component exists (the last one may be any kind of entry)
    bool parentExists = false; // the folder that holds (or would hold) the last component exists
    bool trailingSeparator = false;
};

// Maps a device path. Existing components take their stored spelling (an exact match first,
// else the first entry in byte order that matches without regard to ASCII case); missing ones
// keep the caller's spelling.
MappedPath MapPath(std::u16string_view devicePath);

// Characters the device never allows in a name ('/' among them: it is no separator on the
// device, and a host name cannot hold one). '\\' separates, '*' and '?' are wildcards.
bool IsRefusedInName(char16_t c);

// ASCII case folding, the only folding the device's names need from us (other scripts compare
// exactly).
bool SameNameIgnoringCase(std::string_view a, std::string_view b);
char16_t FoldAscii(char16_t c);

// A folder's names without regard to ASCII case, each folded name held by the first stored
// spelling in byte order (the one a path spelled otherwise resolves to).
class FoldedNames {
public:
    // The entries of a host folder; none when it cannot be read.
    static FoldedNames Read(const std::string& folder);
    void Add(std::string_view name);
    // The stored spelling that `name` resolves to, when one does.
    const std::string* Find(std::string_view name) const;

private:
    std::unordered_map<std::string, std::string> m_names;  // folded -> stored
};

// True for the board's folder name at the root, in any case.
bool IsBoardFolderName(std::string_view name);

}  // namespace oz::unit::files
