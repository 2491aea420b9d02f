// The TPEG chain's pure rules: which decoder events reach the navigation program and as what
// kind, and which entry of the channel list carries the TPEG service to tune. No window header.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace brodix {

// The `TpegDataKind` a decoder event goes out as; none for the events only acknowledged.
std::optional<uint32_t> TpegDataKindOf(int eventCode);

// `SetTPEGChannel`'s choice over the channel list's service ids, in list order. `tpegZip` is set
// when the list holds a compressed service and never cleared here (it stays until the list is
// parsed again); `lastChosen` alternates between the first two candidates. -1 when there is none.
int ChooseTpegChannel(std::span<const uint32_t> serviceIds, int& tpegZip, int& lastChosen);

}  // namespace brodix
