// The tuner's scan report and the band's frequencies. Pure, as ChannelTable.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "brodix/ChannelTable.h"

namespace brodix {

inline constexpr size_t kFicReportBytes = 11872;
inline constexpr int kFrequencyCount = 21;
inline constexpr int kReportServices = 10;  // a report claiming more is read up to these
inline constexpr int kReportComponents = 12;

// Band III, channels 7 to 13, blocks A to C, in scan order; index 0..20.
uint32_t DmbFrequency(int index);

// The ServiceType of one component (the last component of a service wins).
uint32_t ComponentType(uint8_t tmId, uint8_t ascTy, uint8_t dscTy);

// Parses a report into `record` (the record is overwritten field by field as the scan does;
// the caller hands a zeroed one). A report shorter than kFicReportBytes is refused (false).
bool ParseFicReport(std::span<const uint8_t> report, EnsembleRecord& record);

}  // namespace brodix
