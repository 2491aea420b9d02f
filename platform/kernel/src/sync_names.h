// Where the unit keeps its named objects (named mutexes and mappings, library sections): one
// file each in the board's folder, so that units with different roots never meet.
#pragma once

#include <filesystem>
#include <string_view>

namespace oz::kernel::sync {

// BoardFolder() / "objects" / "<kind>.<name>", the name made safe for a file name (bytes other
// than letters, digits, '.', '_' and '-' as %XX; a long name shortened and completed by a hash
// of the whole). Names are compared exactly, as the device compares object names. Creates the
// folder.
std::filesystem::path NamedObjectPath(std::string_view kind, std::string_view utf8Name);

}  // namespace oz::kernel::sync
