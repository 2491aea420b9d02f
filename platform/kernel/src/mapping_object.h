// A file mapping as a kernel object: the descriptor of what it maps (a file, anonymous memory or
// a named block of the unit), its size and whether it may be written.
#pragma once

#include <cstdint>
#include <memory>

#include "object.h"
#include "section_block.h"
#include "unique_fd.h"

namespace oz::kernel::sync {

class MappingObject final : public KernelObject {
public:
    // A file or anonymous memory, owned through `fd`.
    MappingObject(UniqueFd fd, uint64_t size, bool writable) : m_fd(std::move(fd)), m_size(size), m_writable(writable)
    {}
    // A named block of the unit; holding the block keeps this process among its holders.
    explicit MappingObject(std::unique_ptr<SharedBlock> block)
        : m_block(std::move(block)), m_size(m_block->Bytes().size()), m_writable(true)
    {}

    int Fd() const { return m_block ? m_block->Fd() : m_fd.Get(); }
    uint64_t Size() const { return m_size; }
    bool Writable() const { return m_writable; }

private:
    UniqueFd m_fd;
    std::unique_ptr<SharedBlock> m_block;
    uint64_t m_size;
    bool m_writable;
};

}  // namespace oz::kernel::sync
