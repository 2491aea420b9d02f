// The channel table: the records a scan fills, the channel list built from them, the channel
// file's layout and its CRC-32. Pure: no window, file or kernel header, so it is tested and
// fuzzed alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace brodix {

inline constexpr int kUsedEnsembles = 21;  // one per frequency of the band
inline constexpr int kEnsembleSlots = 50;
inline constexpr int kServicesPerEnsemble = 18;
inline constexpr int kMaxChannels = 50;
inline constexpr size_t kLabelField = 52;
inline constexpr size_t kEntryLabel = 50;

enum ServiceType : uint32_t {
    kServiceDabAudio = 1,
    kServiceDmbVideo = 9,
    kServicePacketData = 16,
    kServiceOther = 17,
};

// TPEG service ids.
inline constexpr uint32_t kTpegZipIds[] = {0xF1E00448u, 0xF1E00248u};
inline constexpr uint32_t kTpegPlainIds[] = {0xF1E00445u, 0xF1E00245u};
bool IsTpegZipId(uint32_t serviceId);
bool IsTpegPlainId(uint32_t serviceId);

// Stored byte for byte in the channel file: the layout is the file's.
struct ServiceRecord {
    char szLabel[kLabelField];
    uint32_t nType;
    uint32_t nSubChId;
    uint32_t nReserved;
    uint32_t nServiceId;
};
static_assert(sizeof(ServiceRecord) == 68);

struct EnsembleRecord {
    uint32_t nFrequency;
    ServiceRecord services[kServicesPerEnsemble];
    char szLabel[kLabelField];
};
static_assert(sizeof(EnsembleRecord) == 1280);
static_assert(offsetof(EnsembleRecord, szLabel) == 1228);

struct ChannelEntry {
    char szEnsemble[kEntryLabel];
    char szLabel[kEntryLabel];
    uint8_t bTpeg;
    uint8_t bVideo;
    uint32_t nFrequency;
    uint32_t nType;
    uint32_t nId;  // the subchannel id
    uint32_t nServiceId;
};

// A label field holds text up to its first NUL, never past the field.
size_t LabelLength(const char* field, size_t fieldBytes);
// Empty after trimming white space (blank labels end a service list as empty ones do).
bool LabelBlank(const char* field, size_t fieldBytes);

// The services of an ensemble: the records before the first one with an empty label.
int ServiceCount(const EnsembleRecord& ensemble);

// The channel list built from the first 21 ensembles: television, then radio, then packet data,
// at most kMaxChannels entries.
struct ChannelList {
    ChannelEntry entries[kMaxChannels];
    uint32_t nCount;  // every entry
    int32_t nVideoCount;
    int32_t nAudioCount;
    int32_t bTpegZip;  // the value for ensemble 20, as the last one computed leaves it
};
// Returns 1 when the list holds a television or radio channel, else 0.
int ParseChannelInfo(std::span<const EnsembleRecord, kUsedEnsembles> ensembles, ChannelList& out);

// The TPEG mark of one ensemble; zip is set to 1 when it carries compressed TPEG, else 0.
bool TpegMark(const EnsembleRecord& ensemble, int32_t& zip);

// CRC-32 (reflected 0xEDB88320, preset and final inversion, as zlib computes it).
using CrcTable = uint32_t[256];
void FillCrcTable(CrcTable& table);
uint32_t Crc32(const CrcTable& table, std::span<const std::byte> bytes);

// The channel file: two copies, each a CRC and the 21 records, in 65536 bytes.
inline constexpr size_t kChannelFileBytes = 65536;
inline constexpr size_t kTableBytes = sizeof(EnsembleRecord) * kUsedEnsembles;  // 26880
inline constexpr size_t kPrimaryOffset = 0;
inline constexpr size_t kBackupOffset = 32768;

// Writes one copy (CRC, then the records) at `offset`; the bytes around it are left alone.
void WriteCopy(std::span<std::byte, kChannelFileBytes> file, size_t offset, const CrcTable& table,
               std::span<const EnsembleRecord, kUsedEnsembles> ensembles);
// 1 when the copy at `offset` matches its CRC; the records are then copied into `out`, which
// is left untouched otherwise.
bool ReadCopy(std::span<const std::byte, kChannelFileBytes> file, size_t offset, const CrcTable& table,
              std::span<EnsembleRecord, kUsedEnsembles> out);
// The primary copy, else the backup: 1 and `out` filled, or 0 and `out` untouched.
int ReadChannelFile(std::span<const std::byte, kChannelFileBytes> file, const CrcTable& table,
                    std::span<EnsembleRecord, kUsedEnsembles> out);

}  // namespace brodix
