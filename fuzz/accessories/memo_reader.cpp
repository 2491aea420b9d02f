// The memo reader on any bytes: an error or a memo, never a crash; what it reads writes back
// and reads again to the same memo.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "MemoEmf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    memo::Memo first;
    if (memo::Read({data, size}, first) != memo::ReadError::None) return 0;
    memo::Memo second;
    const auto bytes = memo::Write(first, memo::Device{800, 480, 152, 91});
    if (memo::Read(bytes, second) != memo::ReadError::None) std::abort();
    if (second.points != first.points) std::abort();
    return 0;
}
