// Fuzz target: a DAB source's label block as the broadcast fills it. Input: up to 1024 bytes of
// the block (the rest zero); the text is converted both ways the receiver does: the block's own
// length and character set, and the input's bytes straight through the Hangul conversion.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "brodix/live_logic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::array<unsigned char, brodix::kDlsBlockBytes> block{};
    std::memcpy(block.data(), data, std::min(size, block.size()));
    const std::u16string text = brodix::DlsText(block);
    if (text.size() >= brodix::kDlsTextUnits) __builtin_trap();

    // Exactly the input on the heap, so that a read past it is caught.
    std::vector<unsigned char> in(data, data + size);
    std::vector<unsigned char> out(size + 1);
    int count = -1;
    brodix::DlsHangulToCp949(in.data(), static_cast<int>(size), out.data(), &count);
    if (count < 0 || static_cast<size_t>(count) > size || out[static_cast<size_t>(count)] != 0) __builtin_trap();
    return 0;
}
