// A library's section as the library reaches it at every use: the one of the unit the process
// belongs to now. Apart from section.h so that the libraries that use it include it themselves.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace oz::kernel {

// The section `name` of the unit the process belongs to now: attached at the first call in each
// unit (null as AttachSharedSection, and null again in that unit after a failure) and kept for
// the life of the process, as a library's section is on the device. A library asks for it at
// every use instead of keeping the address, so that a process that moves to another unit (a
// test process does, one unit per case) reaches that unit's section, not a gone unit's block.
void* UnitSharedSection(std::string_view name, std::size_t size, std::span<const std::byte> initialImage = {});

}  // namespace oz::kernel
