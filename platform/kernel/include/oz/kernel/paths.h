// The device's path model on the host: absolute paths from "\" with backslashes, no drive
// letters, every component matched without regard to case, ".." never leaving the unit root.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace oz::kernel {

// Maps a device path ("\NAND Flash\skin\OzMain\OzMain.tpl", "SDMMC Card\AUDIO\", "\\*.*") to a
// host path under the unit root. Existing components are matched without regard to case and
// take the stored spelling; components that do not exist yet keep the caller's spelling.
// Returns nothing for a path that cannot be mapped (the board's folder, a component that
// names an existing file as if it were a folder, ...).
std::optional<std::filesystem::path> HostPath(std::u16string_view devicePath);

}  // namespace oz::kernel
