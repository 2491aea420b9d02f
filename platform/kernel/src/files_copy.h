// Copying a file's data and identity to a new place, whole or not at all.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "oz/base/types.h"

namespace oz::kernel::files {

// The prefix of a copy's temporary name: such files are never listed, and unitd removes the
// ones an ended process left behind.
inline constexpr std::string_view kCopyTemporaryPrefix = ".oz-copy-";
inline bool IsCopyTemporaryName(std::string_view name) { return name.starts_with(kCopyTemporaryPrefix); }

struct CopyOptions {
    // The data reaches the medium before the copy takes its name.
    bool flush = false;
    // Called between chunks of the data; false aborts the copy (with ERROR_OPERATION_ABORTED).
    // Set, it makes the chunks small.
    std::function<bool()> betweenChunks;
    // Called between chunks too: the error that ends the copy at once (its medium went), or
    // ERROR_SUCCESS. Set, it keeps the chunks short enough to notice soon.
    std::function<DWORD()> checkMedia;
    // Called once the data is written, before the copy takes its name: the last error to fail
    // with, or ERROR_SUCCESS.
    std::function<DWORD()> beforePublish;
};

// Copies written under temporary names that take their real names together, once every one of
// them is on the medium: one flush for many files rather than one each, and each file still
// named only when whole and durable. Copies never committed are removed with the batch.
class CopyBatch {
public:
    // With `flush`, the data reaches the medium before any copy takes its name, and the names
    // reach it before Commit returns.
    explicit CopyBatch(bool flush);
    CopyBatch(const CopyBatch&) = delete;
    CopyBatch& operator=(const CopyBatch&) = delete;
    ~CopyBatch();

    // Writes the open file `source` (data, kept attributes, permissions, last-write time) in
    // `target`'s folder under a temporary name; `options.beforePublish` and `options.checkMedia`
    // are asked again at Commit. ERROR_SUCCESS or the error to give.
    DWORD Add(int source, const std::string& target, bool replace, const CopyOptions& options = {});
    // Gives every copy added its real name, in the order added; stops at the first error, and the
    // copies not named by then are removed.
    DWORD Commit();

    size_t Count() const;
    uint64_t Bytes() const { return m_bytes; }

private:
    struct Pending;
    bool m_flush;
    std::vector<Pending> m_copies;
    uint64_t m_bytes = 0;
};

// Copies the open file `source` (data, kept attributes, permissions, last-write time) to
// `target` through a temporary file in the target's folder that takes the target's name only
// when complete. Without `replace` an existing target fails with ERROR_FILE_EXISTS. Returns
// ERROR_SUCCESS or the last error to give.
DWORD CopyToPath(int source, const std::string& target, bool replace, const CopyOptions& options = {});

}  // namespace oz::kernel::files
