/*
 * Maps the 21 scan blocks to frequencies and names, finds an air's ensemble by block, and builds
 * the fixed-size report a scan answers with. Index i stands for channel 7 + i/3 and letter i%3, so
 * the lookups by frequency or by name simply try every index. FicReport writes little-endian
 * fields at fixed offsets into a zeroed buffer, and every byte it does not write stays zero.
 */
#include "oz/air/air.h"

#include <algorithm>
#include <cstring>

namespace oz::air {

namespace {
constexpr const char kBlockLetters[] = "ABC";

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    // Lowest byte first, i.e. little-endian.
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutText(std::vector<uint8_t>& out, size_t at, const std::string& text, size_t room)
{
    // Text longer than `room` is cut off. Shorter text leaves the zeros after it, so there is no
    // terminator when the text fills the room.
    std::memcpy(out.data() + at, text.data(), std::min(text.size(), room));
}
}  // namespace

uint32_t BlockFrequency(int index)
{
    // For example, index 4 is channel 8, letter B: 175280000 + 6000000 + 1728000 = 183008000 Hz.
    return 175280000u + 6000000u * static_cast<uint32_t>(index / 3) + 1728000u * static_cast<uint32_t>(index % 3);
}

std::optional<int> BlockIndexOf(uint32_t frequencyHz)
{
    for (int i = 0; i < kBlockCount; ++i)
        if (BlockFrequency(i) == frequencyHz) return i;
    return std::nullopt;
}

std::string BlockName(int index) { return std::to_string(7 + index / 3) + kBlockLetters[index % 3]; }

std::optional<int> BlockIndexOfName(std::string_view name)
{
    for (int i = 0; i < kBlockCount; ++i)
        if (BlockName(i) == name) return i;
    return std::nullopt;
}

const Ensemble* Air::AtBlock(int block) const
{
    for (const Ensemble& e : ensembles)
        if (e.block == block) return &e;
    return nullptr;
}

std::vector<uint8_t> FicReport(const Ensemble* ensemble, uint32_t frequencyHz, int level)
{
    std::vector<uint8_t> out(kFicReportBytes, 0);
    Put32(out, 0, frequencyHz);
    // The frequency is always written. With no ensemble, or a level below 10, the service count
    // stays 0.
    if (!ensemble || level < kLevelReceived) return out;
    const size_t n = std::min(ensemble->services.size(), kMaxServices);
    Put32(out, 8, static_cast<uint32_t>(n));
    PutText(out, 26, ensemble->label, kLabelBytes);
    for (size_t i = 0; i < n; ++i) {
        const Service& s = ensemble->services[i];
        Put32(out, 56 + 16 * i, s.bitRate);
        // Each service takes a 1076-byte block from offset 1112. Ten services end at 1112 + 10760
        // = 11872, exactly the report's size.
        const size_t block = 1112 + 1076 * i;
        Put32(out, block, s.id);
        const size_t m = std::min(s.components.size(), kMaxComponents);
        out[block + 16] = static_cast<uint8_t>(m);
        PutText(out, block + 20, s.label, kLabelBytes);
        for (size_t j = 0; j < m; ++j) {
            // Components lie 86 bytes apart from block + 44. Twelve of them end at 44 + 1032 =
            // 1076, filling the service's block exactly.
            const size_t c = block + 44 + 86 * j;
            out[c + 0] = s.components[j].tmId;
            out[c + 1] = s.components[j].ascTy;
            out[c + 2] = s.components[j].subChId;
            out[c + 5] = s.components[j].dscTy;
        }
    }
    return out;
}

}  // namespace oz::air
