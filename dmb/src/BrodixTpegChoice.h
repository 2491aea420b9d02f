// The TPEG chain's pure rules: which decoder events reach the navigation program and as what
// kind, and which entry of the channel list carries the TPEG service to tune. No window header.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace brodix {

// Service ids of the TPEG data services: the compressed pair and the uncompressed pair.
inline constexpr uint32_t kTpegZipServiceIds[] = {0xF1E00448, 0xF1E00248};
inline constexpr uint32_t kTpegServiceIds[] = {0xF1E00445, 0xF1E00245};

bool IsTpegService(uint32_t serviceId, bool zip);

// The `TpegDataKind` a decoder event goes out as; none for the events only acknowledged.
std::optional<uint32_t> TpegDataKindOf(int eventCode);

// `SetTPEGChannel`'s choice over the channel list's service ids, in list order. `tpegZip` is set
// when the list holds a compressed service and never cleared here (it stays until the list is
// parsed again); `lastChosen` alternates between the first two candidates. -1 when there is none.
int ChooseTpegChannel(std::span<const uint32_t> serviceIds, int& tpegZip, int& lastChosen);

}  // namespace brodix
