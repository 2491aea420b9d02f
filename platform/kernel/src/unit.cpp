/*
 * Finds the unit's board folder, creating it on demand and ignoring errors, and the unitd socket,
 * which a non-empty OZ_UNIT_SOCKET overrides.
 */
#include "oz/kernel/unit.h"

#include <cstdlib>
#include <system_error>

namespace oz::kernel {

std::filesystem::path BoardFolder()
{
    auto folder = UnitRoot() / kBoardFolderName;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

std::filesystem::path UnitSocketPath()
{
    if (const char* env = std::getenv("OZ_UNIT_SOCKET"); env && *env) return std::filesystem::path(env);
    return BoardFolder() / "unitd.sock";
}

}  // namespace oz::kernel
