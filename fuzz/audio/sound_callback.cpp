// Fuzz target: the sound filter's callback with any buffer and any format record. The first byte
// says how much of the input is the record (none: no record at all); the rest is the buffer.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "SpectrumBars.h"

namespace {

class Host : public CSpectrumHost {
public:
    CSpectrumBars* GetSpectrum() override { return &m_bars; }
    HWND GetSpectrumWindow() override { return nullptr; }
    CRect GetSpectrumRect() override { return CRect(0, 0, 319, 90); }
    CSpectrumBars m_bars;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Host host;
    if (size == 0) return 0;
    const size_t recordSize = std::min<size_t>(data[0] % 24, size - 1);
    // The record in a buffer of its own length, so a read past it is seen.
    std::vector<uint8_t> record(data + 1, data + 1 + recordSize);
    std::vector<uint8_t> buffer(data + 1 + recordSize, data + size);
    const auto* format =
        recordSize >= sizeof(WAVEFORMATEX) ? reinterpret_cast<const WAVEFORMATEX*>(record.data()) : nullptr;
    SoundSampleCallback(&host, buffer.data(), static_cast<LONG>(buffer.size()), format);
    for (const int level : host.m_bars.GetLevels()) {
        if (level < 0 || level > CSpectrumBars::kMaxLevel) std::abort();
    }
    return 0;
}
