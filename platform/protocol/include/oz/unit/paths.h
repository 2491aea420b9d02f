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
// host path under the unit root, for reading or writing what it names. Existing components are
// matched without regard to case and take the stored spelling; components that do not exist yet
// keep the caller's spelling. Returns nothing for a path that cannot be mapped (the board's
// folder, a component that names an existing file as if it were a folder, a link: see
// MappedPath::link).
std::optional<std::filesystem::path> HostPath(std::u16string_view devicePath);

// The host path of a program to start: as HostPath, but the last component may be a link, which
// the start follows. Development roots and test units lay the built programs so; a program is
// run, never read or written through the path.
std::optional<std::filesystem::path> ProgramPath(std::u16string_view devicePath);

}  // namespace oz::unit

// What the file functions need to know beyond the host path.
namespace oz::unit::files {

struct MappedPath {
    // Non-zero when the path cannot name anything on this unit (ERROR_INVALID_NAME for a name
    // the device could not store, ERROR_ACCESS_DENIED for the board's folder,
    // ERROR_PATH_NOT_FOUND for a file used as a folder). Nothing below is set then.
    DWORD error = ERROR_SUCCESS;
    std::string host;           // UTF-8 host path below the unit root
    std::string leaf;           // the caller's spelling of the last component; empty for the root
    bool isRoot = false;        // the unit root itself ("\", "", "\..")
    bool exists = false;        // every component exists (the last one may be any kind of entry)
    bool parentExists = false;  // the folder that holds (or would hold) the last component exists
    bool trailingSeparator = false;
    // The last component is a link below the root's own entries. The device has no links: one
    // laid there from the host side (a card's folder holding them) is an entry of its own that
    // holds nothing, listed as a plain entry, deleted as itself, and never read, written, entered
    // or watched through, so that nothing outside the unit root is reached by way of it. A path
    // never passes through such a link (ERROR_PATH_NOT_FOUND, as for a file used as a folder).
    // The root's own entries, the media, are the board's: one may be a link, which is followed
    // (a medium mounted from elsewhere).
    bool link = false;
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
