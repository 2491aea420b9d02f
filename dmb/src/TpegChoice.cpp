/*
 * Picks which received service the TPEG decoder should read, and which data kind a decoder
 * transfer event carries. Compressed TPEG services win over plain ones whenever any is present.
 * Between several candidates, the choice moves off the index the caller keeps in lastChosen.
 */
#include "brodix/TpegChoice.h"

#include <algorithm>

#include "brodix/ChannelTable.h"

namespace brodix {

namespace {
bool IsTpegService(uint32_t serviceId, bool zip) { return zip ? IsTpegZipId(serviceId) : IsTpegPlainId(serviceId); }
}  // namespace

std::optional<uint32_t> TpegDataKindOf(int eventCode)
{
    switch (eventCode) {
    case 6124: return 1;   // EVT_CTT_TRANSFER
    case 6125: return 21;  // EVT_SDI_TRANSFER
    case 6126: return 31;  // EVT_POI_TRANSFER
    case 6128: return 41;  // EVT_NWS_TRANSFER
    case 6129: return 11;  // EVT_RTM_TRANSFER
    case 6130: return 4;   // EVT_CTTSUM_TRANSFER
    case 6131: return 2;   // EVT_CTTPRD_TRANSFER
    case 6132: return 3;   // EVT_CTTROT_TRANSFER
    case 6133: return 21;  // EVT_SDI2_TRANSFER
    case 6136: return 51;  // EVT_POIOPS_TRANSFER
    default: return std::nullopt;
    }
}

int ChooseTpegChannel(std::span<const uint32_t> serviceIds, int& tpegZip, int& lastChosen)
{
    int candidates = 0;
    for (const uint32_t id : serviceIds) {
        if (IsTpegService(id, true)) {
            tpegZip = 1;
            ++candidates;
        }
    }
    // tpegZip is only ever set, never cleared, so a caller that passes 1 stays on compressed
    // services even when this list has none.
    if (!tpegZip)
        candidates =
            static_cast<int>(std::ranges::count_if(serviceIds, [](uint32_t id) { return IsTpegService(id, false); }));

    for (size_t i = 0; i < serviceIds.size(); ++i) {
        const int index = static_cast<int>(i);
        if (!IsTpegService(serviceIds[i], tpegZip != 0)) continue;
        if (candidates < 2) return index;
        // With candidates at indices 2 and 5 and lastChosen -1, the first call returns 2 and the
        // second returns 5. The third returns 2 again, so a third candidate at 7 is never reached.
        if (index != lastChosen) {
            lastChosen = index;
            return index;
        }
    }
    return -1;
}

}  // namespace brodix
