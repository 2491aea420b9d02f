// Where this unit lives on the host: the unit root that device paths map onto, the board's own
// folder inside it (settings store, registry, logs, named objects) that no device path reaches,
// and the socket of unitd.
#pragma once

#include <filesystem>

namespace oz::kernel {

// OZ_UNIT_ROOT, or "build/unit" below the current folder when unset.
std::filesystem::path UnitRoot();
// The board's folder: UnitRoot() / ".board". Created on first use.
std::filesystem::path BoardFolder();
// OZ_UNIT_SOCKET, or BoardFolder() / "unitd.sock" when unset.
std::filesystem::path UnitSocketPath();

// The name of the board's folder inside the root; the path mapping refuses it.
inline constexpr const char* kBoardFolderName = ".board";

}  // namespace oz::kernel
