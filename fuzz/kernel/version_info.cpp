// The version information reader: any bytes as a program file, then the queries a program makes
// of whatever block came out; and any bytes as a block that records its own length.
#include <cstdint>
#include <cstring>
#include <vector>

#include "oz/kernel/version_block.h"
#include "ozkernel.h"

namespace {

void Query(const void* block)
{
    LPVOID value = nullptr;
    UINT len = 0;
    if (VerQueryValue(block, u"\\VarFileInfo\\Translation", &value, &len)) {
        if (len < 4) __builtin_trap();
        volatile std::uint16_t sink = 0;
        std::memcpy(const_cast<std::uint16_t*>(&sink), value, 2);
    }
    if (VerQueryValue(block, u"\\StringFileInfo\\041204B0\\FileVersion", &value, &len)) {
        const auto* text = static_cast<const char16_t*>(value);
        if (len == 0 || text[len - 1] != 0) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (const auto block = oz::kernel::version::ReadBlockFromImage(data, size)) Query(block->data());
    // VerQueryValue trusts the recorded length, as its callers hand it what GetFileVersionInfo
    // wrote; hold it to that.
    if (size >= 4) {
        std::uint32_t recorded = 0;
        std::memcpy(&recorded, data, 4);
        if (recorded <= size) {
            std::vector<std::uint16_t> aligned(size / 2 + 1);
            std::memcpy(aligned.data(), data, size);
            Query(aligned.data());
        }
    }
    return 0;
}
