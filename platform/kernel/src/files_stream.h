// What ReadFile and WriteFile reach through a handle: open files, and any device of the board
// that moves data as a stream ("HBT0:" is read and written in blocks). A device object that
// derives from StreamObject answers ReadFile and WriteFile; any other handle gets
// ERROR_INVALID_HANDLE from them.
#pragma once

#include "object.h"

namespace oz::kernel::detail {

class StreamObject : public KernelObject {
public:
    // Moves up to `size` bytes and reports how many in `done` (fewer only at the end of the
    // data). FALSE with the last error set on failure; `done` then holds what did move.
    virtual BOOL Read(void* buffer, DWORD size, DWORD& done) = 0;
    virtual BOOL Write(const void* buffer, DWORD size, DWORD& done) = 0;
};

}  // namespace oz::kernel::detail
