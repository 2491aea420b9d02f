// The unit root on the host: the storage media the device's paths start from, and the board's
// own folder that no device path reaches.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace oz::unitd {

// Creates whatever of the root's media folders and board folder is missing; a folder already
// there under another case ("NAND FLASH") is kept as it is. Returns the board folder, or nothing
// with `error` set.
std::optional<std::filesystem::path> LayOutUnitRoot(const std::filesystem::path& root, std::string& error);

}  // namespace oz::unitd
