// The version block every program built here carries (see oz/kernel/version_block.h).
#include "oz/kernel/version_block.h"

namespace {

constexpr auto kBlock = oz::kernel::version::MakeFileVersionBlock(u"" OZ_FILE_VERSION);

}  // namespace

// Read from the file, never referenced by the program.
[[gnu::used, gnu::section(".oz_version")]] const std::array<unsigned char, kBlock.size()> ozVersionBlock = kBlock;
