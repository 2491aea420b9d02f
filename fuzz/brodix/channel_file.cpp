// A channel file of any bytes (short ones padded with zeros, as the mapping grows the file):
// loaded, and the channel list built from what was loaded.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "brodix/ChannelTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::byte> file(brodix::kChannelFileBytes);
    std::memcpy(file.data(), data, std::min(size, file.size()));
    brodix::CrcTable crc;
    brodix::FillCrcTable(crc);
    auto table = std::make_unique<brodix::EnsembleRecord[]>(brodix::kUsedEnsembles);
    std::memset(table.get(), 0, brodix::kTableBytes);
    std::span<brodix::EnsembleRecord, brodix::kUsedEnsembles> records(table.get(), brodix::kUsedEnsembles);
    if (!brodix::ReadChannelFile(std::span<const std::byte, brodix::kChannelFileBytes>(file.data(), file.size()), crc,
                                 records)) {
        return 0;
    }
    auto list = std::make_unique<brodix::ChannelList>();
    brodix::ParseChannelInfo(records, *list);
    for (uint32_t i = 0; i < list->nCount; ++i) {
        volatile size_t length = brodix::LabelLength(list->entries[i].szEnsemble, brodix::kEntryLabel);
        (void)length;
    }
    return 0;
}
