/*
 * Turns the tuner's fixed-layout FIC scan report into an EnsembleRecord at fixed byte offsets,
 * reading multi-byte values little-endian. It also maps a channel index to its frequency and a
 * component's three type fields to a service type code.
 */
#include "brodix/FicReport.h"

#include <algorithm>
#include <cstring>

namespace brodix {

// Three blocks per channel, channels 6 MHz apart and blocks 1.728 MHz apart. Index 4 is channel 1,
// block 1: 175280000 + 6000000 + 1728000 = 183008000 Hz.
uint32_t DmbFrequency(int index)
{
    const int channel = index / 3;
    const int block = index % 3;
    return 175280000u + 6000000u * static_cast<uint32_t>(channel) + 1728000u * static_cast<uint32_t>(block);
}

uint32_t ComponentType(uint8_t tmId, uint8_t ascTy, uint8_t dscTy)
{
    switch (tmId) {
    // tmId 0 maps ascTy 0 to 1 and 1 to 2. For tmId 1, dscTy 3 gives 6 and dscTy 60 gives 11.
    // Values outside the listed ranges give kServiceOther.
    case 0: return ascTy == 0 ? 1u : ascTy == 1 ? 2u : kServiceOther;
    case 1:
        if (dscTy <= 5) return 3u + dscTy;
        if (dscTy == 24) return kServiceDmbVideo;
        if (dscTy >= 59 && dscTy <= 63) return 10u + (dscTy - 59u);
        return kServiceOther;
    case 2: return 15;
    case 3: return kServicePacketData;
    default: return kServiceOther;
    }
}

namespace {

constexpr size_t kCountOffset = 8;
constexpr size_t kEnsembleLabelOffset = 26;
constexpr size_t kLabelBytes = 16;
constexpr size_t kServiceOffset = 1112;
constexpr size_t kServiceBytes = 1076;
constexpr size_t kComponentsCountOffset = 16;
constexpr size_t kServiceLabelOffset = 20;
constexpr size_t kComponentOffset = 44;
constexpr size_t kComponentBytes = 86;

uint32_t LoadU32(const uint8_t* at) { return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24; }

}  // namespace

bool ParseFicReport(std::span<const uint8_t> report, EnsembleRecord& record)
{
    if (report.size() < kFicReportBytes) return false;
    const uint8_t* r = report.data();
    record.nFrequency = LoadU32(r);
    // Exactly 16 bytes are copied with no NUL added, so readers must bound the label by its field.
    std::memcpy(record.szLabel, r + kEnsembleLabelOffset, kLabelBytes);
    // The report's service count is capped at kReportServices. Records past that count keep
    // whatever they held before.
    const uint32_t services = std::min<uint32_t>(LoadU32(r + kCountOffset), kReportServices);
    for (uint32_t i = 0; i < services; ++i) {
        const uint8_t* block = r + kServiceOffset + kServiceBytes * i;
        ServiceRecord& service = record.services[i];
        std::memcpy(service.szLabel, block + kServiceLabelOffset, kLabelBytes);
        const uint32_t components = std::min<uint32_t>(block[kComponentsCountOffset], kReportComponents);
        // Each component overwrites the service's type, subchannel and id, so the last component
        // read decides them. A service with no components keeps its earlier values.
        for (uint32_t j = 0; j < components; ++j) {
            const uint8_t* component = block + kComponentOffset + kComponentBytes * j;
            service.nType = ComponentType(component[0], component[1], component[5]);
            service.nSubChId = component[2];
            service.nServiceId = LoadU32(block);
        }
    }
    return true;
}

}  // namespace brodix
