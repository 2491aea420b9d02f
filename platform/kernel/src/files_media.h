// What the board says of the removable media (unitd's media page): a handle opened on a medium
// that was removed since fails, and nothing is written to a locked card.
#pragma once

#include <cstdint>
#include <string>

#include "oz/base/types.h"
#include "oz/unit/board_protocol.h"

namespace oz::kernel::files {

// The medium a file was opened on, as it was then. No page (no unit running, or a path off the
// media) marks nothing, and such a handle is never judged.
struct MediumMark {
    const unit::board::MediaPage* page = nullptr;
    uint32_t medium = 0;
    uint32_t generation = 0;
};

MediumMark MarkMedium(const std::string& host);

// ERROR_DEVICE_NOT_CONNECTED once the marked medium was removed (even if it is back), else
// ERROR_SUCCESS.
DWORD MediumGone(const MediumMark& mark);
// ERROR_WRITE_PROTECT while the marked medium's lock is on, else ERROR_SUCCESS.
DWORD MediumLocked(const MediumMark& mark);
// ERROR_WRITE_PROTECT for a host path on a locked medium, else ERROR_SUCCESS.
inline DWORD RefuseWriteTo(const std::string& host) { return MediumLocked(MarkMedium(host)); }

}  // namespace oz::kernel::files
