// A scan report of any bytes: parsed into a record that the channel list is then built from.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "brodix/ChannelTable.h"
#include "brodix/FicReport.h"

// Only this one record is parsed. The others stay zeroed from the memset below, so the channel
// list is built from one filled slot among empty ones.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> report(data, data + size);
    // A short report is padded with zeros up to the parser's length; a longer one is passed whole.
    if (report.size() < brodix::kFicReportBytes) report.resize(brodix::kFicReportBytes);
    auto table = std::make_unique<brodix::EnsembleRecord[]>(brodix::kUsedEnsembles);
    std::memset(table.get(), 0, brodix::kTableBytes);
    // The input's length picks the slot, so fuzzing reaches every record index.
    if (!brodix::ParseFicReport(report, table[size % brodix::kUsedEnsembles])) return 0;
    auto list = std::make_unique<brodix::ChannelList>();
    brodix::ParseChannelInfo(
        std::span<const brodix::EnsembleRecord, brodix::kUsedEnsembles>(table.get(), brodix::kUsedEnsembles), *list);
    for (uint32_t i = 0; i < list->nCount; ++i) {
        // The volatile result keeps the label scan from being optimised away.
        volatile size_t length = brodix::LabelLength(list->entries[i].szLabel, brodix::kEntryLabel);
        (void)length;
    }
    return 0;
}
