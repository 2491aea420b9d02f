// Data sections that a shared library shares between every process of the unit that loads it.
//
// A section is one block per unit and name. The first process to attach it (when no other
// process of the unit has it) finds it freshly made from the library's initial image; later
// attachers see it as the others left it. It lives while any process has it attached: a
// process's attachment ends with DetachSharedSection or with the process, however it ends, and
// the next attachment after the last one has gone starts from the initial image again. Callers
// read and write its words with atomics: nothing else orders the accesses of the processes.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace oz::kernel {

// Attaches the section `name` of `size` bytes, which starts as `initialImage` followed by zeros
// (the image may be empty, never longer than the section). Attaching a section the process has
// attached already returns the same address and counts one more attachment. Returns null with
// the last error set when the section cannot be made, or when another process attached it at a
// different size (ERROR_INVALID_DATA).
void* AttachSharedSection(std::string_view name, std::size_t size, std::span<const std::byte> initialImage = {});

// Ends one attachment of the section at this address (from AttachSharedSection); after the
// last one the address is no longer valid. Returns false for an address that is not a section.
bool DetachSharedSection(void* section);

}  // namespace oz::kernel
