// A block of memory that every process of the unit joining the same file shares, alive while
// any process holds it: the ground of named mutexes, named mappings and library sections.
//
// Each holder keeps a shared lock on one byte of the file (an open-file-description lock, so the
// kernel drops it when the descriptor closes, also when the process is killed). A joiner that can
// take that byte exclusively holds the only claim: the block is then made afresh. Joining happens
// under an exclusive lock on another byte, so two processes never both think they are first,
// and nobody sees a block before its first holder initialised it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>

#include "unique_fd.h"

namespace oz::kernel::sync {

class SharedBlock {
public:
    using Initialiser = std::function<void(std::span<std::byte>)>;
    struct Joined {
        std::unique_ptr<SharedBlock> block;  // null on failure, with the last error set
        bool existed = false;                // another holder had it
    };

    // Joins the block in the file at `path` (created when missing). When nobody holds it, it
    // becomes `size` zero bytes on which `initialise` (may be empty) runs; otherwise it keeps the
    // size and contents its holders gave it. Its blocks on the medium are taken first: on a
    // medium without room for them it is refused (ERROR_DISK_FULL), never a fault when touched.
    static Joined Join(const std::filesystem::path& path, std::size_t size, const Initialiser& initialise);

    struct Key {
    private:
        friend class SharedBlock;
        Key() = default;
    };
    SharedBlock(Key, UniqueFd fd, void* base, std::size_t size);
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;
    ~SharedBlock();

    std::span<std::byte> Bytes() const { return {static_cast<std::byte*>(m_base), m_size}; }
    int Fd() const { return m_fd.Get(); }

private:
    UniqueFd m_fd;
    void* m_base;
    std::size_t m_size;
};

}  // namespace oz::kernel::sync
