// Where this unit lives on the host: the unit root that device paths map onto, the board's own
// folder inside it (settings store, registry, logs, named objects) that no device path reaches,
// and the socket of unitd.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "oz/unit/paths.h"

namespace oz::kernel {

// OZ_UNIT_ROOT, or "build/unit" below the current folder when unset.
using unit::UnitRoot;
// The board's folder: UnitRoot() / ".board". Created on first use.
std::filesystem::path BoardFolder();
// OZ_UNIT_SOCKET, or BoardFolder() / "unitd.sock" when unset.
std::filesystem::path UnitSocketPath();

// The name of the board's folder inside the root; the path mapping refuses it.
using unit::kBoardFolderName;

// How every page unitd shares through a file in the board folder begins: a reader that sees the
// magic sees the rest; a page whose unitd is gone is stale.
struct BoardPageHead {
    uint32_t magic;
    uint32_t version;
    uint32_t serverPid;
};

// The board folder's page `name` of at least `size` bytes, mapped read-only for the life of the
// process (pointers into it stay good); a unit started again makes a new file, mapped anew. Null
// when there is none of that magic and version, or its unitd is gone.
const void* MapBoardPage(const char* name, size_t size, uint32_t magic, uint32_t version);

// Where the unit's settings store stands: two equal marks mean that no value of the store
// changed between them, whichever process wrote; a unit started again gives marks of its own.
// Nothing when the unit shares no settings page (or its unitd is gone): then only asking the
// store tells what it holds.
struct SettingsMark {
    const void* page;
    uint32_t generation;
    bool operator==(const SettingsMark&) const = default;
};
std::optional<SettingsMark> CurrentSettingsMark();

}  // namespace oz::kernel
